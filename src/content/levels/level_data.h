#pragma once
// A ramp or bump level as data: one JSON file per level under assets/levels/, read by the level
// scene builder and followed by the autopilot. docs/level-format.md describes every field.
//
// Frame: +X right, +Y up, +Z forward, metres; angles in degrees, positive yaw turns right; Euler
// rotations [x, y, z] are applied Z, then X, then Y. Every box (track pieces and volumes) is
// placed by the centre of its bottom face: a box at position p with size [w, h, l] spans
// x in p.x ± w/2, y from p.y to p.y + h, z in p.z ± l/2 in its own (rotated) frame, and turns
// about p. A ramp is a wedge in that box, rising along its local +Z from height 0 at the near end
// to h at the far end.
//
// Level files are outside input (mods, hand edits): the loader never throws, checks every field
// (type, finite, bounded) and reports the first problem as "<file>: <field>: <what>", e.g.
// "assets/levels/ramp_03.json: pieces[4].size: expected 3 numbers". Unknown fields are not
// errors: they are listed in LevelData::warnings so that older builds read newer files.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/json/json_document.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

enum class LevelFamily { Ramp, Bump };
enum class PieceType { Road, Ramp, Platform, Plank, Wall };

/// "ramp" / "bump": the names used in level files.
std::string_view level_family_name(LevelFamily family);
/// "road", "ramp", "platform", "plank", "wall".
std::string_view piece_type_name(PieceType type);
/// The material a piece gets when its file names none: "asphalt" for roads, "ramp" for ramps,
/// "concrete" for platforms, "wood" for planks, "barrier" for walls.
std::string_view default_material(PieceType type);
/// True for the material names the renderer knows (see docs/level-format.md).
bool is_known_material(std::string_view name);

/// A box volume turned about the vertical axis only.
struct LevelBox {
    Vec3 position{0.0f}; ///< centre of the bottom face (m)
    Vec3 size{1.0f};     ///< width (x), height (y), length (z) in the box's own frame (m), > 0
    float yaw = 0.0f;    ///< degrees about +Y, positive turns +Z toward +X
};

struct TrackPiece {
    PieceType type = PieceType::Road;
    Vec3 position{0.0f};         ///< centre of the bottom face (m)
    Vec3 rotation{0.0f};         ///< Euler degrees [x, y, z], applied Z, X, then Y
    Vec3 size{1.0f};             ///< [w, h, l] (m); for a ramp h is the height of its high end
    std::string material;        ///< a known material name (the type's default when not given)
    std::optional<Color> colour; ///< tint from "RRGGBB"; none: the material's own colour
};

struct LevelSpawn {
    Vec3 position{0.0f}; ///< where the car's root is placed (m)
    float yaw = 0.0f;    ///< degrees; the car faces +Z turned by this
};

/// A place where a random obstacle appears when the level starts.
struct ObstacleMarker {
    Vec3 position{0.0f}; ///< on the track surface (m)
    float yaw = 0.0f;    ///< degrees
    bool big = false;    ///< drawn from the big obstacles instead of the normal ones
};

/// One point of the autopilot's line.
struct DrivingPoint {
    Vec3 position{0.0f};    ///< on the track surface (m)
    float speed_kmh = 0.0f; ///< speed to have when passing the point (km/h), 0 to 300
};

struct LevelData {
    std::string file_name; ///< as given to the loader; used in messages
    /// fnv1a64 of the file's bytes: a recorded run names the level file it was driven on.
    std::uint64_t content_hash = 0;
    int format = 1; ///< the file's format version
    LevelFamily family = LevelFamily::Ramp;
    int index = 0;          ///< 0-based level index within its family
    std::string name;       ///< shown to the player
    float par_time = 60.0f; ///< seconds; ramp levels earn stars against it
    std::string world_look; ///< "city", "desert", "snow"; empty: the current world's look
    LevelSpawn spawn;
    std::vector<TrackPiece> pieces;
    std::vector<LevelBox> checkpoints;  ///< in driving order
    std::vector<LevelBox> fail_volumes; ///< entering one fails the run
    std::optional<LevelBox> finish;     ///< entering it ends the level
    std::vector<LevelBox> end_zones;    ///< a wheel resting in one for 3 s ends the level
    std::vector<ObstacleMarker> obstacle_markers;
    std::vector<LevelBox> hurdles;          ///< damage the car on bump levels
    std::vector<DrivingPoint> driving_line; ///< at least 2 points, in driving order
    std::vector<std::string> warnings;      ///< unknown fields and other non-fatal findings

