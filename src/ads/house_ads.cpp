/*
 * Fetches the game feed once, turns its entries into ad cards and gives the ad service those cards
 * plus a callback that fetches one picture on request. Load runs as a coroutine started by
 * on_start and fills m_pictures in the same order as the cards, so the index passed to the
 * callback finds the matching address. LoadPicture downloads that picture and hands it back under
 * the same index. The callback captures this object, which is why on_destroy replaces it with an
 * empty one.
 */
#include "ads/house_ads.h"

#include "ads/cross_promotion.h"
#include "platform/ads/ad_service.h"
#include "platform/net/http_client.h"
#include "platform/render/sprite.h"

namespace siren {

void HouseAds::on_start() {
    start_routine(Load());
}

void HouseAds::on_destroy() {
    if (AdService* service = engine().find_service<AdService>())
        service->set_house_ad_picture_loader({});
}

Routine HouseAds::Load() {
    if (!database) {
        engine().log().error("HouseAds: no database is set; ads show a plain card");
        co_return;
    }
    HttpClient* http = &engine().service<HttpClient>();
    const bool bundled = database->jsonRawURL.empty();
    HttpRequestOptions options;
    // File access is granted to the bundled feed only; a configured address is requested without
    // it.
    options.allow_file = bundled;
    HttpRequest request = http->get_text(
        bundled ? file_url(database->bundled_feed_path) : database->jsonRawURL, options);
    const HttpResult result = co_await request;
    if (result.is_network_error()) {
        engine().log().info("House ads: no feed (" + result.error + "); ads show a plain card");
        co_return;
    }
    std::string error;
    const std::vector<CrossPromotion_Game> games = CrossPromotion::ListGames(
        result.body, http->settings().max_text_bytes, database->gameID, error);
    // An error does not end the routine: the games that were returned still become cards.
    if (!error.empty()) engine().log().error("House ads feed: " + error);
    std::vector<HouseAd> ads;
    Engine* e = &engine();
    for (const CrossPromotion_Game& g : games) {
        HouseAd ad;
        ad.title = g.name.substr(0, 40);
        ad.price = g.price.substr(0, 12);
        if (const auto colour = CrossPromotion::HexColor_Parser(g.hexColor)) ad.accent = *colour;
        if (!g.play_store_ID.empty() && CrossPromotion::is_plain_package_id(g.play_store_ID)) {
            // The callback outlives this routine, so it holds its own copy of the id and the
            // engine pointer, not a reference into games.
            const std::string id = g.play_store_ID;
            ad.open_store = [e, id] { CrossPromotion::OpenStore(*e, id); };
        }
        ads.push_back(std::move(ad));
    }
    m_games = static_cast<int>(ads.size());
    engine().log().info("House ads: " + std::to_string(m_games) + " games");
    m_pictures.clear();
    for (const CrossPromotion_Game& g : games) {
        Picture picture;
        picture.address = CrossPromotion::PictureAddress(*database, bundled, g.image_url);
        // An address taken unchanged from the feed gets no file access, even when the feed itself
        // is bundled.
        picture.allow_file = bundled && picture.address != g.image_url;
        // A game without a picture still gets an entry, which keeps the indexes in step with the
        // cards.
        m_pictures.push_back(std::move(picture));
    }
    AdService& service = engine().service<AdService>();
    service.set_house_ads(std::move(ads));
    service.set_house_ad_picture_loader([this](std::size_t index) {
        if (index >= m_pictures.size() || m_pictures[index].loading ||
            m_pictures[index].address.empty())
            return;
        m_pictures[index].loading = true;
        start_routine(LoadPicture(index));
    });
}

Routine HouseAds::LoadPicture(std::size_t index) {
    HttpRequestOptions options;
    options.allow_file = m_pictures[index].allow_file;
    HttpRequest request =
        engine().service<HttpClient>().get_image(m_pictures[index].address, options);
    const HttpResult result = co_await request;
    // Cleared before the result is checked, so a failed picture can be asked for again.
    m_pictures[index].loading = false;
    if (result.is_network_error() || !result.texture) co_return;
    const auto& texture = result.texture;
    const TextureRect rect{0.0f, 0.0f, static_cast<float>(texture->width()),
                           static_cast<float>(texture->height())};
    auto sprite = Sprite::create(texture, rect, {0.0f, 0.0f});
    if (!sprite) co_return;
    const SpriteUv uv = sprite->uv();
    engine().service<AdService>().set_house_ad_picture(
        index,
        ui::UiSprite{sprite->texture(), uv.top_left, uv.bottom_right, {rect.width, rect.height}});
}

} // namespace siren
