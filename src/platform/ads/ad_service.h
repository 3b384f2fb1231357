#pragma once
// The ad service: a local stand-in for an ad network. An interstitial finishes loading after a
// configurable real-time latency and fills with a configurable rate; showing one puts a
// full-screen card on screen until it is closed (headless, it closes at once). While the card
// covers the game the game is paused, as a phone pauses an app an ad covers: its time scale is
// 0 and its sound is paused; closing the card gives both back as they were. Banners load the
// same way and sit at their screen position until destroyed.

#include "platform/core/random.h"
#include "platform/scene/engine.h"

#include <cstdint>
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
    /// Shows a loaded ad; does nothing otherwise. An ad is shown at most once.
    void show();
    /// Closes the card of a showing ad.
    void close();

private:
    friend class AdService;
    AdService* m_service;
    std::string m_unit;
    AdState m_state = AdState::Idle;
    double m_answer_at = 0.0;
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

    AdServiceSettings& settings() { return m_settings; }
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

private:
    void update_card();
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
    Ref<GameObject> m_card;
    bool m_covering = false;
    float m_saved_time_scale = 1.0f;
    bool m_saved_sound_paused = false;
};

} // namespace siren
