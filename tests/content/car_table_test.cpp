/*
 * Pins the contents of the shipped cars.json and the way faults in it are handled. The expected
 * garage, paints and wheel sets stand as C++ arrays, and the loaded table is compared with them in
 * order. The fault tests edit the shipped text in memory and give it to car_table::read, so their
 * search strings must match the file's exact spelling and spacing. The last test goes through
 * load_content_tables, which fills the shared table that car_table::car reads, and loads the
 * shipped folder again before it ends.
 */
#include "content/game_content.h"
#include "content/levels/car_table.h"
#include "platform/car/car_settings.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace siren {
namespace {

// The garage of today, as it was a C++ table: a deliberate change to a car changes this list too.
const PoliceCarSpec kTodaysCars[] = {
    // name, body (w, h, l), cabin length, mass, torque, top speed, grip, paint, stripe, cabin
    // height, spoiler
    {"Interceptor",
     {1.80f, 0.62f, 4.60f},
     2.2f,
     1500.0f,
     1.00f,
     160.0f,
     2.20f,
     {0.95f, 0.95f, 0.97f, 1},
     {0.08f, 0.22f, 0.62f, 1},
     0.50f,
     false},
    {"Patrol",
     {1.84f, 0.66f, 4.80f},
     2.5f,
     1600.0f,
     1.06f,
     164.0f,
     2.15f,
     {0.10f, 0.11f, 0.14f, 1},
     {0.95f, 0.95f, 0.97f, 1},
     0.54f,
     false},
    {"Highway",
     {1.86f, 0.58f, 4.90f},
     2.1f,
     1560.0f,
     1.18f,
     178.0f,
     2.28f,
     {0.92f, 0.92f, 0.95f, 1},
     {0.05f, 0.45f, 0.20f, 1},
     0.46f,
     true},
    {"Pursuit",
     {1.82f, 0.56f, 4.45f},
     1.9f,
     1440.0f,
     1.24f,
     184.0f,
     2.40f,
     {0.16f, 0.30f, 0.70f, 1},
     {0.95f, 0.95f, 0.97f, 1},
     0.44f,
     true},
    {"Ranger",
     {1.94f, 0.84f, 4.70f},
     2.6f,
     1850.0f,
     1.30f,
     162.0f,
     2.32f,
     {0.28f, 0.34f, 0.22f, 1},
     {0.95f, 0.82f, 0.20f, 1},
     0.62f,
     false},
    {"Sheriff",
     {1.90f, 0.74f, 4.80f},
     2.5f,
     1720.0f,
     1.22f,
     168.0f,
     2.26f,
     {0.62f, 0.48f, 0.30f, 1},
     {0.95f, 0.95f, 0.97f, 1},
     0.58f,
     false},
    {"Metro",
     {1.74f, 0.60f, 4.15f},
     2.0f,
     1320.0f,
     1.10f,
     172.0f,
     2.45f,
     {0.95f, 0.80f, 0.12f, 1},
     {0.10f, 0.11f, 0.14f, 1},
     0.52f,
     false},
    {"Tactical",
     {1.98f, 0.86f, 5.00f},
     2.8f,
     1980.0f,
     1.50f,
     170.0f,
     2.36f,
     {0.18f, 0.19f, 0.22f, 1},
     {0.85f, 0.12f, 0.15f, 1},
     0.64f,
     false},
    {"Vector",
     {1.88f, 0.52f, 4.55f},
     1.8f,
     1400.0f,
     1.46f,
     198.0f,
     2.52f,
     {0.92f, 0.92f, 0.95f, 1},
     {0.85f, 0.12f, 0.15f, 1},
     0.42f,
     true},
    {"Phantom",
     {1.92f, 0.50f, 4.65f},
     1.7f,
     1380.0f,
     1.66f,
     212.0f,
     2.62f,
     {0.06f, 0.06f, 0.08f, 1},
     {0.20f, 0.55f, 0.95f, 1},
     0.40f,
     true},
};
// Compared as a whole vector, so a paint that is moved, added or dropped fails the test just as a
// changed colour does.
const Color kTodaysPaints[] = {
    {0.95f, 0.95f, 0.97f, 1.0f}, {0.08f, 0.08f, 0.10f, 1.0f}, {0.86f, 0.07f, 0.08f, 1.0f},
    {0.10f, 0.28f, 0.85f, 1.0f}, {0.98f, 0.80f, 0.10f, 1.0f}, {0.10f, 0.62f, 0.25f, 1.0f},
    {0.98f, 0.45f, 0.08f, 1.0f}, {0.48f, 0.18f, 0.72f, 1.0f}, {0.62f, 0.64f, 0.68f, 1.0f},
    {0.10f, 0.78f, 0.86f, 1.0f},
};
// The third value is the spoke count: MESH, the fifth entry, has 12, which is why the fault case
// that edits "spokes": 12 below is reported at wheel_sets[4].
const WheelSetSpec kTodaysWheels[] = {
    {"STEEL", {0.75f, 0.76f, 0.80f, 1}, 0, 0.62f}, {"FIVE", {0.12f, 0.12f, 0.13f, 1}, 5, 0.70f},
    {"GOLD", {0.95f, 0.75f, 0.20f, 1}, 8, 0.74f},  {"TRI", {0.80f, 0.15f, 0.15f, 1}, 3, 0.66f},
    {"MESH", {0.85f, 0.87f, 0.92f, 1}, 12, 0.78f},
};

// A failed read is recorded with EXPECT because gtest's ASSERT macros return without a value,
// which a function returning a string can't do. The caller therefore carries on with whatever text
// came back.
std::string shipped_text() {
    const FileReadResult file = read_regular_file(default_assets_dir() + "/cars.json", 1 << 20);
    EXPECT_TRUE(file.ok()) << file.error;
    return file.text;
}

TEST(CarTable, TheShippedFileHoldsTodaysGarage) {
    const CarTableResult loaded = car_table::load(default_assets_dir() + "/cars.json");
    // The message after << is evaluated only when the assertion fails, so front() is not called on
    // an empty list of errors.
    ASSERT_TRUE(loaded.ok()) << loaded.errors.front();
    EXPECT_TRUE(loaded.warnings.empty());
    // Must stop the test on a mismatch: the loop below indexes the loaded cars by the length of
    // kTodaysCars.
    ASSERT_EQ(loaded.table.cars.size(), std::size(kTodaysCars));
    for (std::size_t i = 0; i < std::size(kTodaysCars); ++i) {
        SCOPED_TRACE(kTodaysCars[i].name);
        // The rows of kTodaysCars end at the spoiler, so their gearbox and price are the defaults
        // of PoliceCarSpec. The checks that follow tie those fields to CarSettings and to a fixed
        // price, so a changed default can't slip through on both sides.
        EXPECT_EQ(loaded.table.cars[i], kTodaysCars[i]);
        // Every car has today's gearbox, the reference car's.
        EXPECT_EQ(loaded.table.cars[i].gear_ratios, CarSettings{}.gear_ratios);
        EXPECT_EQ(loaded.table.cars[i].final_drive, CarSettings{}.final_drive);
        EXPECT_EQ(loaded.table.cars[i].price, 50000);
    }
    EXPECT_EQ(loaded.table.paints,
              std::vector<Color>(std::begin(kTodaysPaints), std::end(kTodaysPaints)));
    EXPECT_EQ(loaded.table.wheel_sets,
              std::vector<WheelSetSpec>(std::begin(kTodaysWheels), std::end(kTodaysWheels)));
}

// Each case edits the shipped file once (the first match) and names the fault it must give.
TEST(CarTable, AFaultyFileNamesThePlaceAndFallsBackToTheReferenceCar) {
    // The error is only the start of the expected message; what follows it, such as a column
    // number, is left open.
    struct Case {
        const char* find;
        const char* replace;
        const char* error;
    };
    const Case cases[] = {
        {"\"cars\": [", "\"cars\": [}", "cars.json: line 3, column"},
        {"\"torque_scale\": 1.24", "\"torque_scale\": 9",
         "cars.json: cars[3].engine.torque_scale: must be a number from 0.2 to 4"},
        {"\"mass\": 1500,", "\"mass\": \"heavy\",",
         "cars.json: cars[0].mass: expected a number, found string"},
        {"\"name\": \"Patrol\",", "", "cars.json: cars[1].name: missing"},
        {"\"name\": \"Patrol\",", "\"name\": \"Patrol\\u0007\",",
         "cars.json: cars[1].name: must be printable ASCII"},
        {"\"ratios\": [3.5, 2.2", "\"ratios\": [2.2, 3.5",
         "cars.json: cars[0].gearbox.ratios[1]: must be lower than the gear before"},
        {"\"price\": 50000", "\"price\": 1.5",
         "cars.json: cars[0].price: must be a whole number from 0 to 10000000"},
        {"\"paint\": [0.95, 0.95, 0.97]", "\"paint\": [0.95, 2, 0.97]",
         "cars.json: cars[0].body.paint[1]: must be a number from 0 to 1"},
        {"\"paint\": [0.95, 0.95, 0.97]", "\"paint\": [0.95, 0.97]",
         "cars.json: cars[0].body.paint: expected [red, green, blue], each from 0 to 1"},
        {"\"length\": 4.6, \"cabin_length\": 2.2", "\"length\": 3.5, \"cabin_length\": 3.8",
         "cars.json: cars[0].body.cabin_length: must be shorter than the body"},
        {"\"spoiler\": false", "\"spoiler\": 0",
         "cars.json: cars[0].body.spoiler: expected true or false, found number"},
        {"\"cars\": [", "\"cars\": [], \"old\": [", "cars.json: cars: must hold 10 entries"},
        {"\"name\": \"STEEL\"", "\"name\": \"STEELIE\"",
         "cars.json: wheel_sets[0].name: must be 1 to 6 characters"},
        {"\"spokes\": 12", "\"spokes\": 100",
         "cars.json: wheel_sets[4].spokes: must be a whole number from 0 to 24"},
        {"\"paints\": [", "\"paints\": 7, \"x\": [",
         "cars.json: paints: expected an array, found number"},
        {"\"top_speed_kmh\": 160", "\"top_speed_kmh\": 1e400", "cars.json: line"},
    };
    const std::string shipped = shipped_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh copy for each case, so that one fault can't hide or add to the next.
        std::string text = shipped;
        const std::size_t at = text.find(c.find);
        // Fails with the search string when the shipped file has been reworded; replace() at npos
        // would throw instead.
        ASSERT_NE(at, std::string::npos) << c.find;
        // The replacement may differ in length from the match. An empty one deletes it, which is
        // how Patrol loses its name.
        text.replace(at, std::string_view(c.find).size(), c.replace);
        const CarTableResult r = car_table::read(text);
        ASSERT_FALSE(r.ok());
        // rfind with position 0 can match only at the start of the message, so this is a "starts
        // with" test.
        EXPECT_EQ(r.errors.front().rfind(c.error, 0), 0u) << r.errors.front();
        // One bad field costs the whole table, not just its own car: the nine good cars are
        // dropped too, and the single paint shows that the ten shipped ones went with them.
        EXPECT_EQ(r.table.cars, car_table::reference_table().cars);
        EXPECT_EQ(r.table.paints.size(), 1u);
    }
}

