/*
 * Simulates an ad network in-process and draws its full-screen ads. Callers hold the ads; the
 * service keeps weak references and moves pending loads on to their answers in on_end_of_frame.
 * Showing a loaded ad covers the game at once, while the card itself is built, refreshed and
 * destroyed by update_card at the end of the frame. The close button and the back key both go
 * through close_if_allowed to InterstitialAd::close, which uncovers the game and then runs the
 * caller's handler. House ads take turns, one per card, and pictures are dropped once no card
 * needs them.
 */
#include "platform/ads/ad_service.h"

#include "platform/audio/audio_mixer.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace siren {

AdService::AdService(Engine& engine, AdServiceSettings settings)
    : m_engine(&engine), m_settings(settings), m_random(settings.seed) {}

void AdService::initialize(const std::string& app_id) {
    m_app_id = app_id;
    ++m_initialized;
    m_engine->log().info("Ad service initialised for '" + app_id + "'");
}

// Unscaled time, because cover_game sets the time scale to 0: on scaled time a card's countdown
// would stand still and the card could never be closed.
double AdService::now() const {
    return m_engine->time().unscaled_time;
}

// Interstitials and banners draw from the same seeded sequence, one draw for each accepted load,
// so the order of the loads decides which of them fill.
bool AdService::draw_fill() {
    return m_random.value() < m_settings.fill_rate;
}

// The caller owns the ad. Once its last shared pointer goes, the weak entry here expires: a
// pending load is never answered, and a card on screen is taken down at the next end of frame.
std::shared_ptr<InterstitialAd> AdService::create_interstitial(const std::string& ad_unit_id) {
    auto ad = std::make_shared<InterstitialAd>(*this, ad_unit_id);
    // Forget ads nobody holds any more before adding one.
    m_interstitials.erase(std::remove_if(m_interstitials.begin(), m_interstitials.end(),
                                         [](const auto& w) { return w.expired(); }),
                          m_interstitials.end());
    m_interstitials.push_back(ad);
    return ad;
}

std::shared_ptr<BannerView> AdService::create_banner(const std::string& ad_unit_id, AdSize size,
                                                     AdPosition position) {
    auto banner = std::make_shared<BannerView>(*this, ad_unit_id, size, position);
    m_banners.erase(std::remove_if(m_banners.begin(), m_banners.end(),
                                   [](const auto& w) { return w.expired(); }),
                    m_banners.end());
    m_banners.push_back(banner);
    return banner;
}

InterstitialAd* AdService::showing() const {
    // The lock lasts only for the test, so the returned pointer keeps nothing alive. Callers here
    // use it at once and ask again later rather than store it.
    for (const auto& w : m_interstitials)
        if (auto ad = w.lock(); ad && ad->m_state == AdState::Showing) return ad.get();
    return nullptr;
}

int AdService::visible_banner_count() const {
    int n = 0;
    for (const auto& w : m_banners)
        if (auto b = w.lock(); b && b->is_visible()) ++n;
    return n;
}

namespace {

constexpr Color kCardBack{0.07f, 0.08f, 0.11f, 1.0f};
constexpr Color kCardText{0.96f, 0.97f, 1.0f, 1.0f};
constexpr Color kCardCaption{0.66f, 0.70f, 0.78f, 1.0f};
constexpr Color kStoreGreen{0.16f, 0.72f, 0.34f, 1.0f};
constexpr Color kDark{0.05f, 0.05f, 0.08f, 1.0f};

GameObject& card_child(Engine& e, GameObject& parent, const char* name, Vec2 anchor, Vec2 size,
                       Vec2 position) {
    GameObject& o = e.create_object(name, &parent.transform());
    o.add<ui::RectTransform>().set_fixed(anchor, size, position);
    return o;
}

ui::Text& card_text(GameObject& o, std::string value, float size, Color colour,
                    ui::TextAnchor align = ui::TextAnchor::MiddleCenter) {
    auto& t = o.add<ui::Text>();
    t.set_text(std::move(value));
    t.font_size = size;
    t.color = colour;
    t.alignment = align;
    t.font_style = ui::FontStyle::Bold;
    // Raycasts are off so that a label does not take the click meant for the button or backdrop
    // behind it.
    t.raycast_target = false;
    return t;
}

// A text over an image: on a child, one graphic to an object.
ui::Text& card_label(Engine& e, GameObject& o, std::string value, float size, Color colour) {
    GameObject& label = e.create_object("Label", &o.transform());
    label.add<ui::RectTransform>().set_stretch();
    return card_text(label, std::move(value), size, colour);
}

ui::Image& card_image(GameObject& o, Color colour, float corner) {
    auto& img = o.add<ui::Image>();
    img.color = colour;
    img.corner_radius = corner;
    return img;
}

} // namespace

