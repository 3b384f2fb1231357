#pragma once
// The garage showroom's slow turn.

#include "platform/scene/engine.h"

namespace siren {

/// Turns a slowly spinning showroom turntable.
class Turntable final : public Behaviour {
public:
    float degrees_per_second = 12.0f;
    void on_update() override;
};

} // namespace siren
