// Fuzz target: any text given to the level loader. Checks that loading never misbehaves, that a
// refused file gets one error naming it, and that an accepted level keeps every bound the loader
// promises, whatever the file held.

#include "content/levels/level_data.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Passed to the loader as the file name, and checked below as the prefix of the error and of each
// warning, so both uses must stay the same constant.
constexpr std::string_view kFile = "fuzz.json";

// Prints the broken rule and the input in hex, since the bytes may be unprintable, then aborts so
// that the run stops at the first failure. The byte count is the full size, though at most 4096
// bytes are dumped.
[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "level fuzz: %s\ninput (%zu bytes):", what, input.size());
    for (const char c : input.substr(0, 4096))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// The bound is inclusive on both sides, so a coordinate of exactly bound or -bound passes.
bool in_range(siren::Vec3 v, float bound) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           std::abs(v.x) <= bound && std::abs(v.y) <= bound && std::abs(v.z) <= bound;
}

// Each side must be above zero and at most max. A NaN side fails too, because every comparison
// with NaN is false.
bool valid_size(siren::Vec3 s, float max) {
    return s.x > 0.0f && s.y > 0.0f && s.z > 0.0f && s.x <= max && s.y <= max && s.z <= max;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input has no terminating zero, so its length has to travel with it in the view.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const siren::LevelLimits limits;
    const siren::LevelParseResult result = siren::parse_level(text, kFile, limits);

    if (!result.ok()) {
        // A reverse search limited to position 0 can only match at the start, which makes this a
        // prefix test.
        if (result.error.rfind(std::string(kFile) + ": ", 0) != 0)
            fail("the error does not name the file", text);
        // Bytes from 0x80 up are caught whether char is signed or not: they are either negative,
        // so below 0x20, or above 0x7e. Line breaks and tabs are refused as well.
        for (const char c : result.error)
            if (c < 0x20 || c > 0x7e) fail("the error is not printable ASCII", text);
        return 0;
    }
    if (!result.error.empty()) fail("a loaded level has an error text", text);
    // A count of 101 still passes; 102 is the first to fail.
    if (result.level->warnings.size() > 101) fail("too many warnings", text);
    for (const std::string& warning : result.level->warnings) {
        if (warning.rfind(std::string(kFile) + ": ", 0) != 0)
            fail("a warning does not name the file", text);
        for (const char c : warning)
            if (c < 0x20 || c > 0x7e) fail("a warning is not printable ASCII", text);
    }

    const siren::LevelData& level = *result.level;
    const float bound = limits.max_coordinate;
    if (level.family != siren::LevelFamily::Ramp && level.family != siren::LevelFamily::Bump)
        fail("family", text);
    if (level.index < 0 || level.index > limits.max_index) fail("index", text);
    if (level.name.empty() || level.name.size() > limits.max_name_bytes) fail("name", text);
    // Written as a negated range so that a NaN par time fails; testing for the bad cases directly
    // would let it through.
    if (!(level.par_time > 0.0f && level.par_time <= limits.max_par_time)) fail("par time", text);
    if (!in_range(level.spawn.position, bound)) fail("spawn", text);
    if (level.pieces.empty() || level.pieces.size() > limits.max_pieces) fail("piece count", text);
    for (const siren::TrackPiece& piece : level.pieces) {
        if (!in_range(piece.position, bound) || !valid_size(piece.size, limits.max_size))
            fail("piece box", text);
        if (!in_range(piece.rotation, limits.max_angle)) fail("piece rotation", text);
        if (!siren::is_known_material(piece.material)) fail("piece material", text);
    }
    // The four lists hold the same box type, so one loop covers them. The count limit applies to
    // each list on its own, not to their sum.
    for (const auto* list :
         {&level.checkpoints, &level.fail_volumes, &level.end_zones, &level.hurdles}) {
        if (list->size() > limits.max_volumes) fail("volume count", text);
        for (const siren::LevelBox& box : *list)
            if (!in_range(box.position, bound) || !valid_size(box.size, limits.max_size) ||
                !(std::abs(box.yaw) <= limits.max_angle))
                fail("volume box", text);
    }
    // A level needs a finish or at least one end zone; either one alone is enough.
    if (!level.finish && level.end_zones.empty()) fail("no way to end the level", text);
    if (level.driving_line.size() < 2 || level.driving_line.size() > limits.max_driving_points)
        fail("driving line count", text);
    for (const siren::DrivingPoint& point : level.driving_line)
        if (!in_range(point.position, bound) ||
            !(point.speed_kmh >= 0.0f && point.speed_kmh <= limits.max_speed_kmh))
            fail("driving point", text);
    // Bounded points do not by themselves prove that the length computed from them is finite, so
    // the result is checked separately.
    if (!std::isfinite(level.driving_line_length())) fail("driving line length", text);
    const siren::LevelBounds b = siren::track_bounds(level);
    // The track's box may reach further than the piece positions, so the allowance is wider: with
    // a coordinate limit of 1000 and a size limit of 100, it would be 2100.
    if (!in_range(b.min, 2.0f * bound + limits.max_size) ||
        !in_range(b.max, 2.0f * bound + limits.max_size))
        fail("track bounds", text);
    return 0;
}
