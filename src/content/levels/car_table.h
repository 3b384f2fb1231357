#pragma once
// The garage's cars as data: assets/cars.json holds every car (name, body, mass, engine,
// gearbox, grip, top speed, price), the paints the garage offers and the wheel sets. The game
// reads it once at start-up (register_game_content); the car templates, the garage's carousel,
// its buy panel and its paint and rim panels read the table in use.
//
// A file that cannot be read or holds a fault is logged with the place of every fault and
// leaves the game on the reference table: every garage slot the reference car, one white paint,
// the steel wheels. Stored progress keeps its per-car keys, so the player's cars come back as
// they were once the file is mended.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "progress/saved_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace siren {

/// One garage car. The defaults are the reference car (the first car of the garage).
struct PoliceCarSpec {
    std::string name = "Interceptor"; ///< shown in the garage, 1..20 characters
    Vec3 body{1.8f, 0.62f, 4.6f};     ///< metres: width, height, length of the lower body
    float cabin_length = 2.2f;        ///< metres
    float mass = 1500.0f;             ///< kg
    float torque_scale = 1.0f;        ///< times the reference engine's torque curve
    float top_speed_kmh = 160.0f;
    float grip = 2.2f; ///< tyre friction slip
    Color paint{0.95f, 0.95f, 0.97f, 1.0f};
    Color stripe{0.08f, 0.22f, 0.62f, 1.0f};
    float cabin_height = 0.5f; ///< metres
    bool spoiler = false;      ///< a rear wing
    /// Forward gear ratios, first to top; the reference gearbox.
    std::vector<float> gear_ratios{3.5f, 2.2f, 1.5f, 1.1f, 0.85f};
    float final_drive = 3.42f;
    int price = 50000; ///< money the garage asks for the car

    friend bool operator==(const PoliceCarSpec&, const PoliceCarSpec&) = default;
};

/// A wheel set's look: rim colour, spokes (0: a plain disc) and how deep the rim sits.
struct WheelSetSpec {
    std::string name = "STEEL"; ///< on the garage's rim button, 1..6 characters
    Color rim{0.75f, 0.76f, 0.80f, 1.0f};
    int spokes = 0;
    float rim_share = 0.62f; ///< rim radius over tyre radius

    friend bool operator==(const WheelSetSpec&, const WheelSetSpec&) = default;
};

struct CarTable {
    std::vector<PoliceCarSpec> cars;      ///< exactly saved_state::kCarCount, garage order
    std::vector<Color> paints;            ///< the garage's paint swatches, 1..10
    std::vector<WheelSetSpec> wheel_sets; ///< 1..5; set 0 is every car's first wheels
};

struct CarTableResult {
    CarTable table;                    ///< the reference table unless ok()
    std::vector<std::string> errors;   ///< "cars.json: cars[3].mass: must be a number ..."
    std::vector<std::string> warnings; ///< unknown fields and the like; the table still loads
    bool ok() const { return errors.empty(); }
};

namespace car_table {

inline constexpr int kCarCount = saved_state::kCarCount;
inline constexpr std::size_t kMaxPaints = 10;   ///< the paint panel's two rows of five
inline constexpr std::size_t kMaxWheelSets = 5; ///< the rim panel's one row
inline constexpr std::size_t kMaxGears = 8;

/// The table a broken file leaves the game on (see the banner).
CarTable reference_table();
/// Reads the text of a cars.json; `file` names it in the messages.
CarTableResult read(std::string_view text, std::string_view file = "cars.json");
/// Reads the file at `path` (a missing or unreadable file is an error like any other).
CarTableResult load(const std::string& path);

/// The table in use: the reference table until use() installs another.
const CarTable& current();
/// Installs `table` (one read without errors); a table without cars is ignored.
void use(CarTable table);
/// Car `index` of the table in use (0-based, clamped into range).
const PoliceCarSpec& car(int index);

} // namespace car_table

} // namespace siren
