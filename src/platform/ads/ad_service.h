#pragma once
// The ad service: a local stand-in for an ad network. An interstitial finishes loading after a
// configurable real-time latency and fills with a configurable rate; showing one puts a
// full-screen card on screen until it is closed (headless, it closes at once). There is no ad
// network behind it, so the card is a house ad: one of the maker's other games (its picture,
// title and price, and a button to its store page), never an ad unit id, which stays in the
// log. An interstitial's card can be closed after kInterstitialCloseSeconds; a rewarded one
// counts down kRewardedSeconds first. While the card covers the game the game is paused, as a
// phone pauses an app an ad covers: its time scale is 0 and its sound is paused; closing the
// card gives both back as they were. The back key belongs to the card while it is up: it
// closes the card once the card can be closed and reaches nothing behind it. Banners load the
// same way and sit at their screen position until destroyed.

#include "platform/core/color.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_sprite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace siren {

struct AdServiceSettings {
    float fill_rate = 1.0f;       ///< chance, 0 to 1, that a load fills
    float latency_seconds = 1.0f; ///< real seconds from a load request to its answer
    bool close_at_once = true;    ///< a shown ad closes immediately (headless runs and tests)
    std::uint64_t seed = 0xad5;   ///< seed of the fill draws
};

/// A plain ad request; the local service needs nothing in it.
struct AdRequest {};

enum class AdState { Idle, Loading, Loaded, Failed, Showing, Closed };

/// What a shown ad is for: an interstitial between two screens, or a rewarded ad that pays
/// the player once it has run its course.
enum class AdFormat : unsigned char { Interstitial, Rewarded };

/// One of the maker's other games, as the card shows it.
struct HouseAd {
    std::string title;
    std::string price;
    Color accent{0.11f, 0.95f, 1.0f, 1.0f};
    ui::UiSprite picture; ///< empty: a plain card in the accent colour
    /// Opens the game's store page; empty: the card has no store button.
    std::function<void()> open_store;
};

class AdService;

class InterstitialAd {
public:
    InterstitialAd(AdService& service, std::string ad_unit_id)
        : m_service(&service), m_unit(std::move(ad_unit_id)) {}
    const std::string& ad_unit_id() const { return m_unit; }
    /// Starts loading; the answer comes after the service's latency. Loading again restarts.
    void load(const AdRequest& request);
    /// True once loaded and until shown.
    bool is_loaded() const { return m_state == AdState::Loaded; }
    AdState state() const { return m_state; }
    /// Shows a loaded ad; does nothing otherwise. An ad is shown at most once. `on_closed` runs
    /// once when its card closes (at once where cards close at once), after the game is given
    /// back its time and sound: a rewarded ad pays there, after its countdown.
    void show(AdFormat format = AdFormat::Interstitial, std::function<void()> on_closed = {});
    AdFormat format() const { return m_format; }
    /// Closes the card of a showing ad.
    void close();

private:
    friend class AdService;
    AdService* m_service;
    std::string m_unit;
    AdState m_state = AdState::Idle;
    AdFormat m_format = AdFormat::Interstitial;
    std::function<void()> m_on_closed;
    double m_answer_at = 0.0;
    double m_shown_at = 0.0;
    bool m_fills = false;
};

enum class AdPosition { Top, Bottom };

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize banner() { return {320, 50}; }
};

class BannerView {
public:
    BannerView(AdService& service, std::string ad_unit_id, AdSize size, AdPosition position)
        : m_service(&service), m_unit(std::move(ad_unit_id)), m_size(size), m_position(position) {}
    const std::string& ad_unit_id() const { return m_unit; }
    AdSize size() const { return m_size; }
    AdPosition position() const { return m_position; }
    void load(const AdRequest& request);
    /// Shown once loaded, until destroyed.
    bool is_visible() const { return m_state == AdState::Loaded && !m_destroyed; }
    bool is_destroyed() const { return m_destroyed; }
    AdState state() const { return m_state; }
    void destroy() { m_destroyed = true; }

private:
    friend class AdService;
    AdService* m_service;
    std::string m_unit;
    AdSize m_size;
    AdPosition m_position;
    AdState m_state = AdState::Idle;
    double m_answer_at = 0.0;
    bool m_fills = false;
    bool m_destroyed = false;
};

/// One per engine (an engine system): advances loads on real time at the end of every frame.
class AdService final : public EngineSystem {
public:
    AdService(Engine& engine, AdServiceSettings settings = {});

