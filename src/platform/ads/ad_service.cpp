/*
 * Plays the part of an ad network inside the process. A load fixes its answer time and its outcome
 * at once, and on_end_of_frame publishes that outcome as Loaded or Failed when the time comes.
 * Showing an interstitial covers the game; closing it, or dropping its last owner, uncovers it.
 * The service holds ads weakly, so callers own them, while each ad keeps a plain pointer to the
 * service, which must still exist whenever the ad is loaded, shown or closed.
 */
#include "platform/ads/ad_service.h"

#include "platform/audio/audio_mixer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

#include <algorithm>

namespace siren {

AdService::AdService(Engine& engine, AdServiceSettings settings)
    : m_engine(&engine), m_settings(settings), m_random(settings.seed) {}

void AdService::initialize(const std::string& app_id) {
    m_app_id = app_id;
    ++m_initialized;
    m_engine->log().info("Ad service initialised for '" + app_id + "'");
}

// Unscaled time, because covering the game sets the time scale to 0 and loads must go on under the
// card.
double AdService::now() const {
    return m_engine->time().unscaled_time;
}

bool AdService::draw_fill() {
    // At a fill rate of 0.25 a draw of 0.2 fills and a draw of 0.25 does not.
    return m_random.value() < m_settings.fill_rate;
}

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

// An ad whose owner let it go no longer locks, so it stops counting as shown. The returned pointer
// does not keep the ad alive: use it at once and do not store it.
InterstitialAd* AdService::showing() const {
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

// Brings the card in line with showing(): removes it when no ad is on screen, builds it when one
// is, and leaves an existing card alone.
void AdService::update_card() {
    InterstitialAd* ad = showing();
    if (!ad) {
        if (m_card) m_engine->destroy(*m_card);
        m_card.reset();
        return;
    }
    // Optional: without a UI system (ad tests) a shown ad has no card to draw.
    if (m_card || !m_engine->find_service<ui::UiSystem>()) return;
    Engine& e = *m_engine;
    e.build([&] {
        GameObject& root = e.create_object("AdCard");
        // The ad can stay on screen across a scene change, so its card has to as well.
        e.dont_destroy_on_load(root);
        root.add<ui::Canvas>().sort_order = 1000;
        root.add<ui::RectTransform>().set_stretch();
        root.add<ui::Image>().color = {0.02f, 0.02f, 0.03f, 0.96f};
        auto text = [&](const char* name, std::string value, float size, Vec2 pos) {
            GameObject& o = e.create_object(name, &root.transform());
            o.add<ui::RectTransform>().set_fixed({0.5f, 0.5f}, {900, 80}, pos);
            auto& t = o.add<ui::Text>();
            t.set_text(value);
            t.font_size = size;
            t.alignment = ui::TextAnchor::MiddleCenter;
            t.font_style = ui::FontStyle::Bold;
        };
        text("Heading", "ADVERTISEMENT", 64.0f, {0, -80});
        text("Unit", ad->ad_unit_id(), 28.0f, {0, 0});
        GameObject& close = e.create_object("Close", &root.transform());
        close.add<ui::RectTransform>().set_fixed({1.0f, 0.0f}, {180, 70}, {-30, 30});
        auto& img = close.add<ui::Image>();
        img.color = {0.9f, 0.9f, 0.92f, 1.0f};
        img.corner_radius = 12.0f;
        auto& button = close.add<ui::Button>();
        button.target_graphic = &img;
        // Looks the ad up at the click instead of capturing it, since its owner may have dropped
        // it by then.
        button.on_click.add_listener([this] {
            if (InterstitialAd* a = showing()) a->close();
        });
        GameObject& label = e.create_object("Label", &close.transform());
        label.add<ui::RectTransform>().set_stretch();
        auto& t = label.add<ui::Text>();
        t.set_text("CLOSE");
        t.font_size = 30.0f;
        t.color = {0.05f, 0.05f, 0.08f, 1.0f};
        t.alignment = ui::TextAnchor::MiddleCenter;
        t.font_style = ui::FontStyle::Bold;
        m_card = &root;
    });
}

void AdService::cover_game() {
    // Covering twice would save the held time scale of 0 as the game's own, and the game would
    // stay frozen after the ad.
    if (m_covering) return;
    m_covering = true;
    m_saved_time_scale = m_engine->time_scale();
    m_engine->set_time_scale(0.0f);
    // Optional: an engine without a mixer (ad tests) has no sound to pause.
    if (AudioMixer* mixer = m_engine->find_service<AudioMixer>()) {
        m_saved_sound_paused = mixer->paused();
        mixer->set_paused(true);
    }
}

// Gives back what cover_game saved. A game running at 0.5 returns to 0.5, and sound that was
// already paused before the ad stays paused.
void AdService::uncover_game() {
    if (!m_covering) return;
    m_covering = false;
    m_engine->set_time_scale(m_saved_time_scale);
    if (AudioMixer* mixer = m_engine->find_service<AudioMixer>())
        mixer->set_paused(m_saved_sound_paused);
}

void AdService::on_end_of_frame() {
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
    // Comes after the cover check, so a dropped ad gives the game back and loses its card in the
    // same pass.
    update_card();
    const double t = now();
    for (const auto& w : m_interstitials) {
        auto ad = w.lock();
        // With a latency of 1 second, a load at 10.0 is answered by the first frame at 11.0 or
        // later.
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
    // Leaving Showing here would make close() do nothing for an ad still on screen.
    if (m_state == AdState::Showing) return;
    m_state = AdState::Loading;
    m_answer_at = m_service->now() + static_cast<double>(m_service->m_settings.latency_seconds);
    // Drawn now rather than at the answer, so a later change of fill rate does not touch a load
    // under way. Loading again draws afresh.
    m_fills = m_service->draw_fill();
}

void InterstitialAd::show() {
    // Each successful load allows one show: the ad ends up Closed and needs another load.
    if (m_state != AdState::Loaded) return;
    m_state = AdState::Showing;
    m_service->m_shown.push_back(m_unit);
    m_service->m_engine->log().info("Interstitial shown: " + m_unit);
    // Closing at once skips cover_game, so time scale and sound stay untouched; the unit is
    // already recorded as shown.
    if (m_service->m_settings.close_at_once) {
        close();
        return;
    }
    m_service->cover_game();
}

void InterstitialAd::close() {
    if (m_state != AdState::Showing) return;
    // The state changes first, so showing() below can find only another ad. While one is still on
    // screen the game stays covered.
    m_state = AdState::Closed;
    if (!m_service->showing()) m_service->uncover_game();
}

void BannerView::load(const AdRequest&) {
    // Destruction is final. For a live banner, loading again hides it until the new answer, as
    // only a Loaded banner is visible.
    if (m_destroyed) return;
    m_state = AdState::Loading;
    m_answer_at = m_service->now() + static_cast<double>(m_service->m_settings.latency_seconds);
    m_fills = m_service->draw_fill();
}

} // namespace siren
