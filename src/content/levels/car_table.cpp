/*
 * Reads the garage's cars, paints and wheel sets from JSON, checks them and holds the table the
 * game uses. load() fetches the file and passes its text to read(), which fills a local table and
 * gives it out only if no fault was found; otherwise the result carries the reference table and
 * the messages. Nothing changes for the game until use() installs a table. current() and car()
 * then read that one shared table.
 */
#include "content/levels/car_table.h"

#include "content/levels/table_reader.h"
#include "platform/core/file_read.h"

#include <algorithm>

namespace siren::car_table {
namespace {

// Starts as the reference table on first use, so car() and current() have something to return even
// if no file was loaded.
CarTable& table_in_use() {
    static CarTable table = reference_table();
    return table;
}

// Values go straight into `car`, even when another field is at fault. That is harmless because
// read() drops the whole table on any error. Reading on after a fault lets one pass report
// several.
void read_car(TableReader& r, JsonNode node, const std::string& path, PoliceCarSpec& car) {
    if (!r.object(node, path,
                  {"name", "body", "mass", "engine", "gearbox", "grip", "top_speed_kmh", "price"}))
        return;
    r.text(node.member("name"), table_member(path, "name"), 1, 20, car.name);
    const std::string body = table_member(path, "body");
    const JsonNode b = node.member("body");
    if (r.object(b, body,
                 {"width", "height", "length", "cabin_length", "cabin_height", "spoiler", "paint",
                  "stripe"})) {
        r.number(b.member("width"), table_member(body, "width"), 1.2, 2.6, car.body.x, "m");
        r.number(b.member("height"), table_member(body, "height"), 0.3, 1.2, car.body.y, "m");
        r.number(b.member("length"), table_member(body, "length"), 3.0, 6.5, car.body.z, "m");
        // The two ranges overlap, so each length can be valid while the pair is not: a cabin of
        // 3.5 m on a body of 3.2 m fails here. The body's length must be read before this check,
        // since it compares with car.body.z.
        if (r.number(b.member("cabin_length"), table_member(body, "cabin_length"), 1.0, 4.0,
                     car.cabin_length, "m") &&
            car.cabin_length >= car.body.z)
            r.fail(table_member(body, "cabin_length"), "must be shorter than the body");
        r.number(b.member("cabin_height"), table_member(body, "cabin_height"), 0.2, 1.2,
                 car.cabin_height, "m");
        r.flag(b.member("spoiler"), table_member(body, "spoiler"), car.spoiler);
        r.color(b.member("paint"), table_member(body, "paint"), car.paint);
        r.color(b.member("stripe"), table_member(body, "stripe"), car.stripe);
    }
    r.number(node.member("mass"), table_member(path, "mass"), 500.0, 5000.0, car.mass, "kg");
    const std::string engine = table_member(path, "engine");
    const JsonNode e = node.member("engine");
    if (r.object(e, engine, {"torque_scale"}))
        r.number(e.member("torque_scale"), table_member(engine, "torque_scale"), 0.2, 4.0,
                 car.torque_scale);
    const std::string gearbox = table_member(path, "gearbox");
    const JsonNode g = node.member("gearbox");
    if (r.object(g, gearbox, {"ratios", "final_drive"})) {
        const std::string ratios = table_member(gearbox, "ratios");
        const JsonNode list = g.member("ratios");
        if (r.array(list, ratios, 1, kMaxGears)) {
            // Ratios are gathered aside and reach the car only as a complete, valid list.
            std::vector<float> gears(list.size(), 0.0f);
            bool good = true;
            for (std::size_t i = 0; i < list.size(); ++i) {
                // The call stands before `&& good`, so later ratios are still checked and reported
                // after an earlier one has failed.
                good =
                    r.number(list.element(i), table_index(ratios, i), 0.3, 8.0, gears[i]) && good;
                // Each gear must be strictly lower than the one before: 3.5, 2.2, 2.2 fails at
                // index 2. The comparison is made only while the earlier ratios are good, as a
                // failed one gives nothing to compare with.
                if (good && i > 0 && !(gears[i] < gears[i - 1]))
                    good = r.fail(table_index(ratios, i), "must be lower than the gear before");
            }
            if (good) car.gear_ratios = std::move(gears);
        }
        r.number(g.member("final_drive"), table_member(gearbox, "final_drive"), 1.0, 8.0,
                 car.final_drive);
    }
    r.number(node.member("grip"), table_member(path, "grip"), 0.5, 5.0, car.grip);
    r.number(node.member("top_speed_kmh"), table_member(path, "top_speed_kmh"), 60.0, 400.0,
             car.top_speed_kmh, "km/h");
    r.integer(node.member("price"), table_member(path, "price"), 0, 10'000'000, car.price);
}

void read_wheel_set(TableReader& r, JsonNode node, const std::string& path, WheelSetSpec& set) {
    if (!r.object(node, path, {"name", "rim", "spokes", "rim_share"})) return;
    r.text(node.member("name"), table_member(path, "name"), 1, 6, set.name);
    r.color(node.member("rim"), table_member(path, "rim"), set.rim);
    r.integer(node.member("spokes"), table_member(path, "spokes"), 0, 24, set.spokes);
    r.number(node.member("rim_share"), table_member(path, "rim_share"), 0.3, 0.95, set.rim_share);
}

} // namespace

// The figures come from the default members of the specs, so a change to those defaults changes
// this table too.
CarTable reference_table() {
    CarTable table;
    table.cars.assign(static_cast<std::size_t>(kCarCount), PoliceCarSpec{});
    table.paints = {PoliceCarSpec{}.paint};
    table.wheel_sets = {WheelSetSpec{}};
    return table;
}

CarTableResult read(std::string_view text, std::string_view file) {
    CarTableResult result;
    TableReader r(file);
    const JsonDocument doc = JsonDocument::parse(text, content_table_limits());
    if (!doc.ok()) {
        r.fail("", doc.error());
    } else if (r.object(doc.root(), "", {"cars", "paints", "wheel_sets"})) {
        const JsonNode root = doc.root();
        CarTable table;
        const JsonNode cars = root.member("cars");
        // Minimum and maximum are the same: the file must hold exactly kCarCount cars, as the
        // garage's slots are fixed.
        if (r.array(cars, "cars", kCarCount, kCarCount)) {
            table.cars.resize(cars.size());
            for (std::size_t i = 0; i < cars.size(); ++i)
                read_car(r, cars.element(i), table_index("cars", i), table.cars[i]);
        }
        const JsonNode paints = root.member("paints");
        if (r.array(paints, "paints", 1, kMaxPaints)) {
            table.paints.resize(paints.size());
            for (std::size_t i = 0; i < paints.size(); ++i)
                r.color(paints.element(i), table_index("paints", i), table.paints[i]);
        }
        const JsonNode sets = root.member("wheel_sets");
        if (r.array(sets, "wheel_sets", 1, kMaxWheelSets)) {
            table.wheel_sets.resize(sets.size());
            for (std::size_t i = 0; i < sets.size(); ++i)
                read_wheel_set(r, sets.element(i), table_index("wheel_sets", i),
                               table.wheel_sets[i]);
        }
        // Every part has been read by now, so a fault in any of them, such as one paint, holds
        // back the cars as well.
        if (r.ok()) result.table = std::move(table);
    }
    result.errors = r.errors();
    result.warnings = r.warnings();
    if (!result.ok()) result.table = reference_table();
    return result;
}

// The file is read under the same size limit that the parser is given. The path goes on as the
// name used in the messages.
CarTableResult load(const std::string& path) {
    const FileReadResult file = read_regular_file(path, content_table_limits().max_bytes);
    if (file.ok()) return read(file.text, path);
    CarTableResult result;
    result.table = reference_table();
    result.errors.push_back(file.status == FileReadStatus::Missing ||
                                    file.status == FileReadStatus::NotRegular
                                ? path + ": not found or not a file"
                                : file.error);
    return result;
}

const CarTable& current() {
    return table_in_use();
}

void use(CarTable table) {
    // All three lists must have entries. An empty car list would leave car() nothing to return.
    if (table.cars.empty() || table.paints.empty() || table.wheel_sets.empty()) return;
    CarTable& in_use = table_in_use();
    // Car by car when the count holds (it always does): a car's figures stay where a running
    // scene may still read them.
    if (in_use.cars.size() == table.cars.size())
        std::move(table.cars.begin(), table.cars.end(), in_use.cars.begin());
    else
        in_use.cars = std::move(table.cars);
    // These lists are replaced whole, so a reference to a single paint or wheel set must not be
    // kept across this call.
    in_use.paints = std::move(table.paints);
    in_use.wheel_sets = std::move(table.wheel_sets);
}

// An index below 0 gives the first car and one past the end the last. This relies on the list
// never being empty, which the reference table and the check in use() ensure.
const PoliceCarSpec& car(int index) {
    const auto& cars = table_in_use().cars;
    return cars[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(cars.size()) - 1))];
}

} // namespace siren::car_table