// An ad shown at 20.0 s can close from 23.0 s as an interstitial and from 25.0 s as a rewarded ad.
// With nothing on screen the answer is false.
bool AdService::can_close() const {
    const InterstitialAd* ad = showing();
    if (!ad) return false;
    const double wait = ad->m_format == AdFormat::Rewarded
                            ? static_cast<double>(kRewardedSeconds)
                            : static_cast<double>(kInterstitialCloseSeconds);
    return now() - ad->m_shown_at >= wait;
}

void AdService::close_if_allowed() {
    if (!can_close()) return;
    if (InterstitialAd* ad = showing()) ad->close();
}

void AdService::update_card() {
    InterstitialAd* ad = showing();
    if (!ad) {
        // close() only changes state, so a closed card is removed here, at the end of the frame,
        // and not from within its own button's click.
        if (m_card) m_engine->destroy(*m_card);
        m_card.reset();
        return;
    }
    // Optional: without a UI system (ad tests) a shown ad has no card to draw.
    auto* ui = m_engine->find_service<ui::UiSystem>();
    if (!ui) return;
    if (!m_card) build_card(*ad);
    update_card_timer(*ad);
    // Arrows and Enter reach only the card while it is up.
    if (ui->events().navigation_scope.get() != m_card.get())
        ui->events().navigation_scope.reset(m_card.get());
}

void AdService::update_card_timer(const InterstitialAd& ad) {
    const bool closable = can_close();
    if (m_card_close && m_card_close->active_self() != closable) m_card_close->set_active(closable);
    if (!m_card_timer) return;
    auto* text = m_card_timer->get<ui::Text>();
    if (!text) return;
    // The timer's label sits in a pill that is hidden just for an interstitial that can close, so
    // the test below flips it only when its state is wrong; a rewarded card keeps it to say REWARD
    // EARNED.
    const bool rewarded = ad.m_format == AdFormat::Rewarded;
    // An interstitial's close button takes the place of its seconds.
    if (Transform* pill = m_card_timer->transform().parent())
        if (pill->game_object().active_self() == (closable && !rewarded))
            pill->game_object().set_active(!(closable && !rewarded));
    const double wait = rewarded ? static_cast<double>(kRewardedSeconds)
                                 : static_cast<double>(kInterstitialCloseSeconds);
    // Rounded up below, so the last second reads 1 and not 0: a rewarded ad shown at 10.0 has 2.6
    // s left at 12.4 and reads REWARD IN 3.
    const double left = wait - (now() - ad.m_shown_at);
    char line[48];
    if (closable)
        std::snprintf(line, sizeof line, "%s", rewarded ? "REWARD EARNED" : "");
    else
        std::snprintf(line, sizeof line, rewarded ? "REWARD IN %d" : "%d",
                      static_cast<int>(std::ceil(std::max(0.0, left))));
    if (text->text != line) text->set_text(line);
}

void AdService::set_house_ads(std::vector<HouseAd> ads) {
    m_house_ads = std::move(ads);
    // No index matches this value, so no picture of the new list counts as being on screen.
    // m_next_house_ad is kept: the turn carries on, taken modulo the new size.
    m_shown_house_ad = static_cast<std::size_t>(-1);
    want_next_house_ad_picture();
}

void AdService::set_house_ad_picture_loader(std::function<void(std::size_t)> load) {
    m_load_house_ad_picture = std::move(load);
    // Both setters ask, so the list and the loader can be given in either order.
    want_next_house_ad_picture();
}

void AdService::set_house_ad_picture(std::size_t index, ui::UiSprite picture) {
    if (index >= m_house_ads.size()) return;
    if (index != next_house_ad() && index != m_shown_house_ad) return; // no longer wanted
    m_house_ads[index].picture = std::move(picture);
}

// Drops every picture but the one on screen and asks for the next card's.
void AdService::want_next_house_ad_picture() {
    if (m_house_ads.empty()) return;
    // With three games, game 0 on screen and game 1 next, only the picture of game 2 is dropped.
    // With a single game, next and shown are the same and its picture stays.
    const std::size_t next = next_house_ad();
    for (std::size_t i = 0; i < m_house_ads.size(); ++i)
        if (i != next && i != m_shown_house_ad) m_house_ads[i].picture = {};
    // The loader may answer from inside this call: next is already one of the indexes
    // set_house_ad_picture accepts.
    if (m_load_house_ad_picture && m_house_ads[next].picture.empty()) m_load_house_ad_picture(next);
}

