#pragma once
// The menu's traffic-highway choice: the traffic mode, and the highway map to drive.

#include "platform/scene/engine.h"

namespace siren {

class TrafficModeController final : public Behaviour {
public:
    /// Stores the traffic mode under "SelectedModeIndex" (0 one-way, 1 two-way).
    void SetMode(int _modeIndex);
    /// Stores 0 under "SelectedPlayerCarIndex" and loads a highway through the loading screen:
    /// "HighwayRainy" for 3, "HighwayNight" for 2, "HighwaySunny" for 1 and any other value.
    void SelectLevel(int _levelIndex);
    /// The highway scene SelectLevel loads for a map index.
    static const char* highway_scene(int level_index);
};

} // namespace siren
