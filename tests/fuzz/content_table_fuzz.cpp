// Fuzz target: any text given to the readers of cars.json and worlds.json. Checks that reading
// never misbehaves, that a refused file gives bounded, printable errors naming it and the
// fallback table, and that an accepted table keeps every bound the readers promise.

#include "content/levels/car_table.h"
#include "content/levels/world_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "content table fuzz: %s\ninput (%zu bytes):", what, input.size());
    // The header gives the full size, but the dump stops at 4096 bytes: a 10000-byte input is
    // reported as 10000 bytes with the first 4096 in hex.
    for (const char c : input.substr(0, 4096))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// Called once for errors and once for warnings, before the result is looked at, so the cap of 21
// lines holds for each list by itself and warnings on an accepted table are checked too.
void check_messages(const std::vector<std::string>& lines, std::string_view file,
                    std::string_view text) {
    if (lines.size() > 21) fail("too many messages", text);
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the file name further along the line doesn't count.
        if (line.rfind(std::string(file) + ": ", 0) != 0)
            fail("a message does not name the file", text);
        // Bytes from 0x80 up fail whether char is signed or not: they are negative and below 0x20,
        // or above 0x7e.
        for (const char c : line)
            if (c < 0x20 || c > 0x7e) fail("a message is not printable ASCII", text);
    }
}

// Both ends are allowed. NaN and infinities fail, so callers can write !within(...) without a
// separate test.
bool within(float v, float min, float max) {
    return std::isfinite(v) && v >= min && v <= max;
}

bool colour(const siren::Color& c) {
    return within(c.r, 0, 1) && within(c.g, 0, 1) && within(c.b, 0, 1) && c.a == 1.0f;
}

// Accepts 1 to 32 bytes. With no dot, slash or capital in the set, a name can't hold a path
// separator or "..".
bool safe_name(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void check_cars(std::string_view text) {
    const siren::CarTableResult r = siren::car_table::read(text, "cars.json");
    check_messages(r.errors, "cars.json", text);
    check_messages(r.warnings, "cars.json", text);
    const siren::CarTable& t = r.table;
    if (!r.ok()) {
        // A refused file must yield the reference cars in full; the bounds below are for accepted
        // tables only.
        if (t.cars != siren::car_table::reference_table().cars) fail("no reference car", text);
        return;
    }
    if (t.cars.size() != static_cast<std::size_t>(siren::car_table::kCarCount))
        fail("car count", text);
    for (const siren::PoliceCarSpec& car : t.cars) {
        if (car.name.empty() || car.name.size() > 20) fail("car name", text);
        // The cabin must be strictly shorter than the body; the negated comparison also fails a
        // NaN length.
        if (!within(car.body.x, 1.2f, 2.6f) || !within(car.body.y, 0.3f, 1.2f) ||
            !within(car.body.z, 3.0f, 6.5f) || !(car.cabin_length < car.body.z))
            fail("car body", text);
        if (!within(car.mass, 500, 5000) || !within(car.torque_scale, 0.2f, 4) ||
            !within(car.grip, 0.5f, 5) || !within(car.top_speed_kmh, 60, 400))
            fail("car figures", text);
        if (car.gear_ratios.empty() || car.gear_ratios.size() > siren::car_table::kMaxGears)
            fail("gear count", text);
        // Each ratio must be strictly below the one before: 3.0, 2.0, 2.0 fails at i = 2. Starting
        // at 1 lets a single gear pass.
        for (std::size_t i = 1; i < car.gear_ratios.size(); ++i)
            if (!(car.gear_ratios[i] < car.gear_ratios[i - 1])) fail("gear order", text);
        if (car.price < 0 || !colour(car.paint) || !colour(car.stripe)) fail("car look", text);
    }
    if (t.paints.empty() || t.paints.size() > siren::car_table::kMaxPaints) fail("paints", text);
    for (const siren::Color& c : t.paints)
        if (!colour(c)) fail("paint", text);
    if (t.wheel_sets.empty() || t.wheel_sets.size() > siren::car_table::kMaxWheelSets)
        fail("wheel sets", text);
    for (const siren::WheelSetSpec& w : t.wheel_sets)
        if (w.name.empty() || w.name.size() > 6 || w.spokes < 0 || w.spokes > 24 ||
            !within(w.rim_share, 0.3f, 0.95f) || !colour(w.rim))
            fail("wheel set", text);
}

void check_worlds(std::string_view text) {
    const siren::WorldTableResult r = siren::world_table::read(text, "worlds.json");
    check_messages(r.errors, "worlds.json", text);
    check_messages(r.warnings, "worlds.json", text);
    const siren::WorldTable& t = r.table;
    if (!r.ok()) {
        if (t.worlds != siren::world_table::builtin_table().worlds)
            fail("no built-in worlds", text);
        return;
    }
    if (t.city_map_stars < 0 || t.city_map_stars > 1000) fail("city map stars", text);
    for (std::size_t i = 0; i < t.worlds.size(); ++i) {
        const siren::WorldInfo& w = t.worlds[i];
        if (!safe_name(w.id) || !safe_name(w.levels)) fail("world id or folder", text);
        // The first world must need 0 stars and later ones no fewer than their predecessor: 0, 10,
        // 10 passes, 0, 10, 5 fails. This also rules out negative counts.
        if (i == 0 ? w.stars_needed != 0 : w.stars_needed < t.worlds[i - 1].stars_needed)
            fail("world stars", text);
        // Comparing with earlier worlds only still meets each pair once. Ids and folders must each
        // be unique, though a world's id may equal its own folder.
        for (std::size_t j = 0; j < i; ++j)
            if (t.worlds[j].id == w.id || t.worlds[j].levels == w.levels) fail("world twice", text);
        // Negated so that a NaN at either end fails, as would equal distances.
        if (!(w.look.fog_end > w.look.fog_start) || !std::isfinite(w.look.fog_end))
            fail("world fog", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view carries its length because the fuzzer's bytes have no terminating zero and may
    // contain zeros.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_cars(text);
    check_worlds(text);
    return 0;
}