void AdService::build_card(const InterstitialAd& ad) {
    Engine& e = *m_engine;
    // The games take turns; without any, a plain card of the maker.
    HouseAd plain;
    plain.title = "MORE GAMES SOON";
    plain.price = "";
    // Three games show as 0, 1, 2, 0. The counter moves on here, so next_house_ad already names
    // the following game while this card is up.
    if (!m_house_ads.empty()) m_shown_house_ad = m_next_house_ad++ % m_house_ads.size();
    const HouseAd& house = m_house_ads.empty() ? plain : m_house_ads[m_shown_house_ad];
    const bool rewarded = ad.m_format == AdFormat::Rewarded;
    e.build([&] {
        GameObject& root = e.create_object("AdCard");
        e.dont_destroy_on_load(root);
        auto& canvas = root.add<ui::Canvas>();
        canvas.sort_order = 1000;
        canvas.scale_mode = ui::CanvasScaleMode::Expand; // the card fits whole at every shape
        root.add<ui::RectTransform>().set_stretch();
        // A backdrop that dims the game and takes every click meant for it.
        root.add<ui::Image>().color = {0.0f, 0.0f, 0.02f, 0.88f};

        // The card: a frame in the game's colour around the picture, its title and price
        // under it, and the store button.
        GameObject& frame = card_child(e, root, "Card", {0.5f, 0.5f}, {860, 600}, {0, 36});
        card_image(frame, house.accent, 24.0f).raycast_target = false;
        GameObject& inner = e.create_object("Inner", &frame.transform());
        inner.add<ui::RectTransform>().set_stretch(6, 6, 6, 6);
        card_image(inner, kCardBack, 20.0f).raycast_target = false;

        GameObject& picture = card_child(e, inner, "Picture", {0.5f, 0.0f}, {782, 440}, {0, 14});
        ui::Image& pic = card_image(picture, house.accent, 14.0f);
        pic.raycast_target = false;
        pic.preserve_aspect = true;
        if (!house.picture.empty()) {
            pic.sprite = house.picture;
            pic.color = {1.0f, 1.0f, 1.0f, 1.0f};
            pic.corner_radius = 0.0f;
        } else {
            card_text(card_child(e, picture, "Name", {0.5f, 0.5f}, {800, 120}, {0, 0}), house.title,
                      72.0f, kDark);
        }
        // Players are told what this is.
        GameObject& tag = card_child(e, picture, "AdTag", {0.0f, 0.0f}, {64, 34}, {12, 12});
        card_image(tag, {0.0f, 0.0f, 0.0f, 0.6f}, 8.0f).raycast_target = false;
        card_label(e, tag, "AD", 22.0f, kCardText);

        GameObject& title = card_child(e, inner, "Title", {0.0f, 1.0f}, {500, 56}, {28, -64});
        card_text(title, house.title, 40.0f, kCardText, ui::TextAnchor::MiddleLeft);
        GameObject& caption = card_child(e, inner, "Caption", {0.0f, 1.0f}, {500, 36}, {28, -24});
        card_text(caption,
                  house.price.empty() ? "A GAME FROM THE MAKERS OF SIREN STUNTS"
                                      : "FROM THE MAKERS OF SIREN STUNTS",
                  20.0f, kCardCaption, ui::TextAnchor::MiddleLeft);
        if (!house.price.empty()) {
            GameObject& price =
                card_child(e, picture, "Price", {1.0f, 1.0f}, {170, 60}, {-12, -12});
            card_image(price, house.accent, 12.0f).raycast_target = false;
            card_label(e, price, house.price, 32.0f, kDark);
        }
        if (house.open_store) {
            GameObject& store =
                card_child(e, inner, "GetItNow", {1.0f, 1.0f}, {280, 80}, {-24, -30});
            ui::Image& img = card_image(store, kStoreGreen, 16.0f);
            auto& button = store.add<ui::Button>();
            button.target_graphic = &img;
            // The button keeps its own copy, since set_house_ads can replace the list while the
            // card is still up.
            auto open = house.open_store;
            button.on_click.add_listener([open] { open(); });
            card_label(e, store, "GET IT NOW", 32.0f, kCardText);
        }

        // Top right of the screen: the time left, then the close button in its place.
        GameObject& timer =
            card_child(e, root, "Timer", {1.0f, 0.0f}, {rewarded ? 300.0f : 76.0f, 60}, {-30, 18});
        card_image(timer, {0.0f, 0.0f, 0.0f, 0.55f}, 32.0f).raycast_target = false;
        m_card_timer = &card_label(e, timer, "", 28.0f, kCardText).game_object();
        // A rewarded card keeps its 300 wide timer, so the button stands to the left of it; an
        // interstitial's takes the same -30 offset as the timer it replaces.
        GameObject& close = card_child(e, root, "Close", {1.0f, 0.0f}, {180, 60},
                                       {rewarded ? -340.0f : -30.0f, 18});
        ui::Image& img = card_image(close, {0.92f, 0.92f, 0.95f, 1.0f}, 32.0f);
        auto& button = close.add<ui::Button>();
        button.target_graphic = &img;
        button.on_click.add_listener([this] { close_if_allowed(); });
        card_label(e, close, "CLOSE", 28.0f, kDark);
        close.set_active(false);
        m_card_close = &close;
        m_card = &root;
    });
    // The card holds its picture; the one after it is loaded while it shows.
    want_next_house_ad_picture();
}

