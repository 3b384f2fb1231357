#pragma once
// The race camera: it eases toward one of several view anchors on the player's car and glides
// from one to the next when the player switches views (the view button, or a key).
//
// After every frame's updates (on_late_update) the camera's world position moves toward the
// current anchor's by t = dt x transitionSpeed of the way (t limited to 0..1), and each of its
// three Euler angles toward the anchor's the short way round by the same factor. While the anchor
// is on the player's car the camera is first moved along with the car, so it glides between views
// but does not trail a fast car by metres.
//
// The anchors are found by name under the active player car, again whenever a new car becomes
// the active one (a car is spawned after the camera starts). Chase anchors (listed in
// `chaseViews`) are not fixed to the car: each frame the camera places the current one behind the
// car's direction of travel (in front of a reversing car), at the anchor's height above the car
// and never below a clearance over the ground under it, pulled in toward the car where a sphere
// cast from the car meets something, looking ahead along the way. The chosen view is stored.
// When the car is put back somewhere else (a respawn after a fall, a reset) the camera lands on
// its view there at once, where the cast allows, rather than gliding in from the old place.

#include "platform/input/gamepad.h"
#include "platform/input/key.h"
#include "platform/scene/engine.h"

#include <array>
#include <string>
#include <vector>

namespace siren {

class CarController;

/// Tunables of the chase views (metres, seconds, degrees).
struct ChaseViewSettings {
    float pivot_height = 1.2f;     ///< the casts start this far above the car's origin
    float probe_radius = 0.35f;    ///< radius of the sphere cast toward the wanted place
    float min_distance = 1.5f;     ///< never pulled in closer than this to the pivot
    float ground_clearance = 1.0f; ///< the least height over the ground right below the camera
    float look_ahead = 6.0f;       ///< the camera looks at a point this far ahead along the way
    float look_height = 0.9f;      ///< ... and this high above the car's origin
    float travel_speed = 2.0f;     ///< m/s over ground from which the way of travel leads
    float reverse_speed = 1.5f;    ///< m/s backward from which the camera swings in front
    float turn_rate = 4.0f;        ///< 1/s: how fast the chase heading follows the way of travel
};

class CameraController final : public Behaviour {
public:
    static constexpr std::size_t kMaxViews = 8;

    std::vector<Ref<GameObject>> views; ///< the view anchors; the stored view (else 0) at start
    float transitionSpeed = 0.0f;       ///< easing rate per second
    Ref<GameObject> currentView;        ///< the anchor the camera eases toward

    /// Names of the anchors under the player's car, in view order (at most kMaxViews).
    std::vector<std::string> viewNames;
    /// Indices into `views` of the anchors placed by the chase logic.
    std::vector<int> chaseViews;
    ChaseViewSettings chase;
    Key viewKey = Key::C;                        ///< steps to the next view
    GamepadButton viewButton = GamepadButton::Y; ///< steps to the next view, on the gamepad
    bool viewKeys = true; ///< false: the keys above do nothing (a replay steps its own views)

    /// Eases toward view `id` from the next frame on and stores the choice. An id outside
    /// 0..views.size()-1 changes nothing.
    void change_view(int id);
    /// The view after the current one (after the last: the first).
    void next_view();
    /// One angle's easing step (degrees): c moved toward a by t of the way the short way round;
    /// a difference of exactly 180 turns up (increasing). The result is not normalised.
    static float ease_angle(float c, float a, float t);
    /// Index of the current view in `views`, or -1 without one.
    int view_index() const { return m_index; }

    void on_start() override;
    void on_update() override;
    void on_late_update() override;

private:
    void bind_car(CarController& car);
    bool is_chase(int index) const;
    void place_chase_anchor(CarController& car, Transform& anchor, float dt);
    Vec3 pivot_of(const CarController& car) const;
    Vec3 keep_clear(const CarController& car, Vec3 pivot, Vec3 wanted) const;

    Ref<CarController> m_car;
    int m_index = -1;
    bool m_snap = false;    // land on the view at once (a new car)
    float m_heading = 0.0f; // degrees: the chase heading, eased toward the way of travel
    bool m_carried = false; // m_last_car holds the car's place at the last easing step
    Vec3 m_last_car{0.0f};
    bool m_seen_car = false; // m_car_seen_at holds the car's place at the last frame
    Vec3 m_car_seen_at{0.0f};
    static constexpr float kTeleportMetres = 10.0f; // a jump this far past driving: a respawn
    std::array<Vec3, kMaxViews> m_offsets{}; // chase anchors' places as the car template has them
};

} // namespace siren
