#pragma once
// Makes a looping AudioSource (the sound bank's engine clip) sound like the car's engine: its
// pitch follows the rpm and its volume rises with rpm and throttle. The car sets `rpm` and
// `load` every frame; the tone eases toward them (per-frame exponential smoothing).

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"

namespace siren {

struct EngineToneSettings {
    float rpm_at_unit_pitch = 1800.0f; ///< rpm at which the engine clip plays as recorded
    float min_pitch = 0.3f;
    float max_pitch = 4.0f;
    float idle_rpm = 800.0f;   ///< rpm of the quietest sound
    float max_rpm = 7000.0f;   ///< rpm of the loudest sound
    float idle_volume = 0.35f; ///< 0..1
    float full_volume = 0.8f;  ///< 0..1
    float smoothing = 12.0f;   ///< 1/s: the factor dt * smoothing (limited to 1) per frame
};

class EngineTone final : public Behaviour {
public:
    EngineToneSettings settings;
    /// The source to drive; when empty at creation, the AudioSource on the same object.
    Ref<AudioSource> source;
    float rpm = 0.0f;  ///< engine revolutions per minute
    float load = 0.0f; ///< throttle 0..1

    /// The pitch the tone eases toward at `rpm`.
    float target_pitch(float rpm_value) const;

    void on_create() override;
    void on_update() override;

private:
    float m_pitch = -1.0f; // < 0: not started, jump straight to the target
    float m_volume = 0.0f;
};

} // namespace siren
