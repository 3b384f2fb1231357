#pragma once
// The highway choice: one-way (0) or two-way (1) traffic, and three highway maps.

#include "platform/scene/engine.h"

namespace siren {

class TrafficModeController final : public Behaviour {
public:
    /// Stores the traffic mode under "SelectedModeIndex".
    void SetMode(int _modeIndex);
    /// Loads highway 1 (sunny, also any unknown index), 2 (night) or 3 (rainy) through the
    /// loading screen; no ad.
    void SelectLevel(int _levelIndex);
    /// The scene SelectLevel loads for `_levelIndex`.
    static const char* highway_scene(int _levelIndex);
};

} // namespace siren
