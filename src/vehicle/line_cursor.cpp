/*
 * Measures a driving line once into running lengths, then turns a car's position into metres along
 * it, and metres back into a point or a speed. match has to come first: it fills the lengths both
 * lookups read and carries the segment and progress from call to call.
 */
#include "vehicle/line_cursor.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

// The segment that `distance` falls in (1-based: it ends at point i) and how far along it.
std::pair<std::size_t, float> locate(const std::vector<float>& cumulative, float distance) {
    // The first point beyond the distance ends the segment: with lengths 0, 10 and 30, a distance
    // of 12 gives i = 2 and t = 0.1. The distance must be below the last length, or i would run
    // past the end.
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), distance);
    const std::size_t i =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - cumulative.begin()));
    const float seg = cumulative[i] - cumulative[i - 1];
    return {i, seg > 0.0f ? (distance - cumulative[i - 1]) / seg : 0.0f};
}

} // namespace

bool LineCursor::match(const std::vector<AutopilotPoint>& line, Vec3 p) {
    bool measured = false;
    if (m_cumulative.size() != line.size()) {
        m_cumulative.assign(line.size(), 0.0f);
        for (std::size_t i = 1; i < line.size(); ++i)
            m_cumulative[i] =
                m_cumulative[i - 1] + glm::distance(line[i - 1].position, line[i].position);
        m_segment = 0;
        measured = true;
    }
    if (line.size() < 2) return measured;
    float best = INFINITY;
    // Fixed before the loop, so moving m_segment inside it does not widen the search: the current
    // segment and at most five after it.
    const std::size_t end = std::min(line.size() - 1, m_segment + 6);
    for (std::size_t i = m_segment; i < end; ++i) {
        const Vec3 a = line[i].position, ab = line[i + 1].position - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const Vec3 d = p - (a + ab * t);
        const float dist = d.x * d.x + d.z * d.z + 0.25f * d.y * d.y; // height matters less
        if (dist < best) {
            best = dist;
            m_segment = i;
            m_progress = m_cumulative[i] + std::sqrt(len2) * t;
        }
    }
    return measured;
}

Vec3 LineCursor::point_at(const std::vector<AutopilotPoint>& line, float distance) const {
    const float total = m_cumulative.back();
    if (distance >= total) {
        const Vec3 dir = glm::normalize(line.back().position - line[line.size() - 2].position);
        return line.back().position + dir * (distance - total);
    }
    const auto [i, t] = locate(m_cumulative, distance);
    return glm::mix(line[i - 1].position, line[i].position, t);
}

float LineCursor::speed_at(const std::vector<AutopilotPoint>& line, float distance) const {
    // Past the end the last point's speed holds; returning here also keeps locate inside its
    // table.
    if (distance >= m_cumulative.back()) return line.back().speed_kmh;
    const auto [i, t] = locate(m_cumulative, distance);
    return lerp(line[i - 1].speed_kmh, line[i].speed_kmh, t);
}

} // namespace siren
