#pragma once
// The vocabulary of the saved state: every key the game stores, the composers of the keys that
// carry a number, the gameplay type as it is stored, and the names of the game's scenes. Nothing
// else in the game spells a stored key or a scene name.

#include <string>
#include <string_view>

namespace siren {

/// The two level families, as stored under saved_state::kGameplayType.
enum class GameplayType { Ramps = 0, Bumps = 1 };

namespace saved_state {

/// How many garage cars have stored state (colour, suspension, purchase).
inline constexpr int kCarCount = 10;

/// Reads a stored gameplay type: 0 is ramps, any other value bumps.
constexpr GameplayType gameplay_type(int stored) {
    return stored != 0 ? GameplayType::Bumps : GameplayType::Ramps;
}
/// The value a gameplay type is stored as.
constexpr int stored(GameplayType type) {
    return static_cast<int>(type);
}

// --- keys -------------------------------------------------------------------------------
inline constexpr std::string_view kGameplayType = "GameplayType";
inline constexpr std::string_view kMoney = "money";
inline constexpr std::string_view kCarSelectedIndex = "car_selected_index";
inline constexpr std::string_view kPlayerName = "MultiplayerPlayerName";
inline constexpr std::string_view kFirstRun = "FirstRun";
inline constexpr std::string_view kSessionNumber = "session_number";
inline constexpr std::string_view kQualitySettings = "QualitySettings";
inline constexpr std::string_view kGdpr = "GDPR";
inline constexpr std::string_view kFreeRoam = "FREEROAM";
/// The race camera's view (0 chase, 1 far chase, 2 hood, 3 bumper), as last chosen.
inline constexpr std::string_view kCameraView = "camera_view";
/// The car the garage shows first; spelled so in every stored game.
inline constexpr std::string_view kFirstShownCar = "slected_car_id";
inline constexpr std::string_view kMusicVolume = "musicVolume";
/// The effects volume in dB, remembered like the music volume.
inline constexpr std::string_view kSfxVolume = "sfxVolume";
/// 1: ads may be personalised; 0: not. Missing: not yet chosen (the service's default).
inline constexpr std::string_view kPersonalizedAds = "personalized_ads";
inline constexpr std::string_view kShowFacebook = "show_facebook";
inline constexpr std::string_view kShowRating = "show_rating";
inline constexpr std::string_view kCityMap = "city_map";
inline constexpr std::string_view kMountainMap = "mountain_map";
inline constexpr std::string_view kSelectedModeIndex = "SelectedModeIndex";
inline constexpr std::string_view kSelectedPlayerCarIndex = "SelectedPlayerCarIndex";

/// The best score-run streak of a scene is stored under the scene's own name.
inline std::string best_score(std::string_view scene_name) {
    return std::string(scene_name);
}

/// "current_selected_level<type>": the level picked last in a family. The key carries the
/// gameplay type as it is stored (a stored 2 plays bumps but keeps its own key).
inline std::string current_selected_level(int stored_type) {
    return "current_selected_level" + std::to_string(stored_type);
}
inline std::string current_selected_level(GameplayType type) {
    return current_selected_level(stored(type));
}
/// "locked_wheels_<set>": 1 when the wheel set is owned.
inline std::string locked_wheels(int wheel_set) {
    return "locked_wheels_" + std::to_string(wheel_set);
}
/// "is_car_bought_<car>": 1 when the garage car is owned.
inline std::string is_car_bought(int car) {
    return "is_car_bought_" + std::to_string(car);
}
/// "is_car_bought_with_rewarded<car>": ads counted toward unlocking a car (no underscore).
inline std::string is_car_bought_with_rewarded(int car) {
    return "is_car_bought_with_rewarded" + std::to_string(car);
}
/// "car_wheels_<car>": the car's wheel set, an index into the shared list.
inline std::string car_wheels(int car) {
    return "car_wheels_" + std::to_string(car);
}
/// "front_camber_<car>" and "rear_camber_<car>": camber in degrees.
inline std::string front_camber(int car) {
    return "front_camber_" + std::to_string(car);
}
inline std::string rear_camber(int car) {
    return "rear_camber_" + std::to_string(car);
}
/// "gift_<id>": 1 once the gift was claimed.
inline std::string gift(int id) {
    return "gift_" + std::to_string(id);
}
/// "car_color_<car>": the car's paint, as a colour record.
inline std::string car_color(int car) {
    return "car_color_" + std::to_string(car);
}
/// "front_suspension_<car>" and "rear_suspension_<car>": suspension heights.
inline std::string front_suspension(int car) {
    return "front_suspension_" + std::to_string(car);
}
inline std::string rear_suspension(int car) {
    return "rear_suspension_" + std::to_string(car);
}
/// "<world>_best_time_<type>_<level>": the best finish time in seconds (float) of a level of a
/// world (by its stored id) and gameplay type; missing or 0 before a first finish.
inline std::string best_time(std::string_view world_id, int stored_type, int level) {
    return std::string(world_id) + "_best_time_" + std::to_string(stored_type) + "_" +
           std::to_string(level);
}

/// "<world>_level_stars_<level>": the best stars of a level of a world (by its stored id).
inline std::string level_stars(std::string_view world_id, int level) {
    return std::string(world_id) + "_level_stars_" + std::to_string(level);
}
/// "<type>_level_locked_<level>": a level's lock state in a family, with the gameplay type as it
/// is stored.
inline std::string level_locked(int stored_type, int level) {
    return std::to_string(stored_type) + "_level_locked_" + std::to_string(level);
}
inline std::string level_locked(GameplayType type, int level) {
    return level_locked(stored(type), level);
}
/// The lock key of a level in career world `world` (0-based, as in the world table) whose
/// stored id is `world_id`: the first world keeps the key without a world that stored games
/// hold ("<type>_level_locked_<level>"); every later world has its own levels and puts its id
/// before it ("<world>_<type>_level_locked_<level>").
inline std::string level_locked(int world, std::string_view world_id, int stored_type, int level) {
    if (world <= 0) return level_locked(stored_type, level);
    return std::string(world_id) + "_" + level_locked(stored_type, level);
}

} // namespace saved_state

/// The names the game's scenes are registered and loaded under.
namespace scene_names {
inline constexpr const char* kBoot = "Boot";
inline constexpr const char* kMenu = "DemoGlobalMap";
inline constexpr const char* kGarage = "Garage";
inline constexpr const char* kLoadScreen = "LoadScreen";
inline constexpr const char* kRamps = "RampsScene";
inline constexpr const char* kWinter = "WinterScene";
inline constexpr const char* kDesert = "DesertScene";
inline constexpr const char* kMountain = "MountainScene";
inline constexpr const char* kCity = "CityScene";
/// The city map's scene name; also the key of its best score.
inline constexpr const char* kCityMapSceneName = kCity;
inline constexpr const char* kHighwaySunny = "HighwaySunny";
inline constexpr const char* kHighwayNight = "HighwayNight";
inline constexpr const char* kHighwayRainy = "HighwayRainy";
} // namespace scene_names

} // namespace siren