TEST(CarTable, EveryFaultOfAFileIsListedAndAnUnknownFieldOnlyWarns) {
    std::string text = shipped_text();
    // Each 12 in this test is the length of the text searched for, such as "mass": 1600 with its
    // quotes, colon and space; change both together. 1600 is Patrol's mass, at cars[1], and 2.62
    // is Phantom's grip, at cars[9].
    text.replace(text.find("\"mass\": 1600"), 12, "\"mass\": 99");
    text.replace(text.find("\"grip\": 2.62"), 12, "\"grip\": -1");
    ASSERT_EQ(
        car_table::read(text).errors,
        (std::vector<std::string>{"cars.json: cars[1].mass: must be a number from 500 to 5000 kg",
                                  "cars.json: cars[9].grip: must be a number from 0.5 to 5"}));

    text = shipped_text();
    // The comma belongs to the match and is put back by the replacement, so the extra field lands
    // between grip and whatever follows it.
    text.replace(text.find("\"grip\": 2.2,"), 12, "\"grip\": 2.2, \"gripp\": 3,");
    const CarTableResult typo = car_table::read(text);
    EXPECT_TRUE(typo.ok());
    EXPECT_EQ(typo.warnings,
              std::vector<std::string>{"cars.json: cars[0].gripp: unknown field, ignored"});
    EXPECT_EQ(typo.table.cars[0].name, "Interceptor");

    // load() starts its message with the path it was given, where read() on bare text says
    // cars.json.
    EXPECT_EQ(car_table::load("/no/such/cars.json").errors,
              std::vector<std::string>{"/no/such/cars.json: not found or not a file"});
}

