/*
 * Checks whether a level can be driven, by following its driving line and casting rays straight
 * down onto the track pieces. The line is cut into evenly spaced samples, and each sample is then
 * marked as on a surface, above one, or over a void. The later checks of jumps, braking, start,
 * finish, fail volumes and checkpoints read those marks, so classification has to come first. The
 * jumps found are stored in the report, and the checkpoint check uses them to see whether a car
 * restarting from rest gets up to speed. Failed checks add a line of text to the report and, apart
 * from a line too short to sample, do not stop the rest.
 */
#include "content/levels/level_lint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace siren::lint {
namespace {

// One point of the driving line. Position, direction and target come from interpolating the
// level's points; the remaining fields keep their defaults until the classification loop in
// lint_level fills them.
struct Sample {
    float s = 0.0f; // distance along the line (m)
    Vec3 position{0.0f};
    Vec2 direction{0.0f, 1.0f}; // (x, z), unit
    float target = 0.0f;        // m/s
    // Filled by classification:
    bool supported = false; // on a surface (within 0.6 m of the line's height)
    // In practice this means no surface from 0.6 m to 30.6 m under the line, the reach of the ray
    // that decides it.
    bool over_void = false; // nothing at all below
    float surface = 0.0f;   // the surface below, when there is one
    // Set only for supported samples. It points into level.pieces, so it is valid as long as the
    // level is.
    const TrackPiece* piece = nullptr;
};

// Gives the place in a form that can be found in the level file, such as "at 120 m of the line (x
// 4.0, z 118.5)".
std::string where(const Sample& sample) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "at %.0f m of the line (x %.1f, z %.1f)", double(sample.s),
                  double(sample.position.x), double(sample.position.z));
    return buffer;
}

std::string num(float value, int decimals = 1) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, double(value));
    return buffer;
}

// Position relative to a box turned by yaw, in the box's own frame (x, z).
Vec2 box_local(const LevelBox& box, Vec2 xz) {
    const float yaw = box.yaw * kDegToRad;
    const float dx = xz.x - box.position.x;
    const float dz = xz.y - box.position.z;
    // This undoes the box's yaw, where a positive yaw turns +Z toward +X. For a box at yaw 90, a
    // point 5 m away along +X gives (0, 5): it lies straight ahead along the box's own z. The y of
    // the returned Vec2 holds z.
    return {dx * std::cos(yaw) - dz * std::sin(yaw), dx * std::sin(yaw) + dz * std::cos(yaw)};
}