    /// Real seconds before an interstitial's card can be closed.
    static constexpr float kInterstitialCloseSeconds = 3.0f;
    /// Real seconds a rewarded card counts down before the reward is earned and it can close.
    static constexpr float kRewardedSeconds = 5.0f;

    AdServiceSettings& settings() { return m_settings; }
    /// The games the cards show, taken in turn; empty: a plain card of the game's own maker.
    void set_house_ads(std::vector<HouseAd> ads);
    const std::vector<HouseAd>& house_ads() const { return m_house_ads; }
    /// Loads the picture of house ad `index` (a call of set_house_ad_picture when it arrives).
    /// The service asks for one picture at a time, the next card's, and holds at most that one
    /// and the one on screen: a feed of many games costs two pictures' memory, not all of them.
    void set_house_ad_picture_loader(std::function<void(std::size_t index)> load);
    /// A picture for house ad `index`; kept only while that card is the next or on screen.
    void set_house_ad_picture(std::size_t index, ui::UiSprite picture);
    /// The house ad the next card shows (an index into house_ads()).
    std::size_t next_house_ad() const {
        return m_house_ads.empty() ? 0 : m_next_house_ad % m_house_ads.size();
    }
    /// Initialises the service for an application id; every call is counted.
    void initialize(const std::string& app_id);
    int initialize_count() const { return m_initialized; }
    /// The player's consent to personalised ads, handed to the network with every request
    /// from now on (the local service records it). Not set: the network's default (false).
    void set_personalized_ads(bool allowed) {
        m_personalized = allowed;
        m_personalized_set = true;
    }
    bool personalized_ads() const { return m_personalized; }
    bool personalized_ads_set() const { return m_personalized_set; }
    const std::string& app_id() const { return m_app_id; }

    std::shared_ptr<InterstitialAd> create_interstitial(const std::string& ad_unit_id);
    std::shared_ptr<BannerView> create_banner(const std::string& ad_unit_id, AdSize size,
                                              AdPosition position);

    /// The ad whose card is on screen, if any.
    InterstitialAd* showing() const;
    /// Every shown ad's unit id, in order.
    const std::vector<std::string>& shown_units() const { return m_shown; }
    /// Banners that are loaded and not destroyed.
    int visible_banner_count() const;

    void on_end_of_frame() override;

    /// True while a shown ad covers the game (its time scale held at 0, its sound paused).
    bool covering() const { return m_covering; }

    /// The full-screen card of the ad on screen (an object named "AdCard" with a "Close"
    /// button), or nullptr. Shown only where there is a UI and ads do not close at once.
    GameObject* card() const { return m_card.get(); }
    /// True once the ad on screen may be closed (its close button shows).
    bool can_close() const;
    /// Closes the ad on screen when it may be closed; what the back key does under a card.
    void close_if_allowed();
    /// Cards shown so far, of each format (also counted where cards close at once).
    int shown_count(AdFormat format) const {
        return m_shown_count[format == AdFormat::Interstitial ? 0 : 1];
    }

private:
    void update_card();
    void build_card(const InterstitialAd& ad);
    void update_card_timer(const InterstitialAd& ad);
    void cover_game();
    void uncover_game();

    friend class InterstitialAd;
    friend class BannerView;
    double now() const;
    bool draw_fill();

    Engine* m_engine;
    AdServiceSettings m_settings;
    Random m_random;
    std::string m_app_id;
    int m_initialized = 0;
    bool m_personalized = false;
    bool m_personalized_set = false;
    std::vector<std::weak_ptr<InterstitialAd>> m_interstitials;
    std::vector<std::weak_ptr<BannerView>> m_banners;
    std::vector<std::string> m_shown;
    std::vector<HouseAd> m_house_ads;
    std::size_t m_next_house_ad = 0;
    /// The house ad on screen (or last shown); none before the first card.
    std::size_t m_shown_house_ad = static_cast<std::size_t>(-1);
    std::function<void(std::size_t)> m_load_house_ad_picture;
    void want_next_house_ad_picture();
    int m_shown_count[2] = {0, 0};
    Ref<GameObject> m_card;
    Ref<GameObject> m_card_close;
    Ref<GameObject> m_card_timer;
    bool m_covering = false;
    float m_saved_time_scale = 1.0f;
    bool m_saved_sound_paused = false;
};

} // namespace siren
