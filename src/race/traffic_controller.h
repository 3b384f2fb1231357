#pragma once
// Highway traffic: a fixed pool of traffic cars (built by the scene) driven in lanes around the
// player's car. Each physics step every car follows the car ahead in its lane at a safe time
// gap (braking for what is ahead, the player's car included), changes lanes when held up or
// when the player's car comes up fast behind it, and cars that fall far behind or run far
// ahead are put back ahead of the player in a free place. A car the player hits is a body:
// it is left to the physics for a while, then drives on from where it came to rest (or is put
// back ahead when it ended up off the road or on its side).
//
// The highway runs along +Z; lanes are numbered from the left. With two-way traffic the left
// half of the lanes carries oncoming cars (driving toward -Z). The pool never grows: steady
// driving allocates nothing.

#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class CarController;
class Rigidbody;

struct TrafficSettings {
    int lanes = 4;                  ///< lanes across the whole road
    float lane_width = 3.7f;        ///< metres
    float road_centre_x = 0.0f;     ///< x of the middle of the road
    float road_y = 0.0f;            ///< height of the road surface
    float min_speed_kmh = 72.0f;    ///< the slowest lane's wish (rightmost)
    float max_speed_kmh = 112.0f;   ///< the fastest lane's wish (leftmost)
    float ahead = 480.0f;           ///< metres ahead of the player that traffic reaches
    float behind = 140.0f;          ///< metres behind the player before a car is put back ahead
    float time_gap = 1.3f;          ///< seconds kept to the car ahead
    float min_gap = 6.0f;           ///< metres kept at a standstill
    float acceleration = 2.2f;      ///< m/s²
    float comfortable_brake = 3.5f; ///< m/s²
    float max_brake = 9.0f;         ///< m/s²
    float lane_change_seconds = 2.4f;
    float knocked_seconds = 3.0f; ///< a hit car is left to the physics this long
    float knock_speed = 1.2f;     ///< m/s off its driven velocity that count as a hit
    float car_length = 4.4f;      ///< metres, bumper to bumper
    float car_width = 1.8f;
};

class TrafficController final : public Behaviour {
public:
    struct Car {
        Ref<GameObject> object;
        Rigidbody* body = nullptr;
        int lane = 0;         ///< the lane it is in (or leaving)
        int target_lane = 0;  ///< the lane it is moving to (equal to lane when not changing)
        float x = 0.0f;       ///< lateral place, metres
        float speed = 0.0f;   ///< m/s along its direction
        float wish = 0.0f;    ///< m/s it would like to drive
        float knocked = 0.0f; ///< seconds left to the physics
        Vec3 commanded{0.0f}; ///< the velocity it was given last step
        Vec3 position{0.0f};  ///< where it was at the start of this step
        float yaw = 0.0f;     ///< heading it was last turned to (degrees)
        bool placed = false;  ///< its heading must be set again (placed, or back from a hit)
    };

    TrafficSettings settings;
    bool twoWay = false;               ///< oncoming traffic on the left half of the lanes
    std::vector<Ref<GameObject>> pool; ///< the traffic cars, each with a Rigidbody on its root
    Ref<CarController> player;         ///< when empty: the scene manager's active player car

    /// Places every car of the pool on the road around the player.
    void on_start() override;
    void on_fixed_update() override;

    const std::vector<Car>& cars() const { return m_cars; }
    /// x of the middle of a lane; +1 for a lane toward +Z, -1 for an oncoming lane.
    float lane_x(int lane) const;
    int direction(int lane) const { return twoWay && lane < settings.lanes / 2 ? -1 : 1; }
    /// Cars put back ahead so far, and hits seen so far.
    int recycled() const { return m_recycled; }
    int hits() const { return m_hits; }
    /// Lane changes started so far.
    int lane_changes() const { return m_lane_changes; }

private:
    CarController* player_car();
    void place_ahead(Car& car, float player_z, bool initial);
    /// Distance to the nearest thing ahead of a car driving in `lane` at `z` (and its speed
    /// along the lane's direction); returns false when the lane is clear for `range` metres.
    bool leader(const Car* self, int lane, float z, float range, float& gap, float& speed) const;
    /// True when `lane` has room beside a car at `z`: nothing within `ahead` in front or `behind`.
    bool lane_free(const Car* self, int lane, float z, float ahead, float behind) const;
    int nearest_lane(float x, int dir) const;

    std::vector<Car> m_cars;
    Vec3 m_player_position{0.0f};
    Vec3 m_player_velocity{0.0f};
    bool m_has_player = false;
    int m_recycled = 0;
    int m_hits = 0;
    int m_lane_changes = 0;
};

} // namespace siren