// Horizontal distance from a point to a box's footprint (0 inside).
float footprint_distance(const LevelBox& box, Vec2 xz) {
    const Vec2 local = box_local(box, xz);
    // The distance past each side is clamped to zero, so a point within the width counts only its
    // distance along the length, and the other way round. With a box 8 m wide, a point 5 m to the
    // side is 1 m out. A point on the edge counts as inside.
    const float dx = std::max(std::abs(local.x) - box.size.x * 0.5f, 0.0f);
    const float dz = std::max(std::abs(local.y) - box.size.z * 0.5f, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

// A box's position is the centre of its bottom face, so the height runs from there up to size.y.
// The allowance below accepts a line drawn slightly under the volume's floor. Comparing with
// exactly 0 works because the clamp in footprint_distance yields a true zero inside.
bool contains(const LevelBox& box, Vec3 p, float below = 0.5f) {
    return footprint_distance(box, {p.x, p.z}) == 0.0f && p.y >= box.position.y - below &&
           p.y <= box.position.y + box.size.y;
}

float yaw_of(Vec2 direction) {
    // The arguments are x then z, so +Z is yaw 0 and +X is yaw 90, matching the yaw of pieces and
    // boxes.
    return std::atan2(direction.x, direction.y) * kRadToDeg;
}

// Ray (origin o, direction d, both in the piece's frame) against the piece's solid; entry t.
std::optional<float> ray_piece(const TrackPiece& piece, Vec3 o, Vec3 d, float max_t) {
    // The interval t0 to t1 is the part of the ray still inside the solid, narrowed by one pair of
    // faces after another. Since t0 starts at 0, a ray that begins inside the piece hits at
    // distance 0.
    float t0 = 0.0f;
    float t1 = max_t;
    const Vec3 lo(-piece.size.x * 0.5f, 0.0f, -piece.size.z * 0.5f);
    const Vec3 hi(piece.size.x * 0.5f, piece.size.y, piece.size.z * 0.5f);
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either misses for good or is not limited by them;
        // dividing by such a small component would give useless distances.
        if (std::abs(d[i]) < 1e-7f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i];
        float b = (hi[i] - o[i]) / d[i];
        // When the ray runs toward negative coordinates it meets the high face first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return std::nullopt;
    }
    // A ramp is its box with the part above the slope cut off. The surface climbs from 0 at z -l/2
    // to h at z +l/2, so one more half-space narrows the interval.
    if (piece.type == PieceType::Ramp) {
        // Below the slope: y * l - h * (z + l/2) <= 0.
        const float l = piece.size.z;
        const float h = piece.size.y;
        // Positive above the slope, negative below. For a ramp 10 m long and 2 m high, a ray going
        // down from y 3 at z 0 has g0 = 30 - 10 = 20 and k = -10, so it enters at t 2, at height
        // 1.
        const float g0 = o.y * l - h * (o.z + l * 0.5f);
        const float k = d.y * l - h * d.z;
        if (std::abs(k) < 1e-7f) {
            if (g0 > 0.0f) return std::nullopt;
        } else if (k > 0.0f) {
            // With k positive the ray climbs out of the solid, so the crossing ends the interval;
            // otherwise it is where the ray enters.
            t1 = std::min(t1, -g0 / k);
        } else {
            t0 = std::max(t0, -g0 / k);
        }
        if (t0 > t1) return std::nullopt;
    }
    return t0;
}

// The speed the car has along the samples from rest at sample `from`: full throttle, never above
// the line's target (the line's braking is checked apart).
std::vector<float> simulate(const std::vector<Sample>& samples, std::size_t from,
                            const LintSettings& st) {
    // Samples up to and including the starting one stay at speed 0.
    std::vector<float> v(samples.size(), 0.0f);
    for (std::size_t k = from + 1; k < samples.size(); ++k) {
        const float ds = samples[k].s - samples[k - 1].s;
        const float speed = v[k - 1];
        // Acceleration falls with the square of the speed and reaches zero at top speed.
        const float a = st.accel0 * (1.0f - (speed / st.top_speed) * (speed / st.top_speed));
        // Uses v² = u² + 2·a·ds over one step. The clamp keeps the root real when a speed above
        // the top speed makes the acceleration negative.
        const float next = std::sqrt(std::max(speed * speed + 2.0f * a * ds, 0.0f));
        v[k] = std::min(next, samples[k].target);
    }
    return v;
}

} // namespace

