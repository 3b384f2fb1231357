/*
 * A fixed pool of cars is driven along the lanes around the player and reused when cars drop out
 * of range. Each physics step reads all positions first, then handles each car in turn: recycle
 * it, let a knocked one tumble, or work out its speed from the car ahead, choose a lane and
 * command its body's velocity. The commanded velocity is kept, because the next step compares it
 * with the real one to detect a hit. A car changing lanes counts as being in both.
 */
#include "race/traffic_controller.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/transform.h"

#include <algorithm>
#include <cmath>

namespace siren {

float TrafficController::lane_x(int lane) const {
    const float left =
        settings.road_centre_x - settings.lane_width * static_cast<float>(settings.lanes) * 0.5f;
    // Half a lane is added to reach the centre: four lanes 3.5 wide around x = 0 begin at -7, so
    // lane 0 is at -5.25 and lane 3 at 5.25.
    return left + settings.lane_width * (static_cast<float>(lane) + 0.5f);
}

int TrafficController::nearest_lane(float x, int dir) const {
    int best = -1;
    float best_d = 1e9f;
    for (int l = 0; l < settings.lanes; ++l) {
        if (direction(l) != dir) continue;
        const float d = std::abs(lane_x(l) - x);
        if (d < best_d) {
            best_d = d;
            best = l;
        }
    }
    // When no lane runs in the wanted direction the last lane is returned, so callers get a usable
    // index if there is at least one lane.
    return best < 0 ? settings.lanes - 1 : best;
}

CarController* TrafficController::player_car() {
    if (player) return player.get();
    auto* manager = engine().find_service<CarSceneManager>();
    return manager ? manager->active_car() : nullptr;
}

bool TrafficController::leader(const Car* self, int lane, float z, float range, float& gap,
                               float& speed) const {
    const int dir = direction(lane);
    const float half_lane = settings.lane_width * 0.6f;
    // Starting the gap at the search range makes it both the limit and the nearest distance so
    // far.
    gap = range;
    speed = 0.0f;
    bool found = false;
    for (const Car& c : m_cars) {
        if (&c == self || (c.lane != lane && c.target_lane != lane)) continue;
        // Multiplying by the direction makes "ahead" positive for oncoming cars too. Taking off a
        // car length turns centre distance into free space: from z = 100 heading towards -Z, a car
        // at 60 with length 4.5 leaves 35.5.
        const float ahead = (c.position.z - z) * static_cast<float>(dir) - settings.car_length;
        // Cars that overlap still count, with a gap of 0, as long as the other centre is at least
        // half a length ahead. Anything further back is not a leader.
        if (ahead < -settings.car_length * 0.5f || ahead >= gap) continue;
        gap = std::max(0.0f, ahead);
        // A knocked car is treated as standing still, so followers brake for it.
        speed = c.knocked > 0.0f ? 0.0f : c.speed;
        found = true;
    }
    // The player has no lane, so the sideways distance decides; near a lane line the car can block
    // both lanes.
    if (m_has_player &&
        std::abs(m_player_position.x - lane_x(lane)) < half_lane + settings.car_width * 0.5f) {
        const float ahead =
            (m_player_position.z - z) * static_cast<float>(dir) - settings.car_length;
        if (ahead >= -settings.car_length * 0.5f && ahead < gap) {
            gap = std::max(0.0f, ahead);
            speed = m_player_velocity.z * static_cast<float>(dir);
            found = true;
        }
    }
    return found;
}

bool TrafficController::lane_free(const Car* self, int lane, float z, float ahead,
                                  float behind) const {
    const int dir = direction(lane);
    for (const Car& c : m_cars) {
        if (&c == self || (c.lane != lane && c.target_lane != lane)) continue;
        // Distances here run from centre to centre, unlike the gap in leader.
        const float d = (c.position.z - z) * static_cast<float>(dir);
        if (d < ahead && d > -behind) return false;
    }
    if (m_has_player && std::abs(m_player_position.x - lane_x(lane)) < settings.lane_width) {
        const float d = (m_player_position.z - z) * static_cast<float>(dir);
        // The player gets twice the room behind: a call asking for 14 m needs 28 m to the player's
        // car.
        if (d < ahead && d > -behind * 2.0f) return false;
    }
    return true;
}

void TrafficController::place_ahead(Car& car, float player_z, bool initial) {
    Random& random = engine().random();
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int lane = random.range(0, settings.lanes);
        // At the start cars are spread from behind the player to far ahead. Later they only appear
        // in the farther part, so with ahead at 200 no nearer than 110.
        const float lo = initial ? -settings.behind * 0.8f : settings.ahead * 0.55f;
        const float z = player_z + random.range(lo, settings.ahead);
        // Keeps a car from being put on top of the player or right in front of it.
        if (std::abs(z - player_z) < 25.0f &&
            std::abs(lane_x(lane) - m_player_position.x) < settings.lane_width)
            continue;
        if (!lane_free(&car, lane, z, 14.0f, 14.0f)) continue;
        const int dir = direction(lane);
        // Left lanes are the fast ones (counted from the middle for oncoming traffic).
        const int from_fast =
            dir > 0 ? lane - (twoWay ? settings.lanes / 2 : 0) : settings.lanes / 2 - 1 - lane;
        const int per_side = twoWay ? settings.lanes / 2 : settings.lanes;
        // A side with one lane uses 0, the fast end, which also avoids dividing by zero.
        const float t =
            per_side > 1 ? static_cast<float>(from_fast) / static_cast<float>(per_side - 1) : 0.0f;
        car.lane = car.target_lane = lane;
        car.x = lane_x(lane);
        // Blends from the highest to the lowest speed across the lanes, adds up to 6 km/h either
        // way and converts to m/s.
        car.wish = (settings.max_speed_kmh + (settings.min_speed_kmh - settings.max_speed_kmh) * t +
                    random.range(-6.0f, 6.0f)) /
                   3.6f;
        car.speed = car.wish;
        car.knocked = 0.0f;
        Transform& tr = car.object->transform();
        car.position = {car.x, settings.road_y + 0.05f, z};
        tr.set_position(car.position);
        car.yaw = dir > 0 ? 0.0f : 180.0f;
        car.placed = false;
        tr.set_rotation(angle_axis(car.yaw, kUp));
        // Matching the body's new velocity keeps the next step from taking the move for a
        // collision.
        car.commanded = {0.0f, 0.0f, car.speed * static_cast<float>(dir)};
        if (car.body) {
            car.body->set_velocity(car.commanded);
            car.body->set_angular_velocity({0.0f, 0.0f, 0.0f});
        }
        if (!initial) ++m_recycled;
        return;
    }
    // No room this step: park it far behind, it is tried again next step.
    car.position = {lane_x(0), settings.road_y - 50.0f, player_z - settings.behind * 3.0f};
    car.object->transform().set_position(car.position);
    car.knocked = 0.0f;
    if (car.body) car.body->set_velocity({0.0f, 0.0f, 0.0f});
}