    /// Length of the driving line through its points (m).
    float driving_line_length() const;
    /// Stars for finishing in `seconds`: 3 at or under par, 2 up to 1.5 x par, else 1.
    int ramp_stars(float seconds) const;
};

/// An axis-aligned box in world space (m).
struct LevelBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};
/// The axis-aligned bounds of every piece (all 8 corners of each rotated box); zero bounds when
/// the level has no piece.
LevelBounds track_bounds(const LevelData& level);
/// The ground under a level: a solid slab whose top face lies 3 m below the lowest point of any
/// piece and which reaches 60 m beyond the track on every side. A car that leaves the track lands
/// on it, never falls out of sight.
LevelBox level_ground(const LevelData& level);
/// The fail volume lying on the ground, from 0.5 m below its top face to 1 m above it: a car
/// that leaves the track is caught as soon as it reaches the ground.
LevelBox ground_fail_volume(const LevelData& level);
/// World transform of a piece's own frame: local (0, 0, 0) is the bottom-face centre.
Mat4 piece_transform(const TrackPiece& piece);

/// What building a level costs: the scene objects the level builder makes for it (each piece,
/// volume and decoration: a road's centre dashes every 6 m, a hurdle's stripes every 0.6 m...)
/// and the largest horizontal side of the track's bounds.
struct LevelCost {
    std::size_t pieces = 0;
    std::size_t objects = 0;
    float extent = 0.0f; ///< m
};
/// The cost of building `level`, counted the way the level builder builds it.
LevelCost level_cost(const LevelData& level);

/// What the loader accepts. Defaults suit every shipped level with room to spare, and the
/// budgets (pieces, objects, extent) keep any accepted level's build within 10 times the cost
/// of the largest shipped level (65 pieces, 276 objects, about 600 m).
struct LevelLimits {
    std::size_t max_pieces = 600;   ///< budget: track pieces
    std::size_t max_objects = 2500; ///< budget: scene objects the build makes (level_cost)
    float max_extent = 5000.0f;     ///< budget: largest horizontal side of the track (m)
    std::size_t max_volumes = 500;  ///< per list: checkpoints, fail volumes, end zones...
    std::size_t max_driving_points = 5000;
    float max_size = 2000.0f;        ///< largest box side (m)
    float max_coordinate = 10000.0f; ///< largest |x|, |y|, |z| of any position (m)
    float max_angle = 360.0f;        ///< largest |angle| (degrees)
    float max_speed_kmh = 300.0f;
    float max_par_time = 3600.0f; ///< seconds
    int max_index = 999;
    std::size_t max_name_bytes = 64;
    int newest_format = 1; ///< files of a newer format are refused
    /// How far outside the pieces' bounds the spawn may be, horizontally (m).
    float spawn_margin = 5.0f;
    /// Smallest side of a track piece (m): thinner pieces are slivers the car cannot drive.
    float min_piece_size = 0.05f;
    /// Shortest way from the spawn to the finish or an end zone along the driving line (m): a
    /// level that ends where it starts pays for no drive. The line must reach the finish (or,
    /// without one, an end zone).
    float min_finish_distance = 20.0f;
    JsonLimits json; ///< 1 MiB, 64 levels deep by default
};

/// The outcome of reading a level: a level, or the first error found.
struct LevelParseResult {
    std::optional<LevelData> level;
    std::string error; ///< "<file>: <field>: <what>"; empty on success

    bool ok() const { return level.has_value(); }
};

/// Reads a level from JSON text. `file_name` only labels messages and LevelData::file_name.
[[nodiscard]] LevelParseResult parse_level(std::string_view text, std::string_view file_name,
                                           const LevelLimits& limits = {});
/// Reads the level file at `path` (at most limits.json.max_bytes). A missing, unreadable or
/// oversized file is an error naming the file.
[[nodiscard]] LevelParseResult load_level(const std::filesystem::path& path,
                                          const LevelLimits& limits = {});

} // namespace siren