namespace {

// Each piece's inverse placement and horizontal bounds, computed once per level: the checks cast
// thousands of rays down through the pieces.
struct PieceFrames {
    // All three lists run parallel to level.pieces, so an index is meaningful only with the level
    // they were built from.
    std::vector<Mat4> inverse;
    std::vector<Vec2> lo, hi; // horizontal bounds (x, z)
};

PieceFrames frames_of(const LevelData& level) {
    PieceFrames f;
    for (const TrackPiece& piece : level.pieces) {
        const Mat4 t = piece_transform(piece);
        f.inverse.push_back(glm::inverse(t));
        // Starts with the bounds inside out, so that the first corner sets both.
        Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        // The three bits of c choose side, top or bottom, and end: c = 5 is the bottom corner at
        // +x and +z. All eight are needed because a tilted piece can have its outermost point at
        // the top or the bottom.
        for (int c = 0; c < 8; ++c) {
            const Vec3 local((c & 1) ? piece.size.x * 0.5f : -piece.size.x * 0.5f,
                             (c & 2) ? piece.size.y : 0.0f,
                             (c & 4) ? piece.size.z * 0.5f : -piece.size.z * 0.5f);
            const Vec3 w(t * Vec4(local, 1.0f));
            lo = glm::min(lo, Vec2(w.x, w.z));
            hi = glm::max(hi, Vec2(w.x, w.z));
        }
        // A centimetre of slack keeps rounding from rejecting a ray right at the edge. The exact
        // test in ray_piece still decides whether it hits.
        f.lo.push_back(lo - Vec2(0.01f));
        f.hi.push_back(hi + Vec2(0.01f));
    }
    return f;
}

std::optional<float> surface_below_in(const LevelData& level, const PieceFrames& frames, float x,
                                      float z, float from_y, float depth, const TrackPiece** hit) {
    std::optional<float> best;
    for (std::size_t i = 0; i < level.pieces.size(); ++i) {
        // Skips pieces the vertical ray cannot meet before doing the costlier transform. The y of
        // the bounds is world z.
        if (x < frames.lo[i].x || x > frames.hi[i].x || z < frames.lo[i].y || z > frames.hi[i].y)
            continue;
        const TrackPiece& piece = level.pieces[i];
        const Mat4& inverse = frames.inverse[i];
        // The start is a point (w 1) and takes the translation; the direction (w 0) does not. The
        // ray parameter is the same in both frames, so from_y - t below is a world height.
        const Vec3 o(inverse * Vec4(x, from_y, z, 1.0f));
        const Vec3 d(inverse * Vec4(0.0f, -1.0f, 0.0f, 0.0f));
        const auto t = ray_piece(piece, o, d, depth);
        // Keeps the highest surface, and the earlier piece on a tie. On a miss *hit is left as it
        // was, so callers set it beforehand.
        if (t && (!best || from_y - *t > *best)) {
            best = from_y - *t;
            if (hit) *hit = &piece;
        }
    }
    return best;
}

} // namespace

std::optional<float> surface_below(const LevelData& level, float x, float z, float from_y,
                                   float depth, const TrackPiece** hit) {
    // Rebuilds the frames of the whole level on each call, which suits a single query. Use
    // surface_below_in with stored frames for many.
    return surface_below_in(level, frames_of(level), x, z, from_y, depth, hit);
}

