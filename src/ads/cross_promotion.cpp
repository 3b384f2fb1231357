/*
 * Fetches a feed of games, picks one that is not this game and fills the popup with its picture,
 * price and colour. One routine loads the feed and hands the drawn game to a second, which
 * downloads the picture and then touches the widgets. The two share m_feed_is_bundled, set before
 * the feed request, which decides whether a picture may come from a local file. The drawn record
 * stays in crossPromotion_JSON, where the store button later finds the package id. The static
 * functions work without an instance, on the feed text, colours and ids they are given.
 */
#include "ads/cross_promotion.h"

#include "platform/core/assert.h"
#include "platform/json/json_document.h"
#include "platform/net/http_client.h"
#include "platform/render/sprite.h"
#include "platform/system/system_services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <filesystem>

namespace siren {

// The database is not asserted here; LoadCrossPromotion handles its absence at run time. The
// widget references are tested again where they are used.
void CrossPromotion::check_wiring() const {
    SIREN_ASSERT(Image_Background, "CrossPromotion: Image_Background is not set");
    SIREN_ASSERT(Text_Corner, "CrossPromotion: Text_Corner is not set");
    SIREN_ASSERT(Image_Tag, "CrossPromotion: Image_Tag is not set");
    SIREN_ASSERT(Image_Frame, "CrossPromotion: Image_Frame is not set");
    SIREN_ASSERT(Panel_CrossPromotion, "CrossPromotion: Panel_CrossPromotion is not set");
}

namespace {

// A feed is a few small entries; anything much bigger or deeper is not a feed.
JsonLimits feed_limits(std::size_t max_bytes) {
    // The byte limit comes from the caller, because GetGame takes it from the HTTP settings while
    // ListGames receives it as an argument.
    JsonLimits limits;
    limits.max_bytes = max_bytes;
    limits.max_depth = 16;
    limits.max_string_bytes = 4096;
    limits.max_members = 1024;
    return limits;
}

// Gives -1 for anything that is not a hex digit, so callers test for >= 0.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two characters: two hex digits, or one hex digit with a space before or after it.
std::optional<int> hex_pair(char a, char b) {
    const int da = hex_digit(a);
    const int db = hex_digit(b);
    // "1F" gives 1 * 16 + 15 = 31, while "A " and " A" both give 10. Two spaces, or any other
    // character, give no value.
    if (da >= 0 && db >= 0) return da * 16 + db;
    if (a == ' ' && db >= 0) return db;
    if (da >= 0 && b == ' ') return da;
    return std::nullopt;
}

// With no slash or colon allowed, a name cannot hold a directory or a URL scheme; refusing a
// leading dot also rules out "..".
bool plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// One game of the feed as it stands there (its texts are checked where they are used).
CrossPromotion_Game read_game(const JsonNode& entry) {
    CrossPromotion_Game g;
    g.name = entry.member("name").text();
    g.image_url = entry.member("image").text();
    g.play_store_ID = entry.member("playStoreID").text();
    g.app_store_ID = entry.member("appStoreID").text();
    g.hexColor = entry.member("hexColor").text();
    g.price = entry.member("price").text();
    g.id = entry.member("id").text();
    return g;
}

} // namespace

void CrossPromotion::on_start() {
    start_routine(LoadCrossPromotion());
}

Routine CrossPromotion::LoadCrossPromotion() {
    Log& log = engine().log();
    log.info("Initilize Cross Promotion...");
    // Loading ends as finished on each path that yields no game, so code watching the flag is not
    // left waiting.
    if (!crossPromotion_Database) {
        log.error("CrossPromotion: no crossPromotion_Database is set");
        CrossPromotion_Finished = true;
        co_return;
    }
    HttpClient* http = &engine().service<HttpClient>();
    std::string url = crossPromotion_Database->jsonRawURL;
    HttpRequestOptions options;
    // Set before the first suspension, as ShowCrossPromotion relies on it when it resolves the
    // picture. Local files are allowed for the bundled feed alone.
    m_feed_is_bundled = url.empty();
    if (m_feed_is_bundled) {
        url = file_url(crossPromotion_Database->bundled_feed_path);
        options.allow_file = true;
    }
    HttpRequest request = http->get_text(url, options);
    const HttpResult result = co_await request;
    if (result.is_network_error()) {
        log.info("ERROR: " + result.error);
        CrossPromotion_Finished = true;
        co_return;
    }
    // An HTTP error status is no network failure: its body is read as the feed.
    if (const CrossPromotion_Game* game = GetGame(result.body)) {
        // CrossPromotion_Finished stays false on this path: the popup now has a game to show, and
        // CloseCrossPromotion sets the flag later.
        ProcessGame(*game);
        co_return;
    }
    CrossPromotion_Finished = true;
}

// Draws by key and repeats when it hits this game's own id. The result points at the member
// crossPromotion_JSON, so the next call overwrites what it refers to.
const CrossPromotion_Game* CrossPromotion::GetGame(std::string_view jsonString) {
    Log& log = engine().log();
    const std::size_t max_bytes = [&] {
        return engine().service<HttpClient>().settings().max_text_bytes;
    }();
    const JsonDocument doc = JsonDocument::parse(jsonString, feed_limits(max_bytes));
    if (!doc.ok()) {
        log.error("Cross promotion feed: " + doc.error());
        return nullptr;
    }
    const JsonNode root = doc.root();
    const int members = static_cast<int>(std::min<std::size_t>(root.size(), 1u << 20));
    // Without a database the draw still works, with an even chance for the featured game and 0 as
    // the own id.
    const int percentage = crossPromotion_Database ? crossPromotion_Database->percentage : 50;
    const std::string own_id =
        std::to_string(crossPromotion_Database ? crossPromotion_Database->gameID : 0);
    Random& random = engine().random();
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        std::string key = "newGame";
        // At 50 percent a roll of 49 keeps "newGame" and a roll of 50 moves on to a numbered game.
        // With five members, newGame and game0 to game3, the upper argument is max(0, 3) + 1 = 4,
        // the count of numbered games.
        if (random.range(0, 100) >= percentage)
            key = "game" + std::to_string(random.range(0, std::max(0, members - 2) + 1));
        const JsonNode entry = root.member(key);
        // A missing key ends the search at once; only hitting the own id leads to another draw.
        if (entry.is_missing()) break;
        crossPromotion_JSON = read_game(entry);
        if (crossPromotion_JSON.id != own_id) return &crossPromotion_JSON;
    }
    log.warning("Game is null!");
    return nullptr;
}