// The game's start-up with a broken file: the faults are in the log, and the garage runs on the
// reference car until the file is mended.
TEST(CarTable, TheGameStartsOnTheReferenceCarWhenTheFileIsBroken) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "broken_cars";
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tables are loaded.
    std::ofstream(dir / "cars.json") << "{\"cars\": 3}";
    // A good worlds file next to the broken one keeps the log to faults of the cars. A copy left
    // by an earlier run is overwritten.
    fs::copy_file(default_assets_dir() + "/worlds.json", dir / "worlds.json",
                  fs::copy_options::overwrite_existing);
    Log log;
    load_content_tables(log, dir.string());
    EXPECT_EQ(car_table::car(7), PoliceCarSpec{});
    EXPECT_FALSE(log.contains("Worlds")); // the worlds' file is fine
    EXPECT_TRUE(log.has_line(LogLevel::Error, "Cars: " + (dir / "cars.json").string() +
                                                  ": cars: expected an array, found number"));
    EXPECT_TRUE(log.contains("every garage car is the reference car"));

    // The shared table outlives this test, so the real garage is put back for tests that run later
    // in the same process. It also shows that a second load replaces the fallback.
    load_content_tables(log, default_assets_dir());
    EXPECT_EQ(car_table::car(7), kTodaysCars[7]);
}

} // namespace
} // namespace siren