// Problems are collected rather than thrown, and a level passes when the list is empty. The level
// itself is not changed.
LintReport lint_level(const LevelData& level, const LintSettings& st) {
    const PieceFrames frames = frames_of(level);
    // Hides the function of the same name above, so the calls below reuse the stored frames. The
    // level passed in has to be the one those frames came from.
    auto surface_below = [&](const LevelData& l, float x, float z, float from_y, float depth,
                             const TrackPiece** hit = nullptr) {
        return surface_below_in(l, frames, x, z, from_y, depth, hit);
    };
    LintReport report;
    auto problem = [&](const std::string& text) {
        report.problems.push_back(level.file_name + ": " + text);
    };
    const auto& line = level.driving_line;
    report.line_length = level.driving_line_length();
    // This is the only early return. The code below reads line[0], samples[1] and samples.back();
    // two points are enough for all of them, because a segment gives at least one step and so two
    // samples.
    if (line.size() < 2) {
        problem("driving line has fewer than 2 points");
        return report;
    }
    if (report.line_length < st.min_length || report.line_length > st.max_length)
        problem("driving line is " + num(report.line_length, 0) + " m long (" +
                num(st.min_length, 0) + " to " + num(st.max_length, 0) + " m wanted)");

    for (std::size_t i = 1; i < line.size(); ++i)
        if (glm::length(line[i].position - line[i - 1].position) < 0.5f)
            problem("driving_line[" + std::to_string(i) +
                    "]: less than 0.5 m from the point before");

    // Sample the line evenly, with its direction and target speed.
    std::vector<Sample> samples;
    float s_begin = 0.0f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec3 a = line[i].position;
        const Vec3 b = line[i + 1].position;
        const float length = glm::length(b - a);
        Vec2 dir(b.x - a.x, b.z - a.z);
        // A vertical or zero-length segment has no horizontal direction and cannot be normalised,
        // so it takes +Z.
        dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : Vec2(0.0f, 1.0f);
        // Rounding up keeps the spacing at or below the wanted step: 10 m with a step of 3 m
        // becomes 4 steps of 2.5 m. At least one step avoids dividing by zero below.
        const int steps = std::max(1, static_cast<int>(std::ceil(length / st.sample_step)));
        // Later segments skip k = 0, since their first point is already the last sample of the
        // segment before. The sample at a corner thus keeps the direction of the segment leading
        // to it.
        for (int k = (i == 0 ? 0 : 1); k <= steps; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(steps);
            Sample sample;
            sample.s = s_begin + f * length;
            sample.position = a + (b - a) * f;
            sample.direction = dir;
            sample.target = lerp(line[i].speed_kmh, line[i + 1].speed_kmh, f) / 3.6f;
            samples.push_back(sample);
        }
        s_begin += length;
    }

    // Classify: on the track, in the air, or through a piece.
    bool reported_obstruction = false;
    for (Sample& sample : samples) {
        const TrackPiece* piece = nullptr;
        // The ray covers 1.5 m above to 1.5 m below the line, so it also sees what stands in the
        // way, not just what carries the car.
        const auto y = surface_below(level, sample.position.x, sample.position.z,
                                     sample.position.y + 1.5f, 3.0f, &piece);
        // A surface more than 0.6 m above the line is an obstacle. Only the first is reported, as
        // a single wall would otherwise fill the report with one line per sample.
        if (y && *y > sample.position.y + 0.6f) {
            if (!reported_obstruction)
                problem("driving line runs into a " + std::string(piece_type_name(piece->type)) +
                        " " + where(sample));
            reported_obstruction = true;
        }
        sample.supported = y && std::abs(*y - sample.position.y) <= 0.6f;
        if (sample.supported) {
            sample.surface = *y;
            sample.piece = piece;
        } else if (const auto below = surface_below(level, sample.position.x, sample.position.z,
                                                    sample.position.y - 0.6f, 30.0f)) {
            sample.surface = *below; // the line floats above the track: allowed only in a jump
        } else {
            sample.over_void = true;
        }
    }

    // Room on both sides of the car wherever it drives (reported once).
    const float side = st.half_width + st.edge_margin;
    const auto narrow = std::find_if(samples.begin(), samples.end(), [&](const Sample& sample) {
        if (!sample.supported) return false;
        // The direction turned by a quarter: heading +Z (0, 1) gives (1, 0), which is +X. The loop
        // tries both signs.
        const Vec2 normal(sample.direction.y, -sample.direction.x);
        for (const float sign : {-1.0f, 1.0f}) {
            const Vec2 at = Vec2(sample.position.x, sample.position.z) + normal * (side * sign);
            const auto y = surface_below(level, at.x, at.y, sample.position.y + 1.5f, 3.0f);
            // A missing surface means the edge is too close; one that differs by more than 0.6 m
            // means a drop or a wall beside the car.
            if (!y || std::abs(*y - sample.position.y) > 0.6f) return true;
        }
        return false;
    });
    if (narrow != samples.end())
        problem("less than " + num(side) + " m of track beside the line " + where(*narrow));

    // Jumps: every stretch in the air must start at a ramp's lip, cross open space and land
    // safely. The gap is measured over the void: from the last sample with track below to the
    // first one with track below again.
    for (std::size_t k = 1; k < samples.size(); ++k) {
        // Only the step from supported to unsupported opens a stretch in the air.
        if (samples[k].supported || !samples[k - 1].supported) continue;
        const Sample& lip = samples[k - 1];
        std::size_t end_of_air = k;
        while (end_of_air < samples.size() && !samples[end_of_air].supported)
            ++end_of_air;
        std::size_t void_begin = k;
        while (void_begin < end_of_air && !samples[void_begin].over_void)
            ++void_begin;
        // There is always track within reach below, so this is a line drawn too high and not a
        // jump.
        if (void_begin == end_of_air) {
            problem("the driving line floats above the track " + where(samples[k]));
            // The loop's own increment then compares the sample after the landing with the landing
            // itself, so a new take-off right there is still noticed.
            k = end_of_air;
            continue;
        }
        // The first sample with track below again. It may come before end_of_air, as the line can
        // still be descending toward the landing.
        std::size_t land = void_begin;
        while (land < samples.size() && samples[land].over_void)
            ++land;
        if (level.family == LevelFamily::Bump) {
            problem("the line leaves the track on a bump level " + where(lip));
            k = end_of_air;
            continue;
        }
        const TrackPiece* ramp = lip.piece;
        bool at_lip = false;
        float degrees = 0.0f;
        if (ramp && ramp->type == PieceType::Ramp) {
            const Mat4 inverse = glm::inverse(piece_transform(*ramp));
            const Vec3 local(inverse * Vec4(lip.position.x, lip.surface, lip.position.z, 1.0f));
            const Vec3 forward(piece_transform(*ramp) * Vec4(0.0f, 0.0f, 1.0f, 0.0f));
            // Ramps rise toward their own +Z. A dot product above 0.9 means heading within about
            // 26 degrees of uphill, so driving down a ramp or across it does not count as a jump.
            const bool rising = glm::dot(Vec2(forward.x, forward.z), lip.direction) > 0.9f;
            // The upper end is at z +size.z/2, and the last supported sample may lie up to 1.5 m
            // before it.
            at_lip = rising && local.z >= ramp->size.z * 0.5f - 1.5f;
            // The angle follows from the size: 2 m high over 10 m long is 11.3 degrees.
            degrees = std::atan2(ramp->size.y, ramp->size.z) * kRadToDeg;
        }
        if (!at_lip) {
            problem("the line leaves the track away from a ramp's lip " + where(lip));
            k = end_of_air;
            continue;
        }
        // The void lasts to the end of the line, so there is nothing further to examine.
        if (land == samples.size()) {
            problem("a jump never lands " + where(lip));
            break;
        }
        Jump jump;
        jump.at = lip.s;
        // Each edge lies between a sample over the void and its neighbour: find it by halving,
        // and measure across, not along the (rising and falling) line.
        auto edge = [&](Vec3 track, Vec3 air) {
            // Twenty halvings shrink the interval about a million times, so the sample spacing no
            // longer affects the measured gap.
            for (int i = 0; i < 20; ++i) {
                const Vec3 mid = 0.5f * (track + air);
                (surface_below(level, mid.x, mid.z, mid.y - 0.6f, 30.0f) ? track : air) = mid;
            }
            return 0.5f * (track + air);
        };
        const Vec3 take_off = edge(samples[void_begin - 1].position, samples[void_begin].position);
        // The sample on the track side goes first, which here is the later one, because the line
        // runs from air to track.
        const Vec3 touch_down = edge(samples[land].position, samples[land - 1].position);
        jump.gap = glm::length(Vec2(touch_down.x - take_off.x, touch_down.z - take_off.z));
        jump.speed = lip.target;
        jump.degrees = degrees;
        const float theta = degrees * kDegToRad;
        // The level-ground range v²·sin(2θ)/g. At 20 m/s, 15 degrees and an effective gravity of
        // 10 m/s² it is 400 · 0.5 / 10 = 20 m.
        jump.range = jump.speed * jump.speed * std::sin(2.0f * theta) /
                     (st.gravity * st.jump_gravity_factor);
        // Recorded before the limits are checked, so a jump that fails them is still listed and
        // still counts for the restart check.
        report.jumps.push_back(jump);
        if (degrees < st.min_ramp_degrees - 0.05f || degrees > st.max_ramp_degrees + 0.05f)
            problem("jump ramp of " + num(degrees) + " degrees " + where(lip));
        if (jump.gap > st.max_gap_share * jump.range)
            problem("a gap of " + num(jump.gap) + " m is more than " +
                    num(st.max_gap_share * 100, 0) + " % of the " + num(jump.range) +
                    " m range at " + num(jump.speed * 3.6f, 0) + " km/h " + where(lip));
        // Positive when the landing is lower than the lip.
        const float drop = lip.surface - samples[land].surface;
        // Accepts a landing within 5 cm of level, or one lower by at least the wanted drop less 5
        // cm. A small step down in between and a landing higher than the lip are both refused.
        if (!(std::abs(drop) <= 0.05f || drop >= st.landing_drop - 0.05f))
            problem("the landing is " + num(drop, 2) + " m below the lip (level or at least " +
                    num(st.landing_drop) + " m lower wanted) " + where(samples[land]));
        // The longest flight: a launch faster than the target.
        const float v = jump.speed * st.overshoot_speed_factor;
        const float vs = v * std::sin(theta);
        const float vc = v * std::cos(theta);
        const float g = st.gravity * st.jump_gravity_factor;
        // Horizontal speed times the time until the car has fallen to the landing's height. With
        // no drop it equals the range formula above, at the higher speed. A negative drop is taken
        // as 0 so that the root stays real.
        const float flight = vc * (vs + std::sqrt(vs * vs + 2.0f * g * std::max(drop, 0.0f))) / g;
        // The landing runs on from where the line meets the track again.
        std::size_t end = end_of_air;
        while (end + 1 < samples.size() && samples[end + 1].supported)
            ++end;
        const float landing_length = samples[end].s - samples[land].s;
        // The car comes down flight - gap beyond the near edge of the landing, and 5 m more are
        // asked for: a 30 m flight over an 18 m gap wants 17 m.
        const float wanted = flight - jump.gap + 5.0f;
        if (landing_length < wanted)
            problem("the landing is " + num(landing_length) + " m long; a long flight needs " +
                    num(wanted) + " m " + where(samples[land]));
        k = end_of_air;
    }
    if (level.family == LevelFamily::Ramp && report.jumps.empty())
        problem("a ramp level without a jump");
    if (level.family == LevelFamily::Bump && level.hurdles.empty())
        problem("a bump level without hurdles");

    // Turns and braking.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const Vec2 a(line[i - 1].position.x, line[i - 1].position.z);
        const Vec2 b(line[i].position.x, line[i].position.z);
        const Vec2 c(line[i + 1].position.x, line[i + 1].position.z);
        const float turn = std::abs(delta_angle(yaw_of(b - a), yaw_of(c - b)));
        if (turn <= 3.0f) continue;
        const float ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
        const float cross = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        // Radius of the circle through the three points: the product of the sides over four times
        // the triangle's area, with cross being twice that area. For (0, 0), (0, 10) and (10, 10)
        // it is 1414 / 200, about 7.1 m.
        const float radius = cross > 1e-4f ? ab * bc * ca / (2.0f * cross) : 1e6f;
        // The speed at which the sideways force v²/r uses up the grip, friction times gravity. The
        // test below leaves 3 % of slack.
        const float limit = std::sqrt(st.friction * st.gravity * radius);
        if (line[i].speed_kmh / 3.6f > limit * 1.03f)
            problem("driving_line[" + std::to_string(i) + "]: " + num(line[i].speed_kmh, 0) +
                    " km/h in a turn of radius " + num(radius) + " m (at most " +
                    num(limit * 3.6f, 0) + " km/h)");
    }
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const float ds = samples[k].s - samples[k - 1].s;
        const float v0 = samples[k - 1].target, v1 = samples[k].target;
        const bool on_track =
            samples[k - 1].supported && samples[k].supported; // no brakes in the air
        // The deceleration needed between two samples is (v0² - v1²) / (2·ds): going from 20 to 10
        // m/s within 10 m takes 15 m/s². One report is enough, since neighbouring samples of the
        // same slowdown would repeat it.
        if (on_track && ds > 0.0f && v1 < v0 && (v0 * v0 - v1 * v1) / (2.0f * ds) > st.brake) {
            problem("the line asks for harder braking than " + num(st.brake) + " m/s^2 " +
                    where(samples[k]));
            break;
        }
    }

    // Straight start from the spawn.
    const Vec2 spawn_xz(level.spawn.position.x, level.spawn.position.z);
    if (glm::length(spawn_xz - Vec2(line[0].position.x, line[0].position.z)) > 2.0f)
        problem("the driving line does not start at the spawn");
    if (std::abs(delta_angle(level.spawn.yaw, yaw_of(samples[1].direction))) > 5.0f)
        problem("the spawn does not face along the driving line");
    for (const Sample& sample : samples) {
        if (sample.s > st.straight_start) break;
        // Headings are compared with the line's first segment and not with the spawn's yaw, which
        // has its own check above.
        if (!sample.supported ||
            std::abs(delta_angle(yaw_of(sample.direction), yaw_of(samples[1].direction))) > 2.0f) {
            problem("the first " + num(st.straight_start, 0) +
                    " m from the spawn are not straight road");
            break;
        }
    }

    // Finish on solid road, reached by the line.
    const Sample& last = samples.back();
    if (level.finish) {
        const LevelBox& f = *level.finish;
        bool solid = true;
        // Nine points are tried, at the centre and 40 % of the size out from it, so the outer
        // tenth on each side may overhang the road.
        for (const float fx : {-0.4f, 0.0f, 0.4f}) {
            for (const float fz : {-0.4f, 0.0f, 0.4f}) {
                const float yaw = f.yaw * kDegToRad;
                const float lx = fx * f.size.x, lz = fz * f.size.z;
                // Turns a point from the volume's frame into the world, the inverse of box_local.
                const float x = f.position.x + lx * std::cos(yaw) + lz * std::sin(yaw);
                const float z = f.position.z - lx * std::sin(yaw) + lz * std::cos(yaw);
                const auto y = surface_below(level, x, z, f.position.y + 1.5f, 3.0f);
                solid = solid && y && std::abs(*y - f.position.y) <= 0.3f;
            }
        }
        if (!solid) problem("the finish is not on solid road");
        if (!contains(f, last.position)) problem("the driving line does not end in the finish");
    } else if (std::none_of(level.end_zones.begin(), level.end_zones.end(),
                            [&](const LevelBox& z) { return contains(z, last.position); }) ||
               line.back().speed_kmh > 5.0f) {
        // Reached only without a finish volume. The line must then end inside one of the end zones
        // with a target of at most 5 km/h.
        problem("the driving line does not end at rest in an end zone");
    }

    // Fail volumes under every part of the line, never in its way: the level's own and the
    // one the game lays on the ground under the track.
    std::vector<LevelBox> fail_volumes = level.fail_volumes;
    // Works on a copy, so the added ground volume does not end up in the level.
    fail_volumes.push_back(ground_fail_volume(level));
    for (const Sample& sample : samples) {
        bool under = false;
        bool in_the_way = false;
        for (const LevelBox& v : fail_volumes) {
            const bool above_footprint =
                footprint_distance(v, {sample.position.x, sample.position.z}) == 0.0f;
            const float top = v.position.y + v.size.y;
            // A volume is in the way when its height range comes within 2 m above or below the
            // line. One whose top is at least 2 m lower counts as catching the car: with the line
            // at y 0, a volume from -30 to -20 does.
            in_the_way = in_the_way || (above_footprint && top > sample.position.y - 2.0f &&
                                        v.position.y < sample.position.y + 2.0f);
            under = under || (above_footprint && top <= sample.position.y - 2.0f);
        }
        if (in_the_way || !under) {
            problem((in_the_way ? "a fail volume is in the car's way "
                                : "no fail volume below the line ") +
                    where(sample));
            break;
        }
    }

    // Checkpoints: on the line, in order, on the road, facing along it; respawns with run-up.
    std::vector<std::size_t> respawns{0};
    // The sample index of the last checkpoint found. Two checkpoints first entered at the same
    // sample still pass as being in order.
    std::size_t previous = 0;
    for (std::size_t c = 0; c < level.checkpoints.size(); ++c) {
        const LevelBox& cp = level.checkpoints[c];
        const std::string name = "checkpoints[" + std::to_string(c) + "]";
        const auto first = std::find_if(samples.begin(), samples.end(),
                                        [&](const Sample& s) { return contains(cp, s.position); });
        if (first == samples.end()) {
            problem(name + ": the driving line does not pass through it");
            continue;
        }
        const auto index = static_cast<std::size_t>(first - samples.begin());
        if (index < previous) problem(name + ": out of driving order");
        previous = index;
        const auto y =
            surface_below(level, cp.position.x, cp.position.z, cp.position.y + 1.5f, 3.0f);
        if (!y || std::abs(*y - cp.position.y) > 0.3f)
            problem(name + ": the respawn place is not on the road");
        if (std::abs(delta_angle(cp.yaw, yaw_of(first->direction))) > 20.0f)
            problem(name + ": does not face along the driving line");
        // A checkpoint with other problems is kept as a place to restart; only one that the line
        // misses is left out.
        respawns.push_back(index);
    }
    // Checkpoints out of driving order were reported but still added, and the spacing below needs
    // neighbours along the line.
    std::sort(respawns.begin(), respawns.end());
    for (std::size_t r = 0; r < respawns.size(); ++r) {
        const float next = r + 1 < respawns.size() ? samples[respawns[r + 1]].s : last.s;
        if (next - samples[respawns[r]].s > st.max_checkpoint_spacing)
            problem(num(next - samples[respawns[r]].s, 0) + " m without a checkpoint after " +
                    where(samples[respawns[r]]));
        const std::vector<float> v = simulate(samples, respawns[r], st);
        for (const Jump& jump : report.jumps) {
            // Jumps are stored in driving order, so the first one past the restart is the next to
            // be met. The loop ends after it, as later jumps are reached with the speed carried on
            // from there.
            if (jump.at <= samples[respawns[r]].s) continue;
            // jump.at was copied from a sample, so the search lands on that same sample.
            const auto lip = std::find_if(samples.begin(), samples.end(),
                                          [&](const Sample& s) { return s.s >= jump.at; });
            const float reached = v[static_cast<std::size_t>(lip - samples.begin())];
            // Allows 3 % below the jump's target: 25 m/s needs at least 24.25.
            if (reached < 0.97f * jump.speed)
                problem("from rest " + where(samples[respawns[r]]) + " the car reaches only " +
                        num(reached * 3.6f, 0) + " of " + num(jump.speed * 3.6f, 0) +
                        " km/h at the next jump");
            break;
        }
    }

    // Hurdles and obstacle markers: on the road, clear of the line.
    auto clearance = [&](const LevelBox& box) {
        // Measured from the sample points to the nearest edge of the box, so its precision depends
        // on the sample spacing.
        float nearest = std::numeric_limits<float>::max();
        for (const Sample& sample : samples)
            nearest =
                std::min(nearest, footprint_distance(box, {sample.position.x, sample.position.z}));
        return nearest;
    };
    for (std::size_t h = 0; h < level.hurdles.size(); ++h) {
        const LevelBox& hurdle = level.hurdles[h];
        const std::string name = "hurdles[" + std::to_string(h) + "]";
        const float gap = clearance(hurdle);
        if (gap < st.hurdle_clearance) problem(name + ": " + num(gap) + " m from the driving line");
        // A short ray, from 0.5 m above the base to 0.5 m below it, so that a surface well above
        // or below is not mistaken for the one it stands on.
        const auto y = surface_below(level, hurdle.position.x, hurdle.position.z,
                                     hurdle.position.y + 0.5f, 1.0f);
        if (!y || std::abs(*y - hurdle.position.y) > 0.2f)
            problem(name + ": not standing on the track");
    }
    for (std::size_t m = 0; m < level.obstacle_markers.size(); ++m) {
        const ObstacleMarker& marker = level.obstacle_markers[m];
        // A box of 1 cm stands in for a point, which lets markers use the same clearance function
        // as hurdles.
        LevelBox point{marker.position, Vec3(0.01f), 0.0f};
        const std::string name = "obstacle_markers[" + std::to_string(m) + "]";
        const float gap = clearance(point);
        if (gap < st.marker_clearance) problem(name + ": " + num(gap) + " m from the driving line");
        const auto y = surface_below(level, marker.position.x, marker.position.z,
                                     marker.position.y + 0.5f, 1.0f);
        if (!y || std::abs(*y - marker.position.y) > 0.2f)
            problem(name + ": not standing on the track");
    }

    // Time from rest along the line, and the par time against it.
    const std::vector<float> v = simulate(samples, 0, st);
    // Each step takes its length over the mean of the speeds at both ends. The floor of 1 m/s
    // keeps the start from rest from dividing by almost zero.
    for (std::size_t k = 1; k < samples.size(); ++k)
        report.estimated_time +=
            (samples[k].s - samples[k - 1].s) / std::max(0.5f * (v[k] + v[k - 1]), 1.0f);
    // For an estimate of 40 s, a par from 42 to 64 s passes.
    if (level.par_time < report.estimated_time * 1.05f ||
        level.par_time > report.estimated_time * 1.6f)
        problem("par time " + num(level.par_time, 0) + " s against an estimated " +
                num(report.estimated_time) + " s (1.05 to 1.6 times wanted)");
    return report;
}

} // namespace siren::lint
