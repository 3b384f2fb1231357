#pragma once
// Where a car is on a driving line: the distance driven along it and the segment it is on,
// found from the car's position. Shared by the drivers that follow a level's line.

#include "platform/core/math.h"

#include <cstddef>
#include <vector>

namespace siren {

struct AutopilotPoint {
    Vec3 position{0.0f};
    float speed_kmh = 0.0f;
};

class LineCursor {
public:
    /// Moves the cursor to the point of `line` nearest to `position`, searching a few segments
    /// on from the last match, never back (the line may cross itself; the car only moves on).
    /// Height counts a quarter. A line of another size than the last one is measured again and
    /// the search starts at its beginning. Returns true when it was measured again.
    bool match(const std::vector<AutopilotPoint>& line, Vec3 position);
    /// The point `distance` metres along the line (past its end: straight on along the last
    /// segment). Only after a match.
    Vec3 point_at(const std::vector<AutopilotPoint>& line, float distance) const;
    /// The line's speed `distance` metres along it, interpolated between its points.
    float speed_at(const std::vector<AutopilotPoint>& line, float distance) const;

    std::size_t segment() const { return m_segment; }
    float progress() const { return m_progress; }
    /// Distance along the line of each of its points.
    const std::vector<float>& distances() const { return m_cumulative; }

private:
    std::vector<float> m_cumulative;
    std::size_t m_segment = 0;
    float m_progress = 0.0f;
};

} // namespace siren