void CrossPromotion::ProcessGame(const CrossPromotion_Game& game) {
    start_routine(ShowCrossPromotion(game.image_url, game.price, game.hexColor));
}

// With the feed at "ads/feed.json", the picture "a.png" becomes the file URL of "ads/a.png". The
// result differs from the input only in that case, which ShowCrossPromotion uses to recognise a
// local picture.
std::string CrossPromotion::PictureAddress(const CrossPromotion_Database& database,
                                           bool feed_is_bundled, const std::string& image) {
    // The bundled feed names its pictures by file name, beside the feed; a feed from the
    // network may only point at the network.
    if (feed_is_bundled && plain_file_name(image))
        return file_url(
            (std::filesystem::path(database.bundled_feed_path).parent_path() / image).string());
    return image;
}

std::string CrossPromotion::picture_address(const std::string& image) const {
    if (!crossPromotion_Database) return image;
    return PictureAddress(*crossPromotion_Database, m_feed_is_bundled, image);
}

// Reads the feed in key order without random draws or changes to any instance. error is written
// only when parsing fails, so the caller should clear it beforehand if it reuses the string.
std::vector<CrossPromotion_Game> CrossPromotion::ListGames(std::string_view jsonString,
                                                           std::size_t max_bytes, int own_id,
                                                           std::string& error) {
    std::vector<CrossPromotion_Game> games;
    const JsonDocument doc = JsonDocument::parse(jsonString, feed_limits(max_bytes));
    if (!doc.ok()) {
        error = doc.error();
        return games;
    }
    const JsonNode root = doc.root();
    const std::string own = std::to_string(own_id);
    // Index -1 stands for "newGame", which may be absent. The first gap among the numbered keys
    // ends the list: with game0, game1 and game3, the last is not reached. Both bounds are needed,
    // as own entries use up an index without adding a game.
    for (int i = -1; i < kMaxListedGames && static_cast<int>(games.size()) < kMaxListedGames; ++i) {
        const JsonNode entry =
            root.member(i < 0 ? std::string("newGame") : "game" + std::to_string(i));
        if (entry.is_missing()) {
            if (i < 0) continue;
            break;
        }
        CrossPromotion_Game g = read_game(entry);
        if (g.id != own) games.push_back(std::move(g));
    }
    return games;
}

