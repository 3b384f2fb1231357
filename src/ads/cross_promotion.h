#pragma once
// The cross-promotion popup's behaviour. At start it downloads the feed of games, draws one at
// random (the featured "newGame" by the database's percentage, otherwise one of "game0",
// "game1"...; never this game itself), downloads its picture and fills the popup: the picture as
// background, the price in the corner, the tag and the frame tinted in the game's colour. The
// store button opens the game's store page; the close button hides the popup.
//
// The popup's visibility is the scene's business: this behaviour only ever hides it. Both
// downloads are routines of this behaviour: destroying its object cancels them, and nothing is
// applied afterwards.

#include "ads/cross_promotion_database.h"
#include "ads/cross_promotion_game.h"
#include "platform/core/color.h"
#include "platform/scene/engine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

namespace ui {
class Image;
class Text;
} // namespace ui

class CrossPromotion final : public Behaviour {
public:
    std::shared_ptr<const CrossPromotion_Database> crossPromotion_Database;
    Ref<GameObject> Panel_CrossPromotion;
    Ref<ui::Image> Image_Background;
    Ref<ui::Text> Text_Corner;
    Ref<ui::Image> Image_Tag;
    Ref<ui::Image> Image_Frame;
    /// The one game record, filled in place by every draw.
    CrossPromotion_Game crossPromotion_JSON;
    /// Set when the popup is closed or loading ends without a game; never reset.
    bool CrossPromotion_Finished = false;

    /// Draws at most this many times before giving up on a feed whose reachable entries all
    /// carry this game's id.
    static constexpr int kMaxDraws = 32;
    /// Store links are built for package ids of at most this many characters.
    static constexpr std::size_t kMaxPackageIdLength = 255;
    static constexpr const char* kStoreLink = "market://details?id=";

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_start() override;

    /// Downloads the feed, draws a game and starts showing it (a routine, run once at start).
    Routine LoadCrossPromotion();
    /// Draws a game from the feed text into crossPromotion_JSON and returns it, or nullptr when
    /// the drawn key has no entry, the text is not a feed, or kMaxDraws draws all hit this game.
    const CrossPromotion_Game* GetGame(std::string_view jsonString);
    /// Starts ShowCrossPromotion for the game's picture, price and colour.
    void ProcessGame(const CrossPromotion_Game& game);
    /// Downloads the picture into the background (left as it is when the download fails), then
    /// sets the price text and tints the tag and the frame.
    Routine ShowCrossPromotion(std::string url, std::string price_tag, std::string hexColor);
    /// "RRGGBB" (either case; a space before or after a digit of a pair is accepted) to an
    /// opaque colour; characters after the sixth are ignored. Empty for anything else.
    static std::optional<Color> HexColor_Parser(std::string_view hex);
    /// Opens the store page of the drawn game through the system's link handler; a package id
    /// that is not a plain name (letters, digits, dots, underscores) is logged and not opened.
    void OpenPlatformStore();
    /// Marks the promotion finished and hides the popup.
    void CloseCrossPromotion();

    /// True for "", "com.example.game_2" and the like: letters, digits, '.' and '_' only.
    static bool is_plain_package_id(std::string_view id);
    /// Opens the store page of `package_id` through the system's link handler; an id that is
    /// not a plain name is logged and not opened. False when nothing was opened.
    static bool OpenStore(Engine& engine, const std::string& package_id);
    /// Every game of a feed other than `own_id`: "newGame" first, then "game0", "game1"... up
    /// to kMaxListedGames. Empty, with `error` set, for text that is not a feed.
    static constexpr int kMaxListedGames = 16;
    static std::vector<CrossPromotion_Game>
    ListGames(std::string_view jsonString, std::size_t max_bytes, int own_id, std::string& error);
    /// The address to fetch for a picture a feed names (a plain file name beside the bundled
    /// feed, else the address as it stands), or empty when it may not be fetched.
    static std::string PictureAddress(const CrossPromotion_Database& database, bool feed_is_bundled,
                                      const std::string& image);

private:
    bool m_feed_is_bundled = false;
    /// The address to fetch for a picture named by the feed; empty when it may not be fetched.
    std::string picture_address(const std::string& image) const;
};

} // namespace siren
