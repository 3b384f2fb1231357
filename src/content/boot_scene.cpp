/*
 * Builds the start-up screen, then creates one object each for the load controller, FbInit, the
 * ads, the checkpoints and the career. Values flow one way, from the settings and the level counts
 * into public fields of the new components. The promotion cards are added only when the engine has
 * a PromoRun service. The career lists follow the world table, so that table must be in use before
 * the scene is built.
 */
#include "ads/ads_manager.h"
#include "ads/house_ads.h"
#include "content/game_content.h"
#include "content/levels/world_table.h"
#include "content/promo_popup.h"
#include "content/screens/start_up_screen_builder.h"
#include "menu/fb_init.h"
#include "progress/career_manager.h"
#include "progress/load_controller.h"
#include "progress/saved_state.h"
#include "race/check_point_manager.h"

namespace siren {

// The start-up scene: the start-up screen while the services that outlive every scene start.
void build_boot_scene(Engine& e, const GameSettings& settings,
                      const std::vector<int>& levels_per_world) {
    build_start_up_screen(e);

    e.create_object("LoadController").add<LoadController>();
    e.create_object("FbInit").add<FbInit>();

    GameObject& ads_object = e.create_object("AdsManager");
    auto& ads = ads_object.add<AdsManager>();
    ads.appId = settings.ads.app_id;
    ads.HighEcpmAdId = settings.ads.interstitial_high;
    ads.MediumEcpmAdId = settings.ads.interstitial_medium;
    ads.LowEcpmAdId = settings.ads.interstitial_low;
    ads.adUnitIdBanner = settings.ads.banner;
    ads.interstitial_first_seconds = settings.ads.interstitial_first_seconds;
    ads.interstitial_gap_seconds = settings.ads.interstitial_gap_seconds;
    ads.interstitial_after_first_finish = settings.ads.interstitial_after_first_finish;
    // The cards the ads show: the games of the promotion feed.
    if (const PromoRun* run = e.find_service<PromoRun>()) {
        // Without a PromoRun service the ads object gets no HouseAds component.
        auto database = std::make_shared<CrossPromotion_Database>();
        database->jsonRawURL = run->settings.jsonRawURL;
        database->gameID = run->settings.gameID;
        database->bundled_feed_path = run->bundled_feed_path;
        ads_object.add<HouseAds>().database = database;
    }

    e.create_object("CheckPointManager").add<CheckPointManager>();

    auto& career = e.create_object("CareerManager").add<CareerManager>();
    // Each pass adds one entry to all three career lists, so one position means the same world in
    // each of them.
    for (const WorldInfo& world : world_table::worlds()) {
        career.WorldsPrefsIds.emplace_back(world.id);
        // The shipped count: a level that does not exist is never offered.
        const auto w = static_cast<std::size_t>(world.world);
        // With counts {12, 8}, world 1 gets 8 and world 2 gets 0. A negative world number becomes
        // huge in the cast and also ends as 0.
        career.WorldsLevelsNumber.push_back(w < levels_per_world.size() ? levels_per_world[w] : 0);
        career.WorldsSceneName.emplace_back(scene_names::kRamps);
    }
}

} // namespace siren