void TrafficController::on_start() {
    m_cars.clear();
    m_cars.reserve(pool.size());
    for (const Ref<GameObject>& o : pool) {
        if (!o) continue;
        Car c;
        c.object = o;
        c.body = o->get<Rigidbody>();
        m_cars.push_back(c);
    }
    CarController* p = player_car();
    m_has_player = p != nullptr;
    if (p) m_player_position = p->transform().position();
    // The player's position must be known by now, since placement is measured from it.
    for (Car& c : m_cars)
        place_ahead(c, m_player_position.z, true);
}

void TrafficController::on_fixed_update() {
    const float dt = engine().time().fixed_delta_time;
    CarController* p = player_car();
    m_has_player = p != nullptr;
    if (p) {
        m_player_position = p->transform().position();
        if (Rigidbody* rb = p->rigidbody()) m_player_velocity = rb->velocity();
    }
    const float pz = m_player_position.z;
    // Sideways speed in m/s: a 3.5 m lane crossed in 1.4 s gives 2.5.
    const float change_rate = settings.lane_width / settings.lane_change_seconds;
    // One read of every car's place per step: the searches below compare many pairs.
    for (Car& c : m_cars)
        if (c.object) c.position = c.object->transform().position();

    for (Car& c : m_cars) {
        if (!c.object || !c.body) continue;
        Transform& tr = c.object->transform();
        const Vec3 pos = c.position;
        const int dir = direction(c.lane);
        const float rel = (pos.z - pz);
        // The front limit lies beyond the farthest placing distance, so a newly placed car is not
        // recycled at once.
        if (rel < -settings.behind || rel > settings.ahead * 1.25f ||
            pos.y < settings.road_y - 20.0f) {
            place_ahead(c, pz, false);
            continue;
        }
        const Vec3 v = c.body->velocity();
        if (c.knocked <= 0.0f) {
            const Vec3 off = v - c.commanded;
            // Height is left out, so bumps and falling do not count as hits. Braking and steering
            // do not either, as they are part of the commanded velocity.
            if (off.x * off.x + off.z * off.z > settings.knock_speed * settings.knock_speed) {
                c.knocked = settings.knocked_seconds;
                ++m_hits;
            }
        }
        if (c.knocked > 0.0f) {
            c.knocked -= dt;
            // While the time runs, nothing is commanded and physics alone moves the car.
            if (c.knocked > 0.0f) continue;
            // Back to driving from where it came to rest, or back ahead when it cannot.
            const Vec3 up = tr.rotation() * kUp;
            const float road_half = settings.lane_width * static_cast<float>(settings.lanes) * 0.5f;
            // An up.y below 0.8 means a tilt of more than about 37 degrees.
            if (up.y < 0.8f || std::abs(pos.x - settings.road_centre_x) > road_half) {
                place_ahead(c, pz, false);
                continue;
            }
            c.lane = c.target_lane = nearest_lane(pos.x, dir);
            // Starting from the real x lets the steering below glide the car back to its lane
            // centre instead of jumping there.
            c.x = pos.x;
            c.speed = std::max(0.0f, v.z * static_cast<float>(direction(c.lane)));
            // The collision may have turned the body while the stored yaw stayed the same, so the
            // rotation must be written once regardless.
            c.placed = true;
        }

        // Pushed from behind, it keeps the speed it was given: a body, not a wall.
        c.speed = std::max(c.speed, v.z * static_cast<float>(dir));

        // Car following: keep the time gap to what is ahead (in both lanes while changing).
        float gap = 0.0f, lead_speed = 0.0f;
        const float range = 150.0f;
        bool has_lead = leader(&c, c.lane, pos.z, range, gap, lead_speed);
        if (c.target_lane != c.lane) {
            float g2 = 0.0f, s2 = 0.0f;
            // While between lanes, the nearer of the two leaders sets the braking.
            if (leader(&c, c.target_lane, pos.z, range, g2, s2) && (!has_lead || g2 < gap)) {
                gap = g2;
                lead_speed = s2;
                has_lead = true;
            }
        }
        // The player's car closing in fast behind in this lane: make way (below), or at least
        // speed up to its pace.
        bool yielding = false;
        float pace = c.wish;
        if (m_has_player &&
            std::abs(m_player_position.x - lane_x(c.lane)) < settings.lane_width * 0.6f) {
            const float behind = (pos.z - pz) * static_cast<float>(dir);
            const float player_speed = m_player_velocity.z * static_cast<float>(dir);
            if (behind > 0.0f && behind < 70.0f && player_speed > c.speed + 3.0f) {
                yielding = true;
                // The hurry is capped: wishing for 25 m/s with the player at 50, the pace is
                // min(52, 40) = 40.
                pace = std::max(c.wish, std::min(player_speed + 2.0f, c.wish * 1.6f));
            }
        }
        const float fraction = c.speed / std::max(1.0f, pace);
        // The fourth power keeps acceleration strong until close to the pace: 94% is left at half
        // the pace, none at the full pace, and above it the car slows down.
        float accel = settings.acceleration * (1.0f - fraction * fraction * fraction * fraction);
        if (has_lead) {
            const float closing = c.speed - lead_speed;
            // The wanted gap grows with speed and with how fast the leader is being caught. At 20
            // m/s behind a car at 15, with min_gap 2, time_gap 1.5 and both accelerations 2, it is
            // 2 + 30 + 100 / 4 = 57 m. The inner max keeps it from falling below min_gap when the
            // leader pulls away.
            const float wanted =
                settings.min_gap +
                std::max(0.0f, c.speed * settings.time_gap +
                                   c.speed * closing /
                                       (2.0f * std::sqrt(settings.acceleration *
                                                         settings.comfortable_brake)));
            // The gap can be 0 for touching cars, so the floor prevents a division by zero.
            const float ratio = wanted / std::max(0.5f, gap);
            accel -= settings.acceleration * ratio * ratio;
        }
        accel = std::max(accel, -settings.max_brake);
        // Braking ends at a standstill and never turns into reversing.
        c.speed = std::clamp(c.speed + accel * dt, 0.0f, std::max(pace, c.wish * 1.2f));

        // Lane changes: when held up, or to make way for the player's car closing in behind.
        if (c.target_lane == c.lane) {
            const bool held_up = has_lead && gap < 45.0f && lead_speed < c.wish - 2.0f;
            if (held_up || yielding) {
                // Making way takes a shorter gap than overtaking by choice.
                const float need_ahead = yielding ? 10.0f + c.speed * 0.3f : 22.0f + c.speed * 0.6f;
                const float need_behind = yielding ? 9.0f + c.speed * 0.3f : 14.0f + c.speed * 0.4f;
                // The lower-numbered neighbour is tried first and the first free lane wins.
                for (int step : {-1, 1}) {
                    const int l = c.lane + step;
                    if (l < 0 || l >= settings.lanes || direction(l) != dir) continue;
                    if (!lane_free(&c, l, pos.z, need_ahead, need_behind)) continue;
                    // Setting the target claims the new lane at once, so cars handled later in
                    // this loop already see it as taken.
                    c.target_lane = l;
                    ++m_lane_changes;
                    break;
                }
            }
        }
        float vx = 0.0f;
        // The second condition also recentres a car that is off its lane centre without changing
        // lanes, as after a knock.
        if (c.target_lane != c.lane || std::abs(c.x - lane_x(c.lane)) > 0.01f) {
            const float goal = lane_x(c.target_lane);
            // The step is limited by the change rate, so 2.5 m/s at a 0.02 s step moves at most
            // 0.05 m and cannot overshoot the goal.
            const float stepx = std::clamp(goal - c.x, -change_rate * dt, change_rate * dt);
            c.x += stepx;
            vx = stepx / dt;
            if (std::abs(goal - c.x) < 0.01f) c.lane = c.target_lane;
        }
        // Drive: the body keeps its place across the lane and its heading; gravity keeps it down.
        c.commanded = {vx, 0.0f, c.speed * static_cast<float>(dir)};
        // Downward speed is kept for gravity, while upward speed is cut so the car does not hop.
        c.body->set_velocity({vx, std::min(v.y, 0.0f), c.commanded.z});
        c.body->set_angular_velocity({0.0f, 0.0f, 0.0f});
        // Turned only when its heading changes: a new rotation moves every part of the car.
        const float yaw =
            vx == 0.0f ? (dir > 0 ? 0.0f : 180.0f) : std::atan2(vx, c.commanded.z) * kRadToDeg;
        if (c.placed || std::abs(yaw - c.yaw) > 0.01f) {
            c.yaw = yaw;
            c.placed = false;
            tr.set_rotation(angle_axis(yaw, kUp));
        }
        // Velocity does the moving; x is overwritten only after straying more than 5 cm from the
        // planned line.
        if (std::abs(pos.x - c.x) > 0.05f) tr.set_position({c.x, pos.y, pos.z});
    }
}

} // namespace siren
