#pragma once
// The keyboard pilot: drives a level the way a player at a keyboard does, to show that a
// newcomer can finish it. It presses and releases the arrow keys (no stick, no analog throttle,
// no handbrake), so the player's own steering ramp and speed limits apply; it makes a decision
// ten times a second, each on what it saw a reaction time earlier (it anticipates from that
// sight as a player does: where the car was going and how fast it was turning); and it sees the
// road only as far as a player sees it on screen: the driving line up to 60 m ahead of the car,
// with the speeds the road asks for there. Each try can be seeded, so that tries differ a little
// as a player's do.

#include "platform/core/math.h"
#include "platform/input/key.h"
#include "platform/scene/engine.h"
#include "vehicle/line_cursor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace siren {

struct KeyboardPilotSettings {
    float decision_interval = 0.1f; ///< s between two decisions (10 per second)
    /// s: a decision acts on what was seen at least this long ago (at most about a second)
    float reaction_delay = 0.25f;
    float sight = 60.0f;             ///< m of the driving line seen ahead of the car
    float aim_min = 5.0f;            ///< m ahead on the line aimed at when slow
    float aim_per_mps = 0.3f;        ///< extra metres aimed ahead per m/s
    float aim_max = 22.0f;           ///< m
    float steer_dead_degrees = 1.5f; ///< heading error left alone (no key)
    /// A heading error this large holds the key through the whole decision; a smaller one
    /// only taps it, for a share of the decision's time.
    float steer_hold_degrees = 10.0f;
    float shortest_tap = 0.04f;  ///< s: a player's quickest tap of a key
    float lift_degrees = 18.0f;  ///< a heading error over this: off the throttle
    float brake_degrees = 35.0f; ///< and over this, at speed: on the brake
    float crawl_kmh = 15.0f;     ///< below this the throttle stays on however far off the aim
    float braking_decel = 4.0f;  ///< m/s² the player counts on when slowing for a stretch
    /// What the player has learnt of the car: with a key held it turns about this fast at any
    /// speed, so a bend of radius R is taken at R times this rate (or slower).
    float key_turn_degrees_per_second = 22.0f;
    float speed_band_kmh = 3.0f; ///< within this of the wanted speed: neither pedal
    float aim_jitter = 0.4f;     ///< m: how far a seeded try's aim wanders across the line
    float speed_spread = 0.03f;  ///< a seeded try wants up to this share more or less speed
    /// A seeded try judges the speed each bend wants wrong by up to this share, either way.
    float bend_misjudge = 0.0f;
    /// The chance (0..1) that a seeded try overshoots a steering correction: the key stays
    /// down through the rest of that decision and half of the next, which it cannot change.
    float overshoot_chance = 0.0f;

    /// A player new to the game: reacts in 0.45 s, decides five times a second, holds a key
    /// for at least 0.1 s, sees the road 35 m ahead, misjudges a bend's speed by up to 12 %
    /// and now and then overshoots a correction.
    static KeyboardPilotSettings newcomer() {
        KeyboardPilotSettings s;
        s.decision_interval = 0.2f;
        s.reaction_delay = 0.45f;
        s.shortest_tap = 0.1f;
        s.sight = 35.0f;
        s.bend_misjudge = 0.12f;
        s.overshoot_chance = 0.15f;
        return s;
    }
};

class KeyboardPilot final : public Behaviour {
public:
    std::vector<AutopilotPoint> line; ///< the level's driving line
    KeyboardPilotSettings settings;
    /// 0: no variation. Otherwise the try's own small variations of aim and speed.
    std::uint32_t seed = 0;
    /// Game seconds of physics steps into the scene at which the controls come into play (the
    /// countdown); the keys stay up before.
    float start_seconds = 0.0f;
    bool driving = true; ///< false: every key goes up and stays up

    void on_fixed_update() override;
    void on_disable() override;

    /// The keys held since the last decision.
    bool throttle() const { return m_keys[kThrottle]; }
    bool brake() const { return m_keys[kBrake]; }
    int steer() const { return m_keys[kRight] ? 1 : (m_keys[kLeft] ? -1 : 0); }
    /// Distance along the line (m) of the car when last seen.
    float progress() const { return m_cursor.progress(); }
    /// At the last decision: the heading error to the aim (degrees, positive to the right) and
    /// the speed wanted (km/h).
    float heading_error() const { return m_error; }
    float wanted_kmh() const { return m_want; }

private:
    /// What the player saw at one physics step.
    struct Sight {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        float yaw = 0.0f;      ///< radians, the car's heading (0: +Z, positive to the right)
        float yaw_rate = 0.0f; ///< radians per second
        float speed_kmh = 0.0f;
        bool airborne = false;
    };
    enum KeySlot { kThrottle, kBrake, kLeft, kRight, kKeyCount };
    static constexpr std::size_t kHistory = 64; ///< physics steps of sight kept (over 1 s)

    void decide(const Sight& seen, float delay, int steps);
    void press(KeySlot slot, bool down);
    void release_all();
    void measure_bends();
    float random_unit(); ///< -1..1 from the seed

    std::array<Sight, kHistory> m_history{};
    std::uint64_t m_seen = 0; ///< sights recorded
    std::array<bool, kKeyCount> m_keys{};
    int m_steer_steps = 0;       ///< physics steps the steering key stays down
    bool m_overshooting = false; ///< the steering key stays as it is until m_steer_steps end
    LineCursor m_cursor;
    std::vector<float> m_bend_kmh; ///< at each line point: the speed its bend allows
    float m_aim_offset = 0.0f;
    float m_error = 0.0f;
    float m_want = 0.0f;
    float m_speed_factor = 1.0f;
    std::uint32_t m_random = 0;
    bool m_seeded = false;
};

} // namespace siren
