#pragma once
// The traffic highways: "HighwaySunny", "HighwayNight" (street lights, head and tail lights, a
// dark sky) and "HighwayRainy" (rain, a wet road with less grip). A four-lane highway without end
// (its pieces are moved ahead of the car), a pool of traffic cars, one-way or two-way traffic by
// the stored traffic mode, and a near-miss score run.

#include "platform/scene/engine.h"

namespace siren {

enum class HighwayWeather { Sunny, Night, Rainy };

struct HighwayOptions {
    bool autopilot = false; ///< the player's car is driven along its lane (automated plays)
    int traffic_cars = 44;  ///< the pool's size
};

void build_highway_scene(Engine& engine, HighwayWeather weather,
                         const HighwayOptions& options = {});

} // namespace siren