void AdService::cover_game() {
    // A second ad shown while the first still covers the game must not save again: it would record
    // the paused state, a time scale of 0, and closing would leave the game stopped.
    if (m_covering) return;
    m_covering = true;
    m_saved_time_scale = m_engine->time_scale();
    m_engine->set_time_scale(0.0f);
    // Optional: an engine without a mixer (ad tests) has no sound to pause.
    if (AudioMixer* mixer = m_engine->find_service<AudioMixer>()) {
        m_saved_sound_paused = mixer->paused();
        mixer->set_paused(true);
    }
    if (Input* input = m_engine->find_service<Input>()) input->set_back_captured(true);
}

void AdService::uncover_game() {
    // Also called for ads that closed at once and never covered the game; without this test it
    // would write back stale saved values.
    if (!m_covering) return;
    m_covering = false;
    m_engine->set_time_scale(m_saved_time_scale);
    if (AudioMixer* mixer = m_engine->find_service<AudioMixer>())
        mixer->set_paused(m_saved_sound_paused);
    if (Input* input = m_engine->find_service<Input>()) input->set_back_captured(false);
}

void AdService::on_end_of_frame() {
    // The back key under a card closes the card, once it may, and nothing else. Read here, at
    // the end of the frame: the service is installed before the input, which clears its edges
    // at the end of the frame too.
    if (m_covering)
        if (const Input* input = m_engine->find_service<Input>(); input && input->back_down_raw())
            close_if_allowed();
    if (m_covering) {
        if (!showing()) {
            uncover_game(); // the ad was dropped while on screen
        } else if (m_engine->time_scale() != 0.0f) {
            // The game resumed itself under the card (a resume button, a scene change): keep it
            // paused and give it that time scale when the card closes.
            m_saved_time_scale = m_engine->time_scale();
            m_engine->set_time_scale(0.0f);
        }
    }
    // Comes after the checks above, so that an ad closed or dropped this frame loses its card in
    // the same frame.
    update_card();
    const double t = now();
    for (const auto& w : m_interstitials) {
        auto ad = w.lock();
        // A load at 10.0 with a latency of 1.0 is answered at the end of the first frame at or
        // after 11.0. Ads in other states are left alone.
        if (!ad || ad->m_state != AdState::Loading || t < ad->m_answer_at) continue;
        ad->m_state = ad->m_fills ? AdState::Loaded : AdState::Failed;
    }
    for (const auto& w : m_banners) {
        auto b = w.lock();
        if (!b || b->m_state != AdState::Loading || t < b->m_answer_at) continue;
        b->m_state = b->m_fills ? AdState::Loaded : AdState::Failed;
    }
}

void InterstitialAd::load(const AdRequest&) {
    // Loading now would take the ad out of Showing: its card would go and its on_closed would not
    // run.
    if (m_state == AdState::Showing) return;
    m_state = AdState::Loading;
    m_answer_at = m_service->now() + static_cast<double>(m_service->m_settings.latency_seconds);
    m_fills = m_service->draw_fill();
}

void InterstitialAd::show(AdFormat format, std::function<void()> on_closed) {
    // Showing replaces Loaded, so a second call before another load does nothing, and the
    // on_closed passed to it is dropped without running.
    if (m_state != AdState::Loaded) return;
    m_state = AdState::Showing;
    m_format = format;
    m_on_closed = std::move(on_closed);
    m_shown_at = m_service->now();
    m_service->m_shown.push_back(m_unit);
    ++m_service->m_shown_count[format == AdFormat::Interstitial ? 0 : 1];
    m_service->m_engine->log().info(
        std::string(format == AdFormat::Rewarded ? "Rewarded ad shown: " : "Interstitial shown: ") +
        m_unit);
    // Such an ad never covers the game, and on_closed has run by the time show returns.
    if (m_service->m_settings.close_at_once) {
        close();
        return;
    }
    m_service->cover_game();
}

void InterstitialAd::close() {
    if (m_state != AdState::Showing) return;
    // Changed first, so that showing() no longer finds this ad; if another is on screen the game
    // stays covered.
    m_state = AdState::Closed;
    if (!m_service->showing()) m_service->uncover_game();
    // Moved out first: the handler may show the next ad or drop this one.
    if (std::function<void()> done = std::move(m_on_closed)) done();
}

void BannerView::load(const AdRequest&) {
    // Destruction is final: a destroyed banner cannot be loaded again.
    if (m_destroyed) return;
    m_state = AdState::Loading;
    m_answer_at = m_service->now() + static_cast<double>(m_service->m_settings.latency_seconds);
    m_fills = m_service->draw_fill();
}

} // namespace siren
