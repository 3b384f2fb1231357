#pragma once
// The game's settings file ("settings.ini" in the config folder): ad identifiers and the ad
// simulation, the promotion feed address, gift links and key bindings. Every value has a
// default; the file only overrides, and command-line flags override the file. Every entry is a
// row of the settings table (settings_table.h), which parses, clamps and documents it.
//
//   # comment
//   [ads]
//   fill_rate = 0.9
//   [bindings]
//   throttle = W, Up
//   [crosspromotion]
//   jsonRawURL = "https://example.com/feed.json#top"   ; a '#' inside quotes stays
//   [controls]
//   touch_buttons = always     # auto (default): only after a touch
//
// The file is outside input: it is read with size limits, unknown or malformed lines are
// reported with their line number and skipped, a number out of its range is brought to the
// nearest end of it (and reported), and nothing in it can crash the game.

#include "platform/net/net_settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

struct AdSettings {
    std::string app_id = "siren-stunts-app";
    std::string interstitial_high = "siren-interstitial-high";
    std::string interstitial_medium = "siren-interstitial-medium";
    std::string interstitial_low = "siren-interstitial-low";
    std::string banner = "siren-banner-top";
    float fill_rate = 1.0f;       ///< 0 to 1
    float latency_seconds = 1.0f; ///< real seconds, 0 to 600
    /// No interstitial in the first this many seconds of play (0 to 3600).
    float interstitial_first_seconds = 120.0f;
    /// At least this many seconds of play between two interstitials (0 to 3600).
    float interstitial_gap_seconds = 120.0f;
    /// No interstitial before the first finished level of a run.
    bool interstitial_after_first_finish = true;
};

/// The [crosspromotion] section: the feed and the limits of every download.
struct CrossPromotionSettings {
    /// Feed address (http or https); empty: the feed bundled with the game.
    std::string jsonRawURL;
    int percentage = 50; ///< 0 to 100
    int gameID = 7;      ///< this game's id in the feed
    NetSettings net;
};

/// The [controls] section. Steering rates left out keep the driver's tuned defaults.
struct ControlSettings {
    bool always_show_touch = false;       ///< touch_buttons = always | auto
    std::optional<float> steer_ramp_up;   ///< 1/s, 0.5 to 50
    std::optional<float> steer_ramp_back; ///< 1/s, 0.5 to 50
};

/// The [race] section.
struct RaceSettings {
    bool ghost = true; ///< the ghost car drives the level's best run beside the player
};

struct GameSettings {
    AdSettings ads{};
    ControlSettings controls{};
    RaceSettings race{};
    CrossPromotionSettings cross_promotion{};
    std::string gift_website = "https://sirenstunts.example/";
    std::string gift_social = "https://social.example/sirenstunts";
    std::string gift_video = "https://video.example/sirenstunts";
    std::string gift_rating = "market://details?id=com.sirenstunts.game";
    /// The [bindings] section as text, handed to the input module as it stands.
    std::string bindings{};

    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr std::size_t kMaxLineBytes = 1024;
    /// Problems listed per file; one more line counts the rest.
    static constexpr std::size_t kMaxProblems = 20;
};

/// Parses settings text over `settings` (values not in the text stay). A leading UTF-8
/// byte-order mark is skipped. Problems are appended to `problems` as "line N: ..." texts, at
/// most kMaxProblems of them and then one line "K more problems not shown".
void parse_game_settings(std::string_view text, GameSettings& settings,
                         std::vector<std::string>& problems);

/// Reads `path` when it exists (a missing file is no problem). Oversized files and anything but
/// a regular file (a FIFO is refused at once, never waited on) are refused, keeping the defaults.
GameSettings load_game_settings(const std::string& path, std::vector<std::string>& problems);

} // namespace siren