// The strings are taken by value so that the routine owns them across the download; references
// could outlive the record they came from, which each draw overwrites.
Routine CrossPromotion::ShowCrossPromotion(std::string url, std::string price_tag,
                                           std::string hexColor) {
    Log& log = engine().log();
    HttpClient* http = &engine().service<HttpClient>();
    const std::string address = picture_address(url);
    HttpRequestOptions options;
    // File access needs both a bundled feed and an address that was rewritten to a local file. A
    // full address in the bundled feed passes through unchanged and gets no file access.
    options.allow_file = m_feed_is_bundled && address != url;
    HttpRequest request = http->get_image(address, options);
    const HttpResult result = co_await request;
    // A failed download is logged and the routine goes on, so the price and colours still appear
    // over the old background. A missing widget ends it instead.
    if (result.is_network_error()) {
        log.info(result.error);
    } else if (!Image_Background) {
        log.error("CrossPromotion: Image_Background is not set");
        co_return;
    } else {
        const auto& texture = result.texture;
        // The rectangle covers the whole texture; its pixel size travels on with the UV corners
        // into the UI sprite.
        const TextureRect rect{0.0f, 0.0f, static_cast<float>(texture->width()),
                               static_cast<float>(texture->height())};
        if (auto sprite = Sprite::create(texture, rect, {0.0f, 0.0f})) {
            const SpriteUv uv = sprite->uv();
            Image_Background->sprite = ui::UiSprite{
                sprite->texture(), uv.top_left, uv.bottom_right, {rect.width, rect.height}};
        }
    }
    if (!Text_Corner) {
        log.error("CrossPromotion: Text_Corner is not set");
        co_return;
    }
    // Set before the colour is parsed, so an unreadable colour costs only the tint and not the
    // price.
    Text_Corner->text = price_tag;
    const std::optional<Color> colour = HexColor_Parser(hexColor);
    if (!colour) co_return;
    // Both are tested before either is coloured, so the tag and the frame never end up with
    // different tints.
    if (!Image_Tag || !Image_Frame) {
        log.error("CrossPromotion: Image_Tag or Image_Frame is not set");
        co_return;
    }
    Image_Tag->color = *colour;
    Image_Frame->color = *colour;
}

// "FF8000" gives 255, 128 and 0, so about 1.0, 0.502 and 0.0. A leading '#' fails, because the
// first pair would then be "#F".
std::optional<Color> CrossPromotion::HexColor_Parser(std::string_view hex) {
    if (hex.size() < 6) return std::nullopt;
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> v = hex_pair(hex[static_cast<std::size_t>(i) * 2],
                                              hex[static_cast<std::size_t>(i) * 2 + 1]);
        if (!v) return std::nullopt;
        c[i] = *v;
    }
    return Color{static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                 static_cast<float>(c[2]) / 255.0f, 1.0f};
}

// Unlike plain_file_name this refuses '-' and accepts an empty string, for which the loop has
// nothing to reject.
bool CrossPromotion::is_plain_package_id(std::string_view id) {
    if (id.size() > kMaxPackageIdLength) return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_'))
            return false;
    return true;
}

bool CrossPromotion::OpenStore(Engine& engine, const std::string& id) {
    if (!is_plain_package_id(id)) {
        // The refused id goes to the log, so it is cut to 80 bytes and everything outside
        // printable ASCII becomes '?'. This keeps line breaks and control characters from the feed
        // out of the log.
        std::string shown = id.substr(0, 80);
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7f)
                ch = '?';
        engine.log().error("Cross promotion: not opening the store for the package id '" + shown +
                           "': only letters, digits, dots and underscores are allowed");
        return false;
    }
    // The id is appended without escaping, which relies on the check above having ruled out
    // characters such as '&' and '?'.
    engine.service<SystemServices>().open_url(kStoreLink + id);
    return true;
}

void CrossPromotion::OpenPlatformStore() {
    // Uses the record of the latest draw, so the button belongs to the game on show as long as
    // nothing draws again.
    OpenStore(engine(), crossPromotion_JSON.play_store_ID);
}

void CrossPromotion::CloseCrossPromotion() {
    // Set before the panel is tested, so the promotion counts as finished even when there is no
    // panel to hide.
    CrossPromotion_Finished = true;
    if (!Panel_CrossPromotion) {
        engine().log().error("CrossPromotion: Panel_CrossPromotion is not set");
        return;
    }
    Panel_CrossPromotion->set_active(false);
}

} // namespace siren
