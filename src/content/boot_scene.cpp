/*
 * Fills the start-up scene: first the screen, then one object for each long-lived service. The ad
 * ids are copied from the settings, and the career manager's world lists are filled from the world
 * table, so a world added to the table reaches the career without a change here.
 */
#include "ads/ads_manager.h"
#include "content/game_content.h"
#include "content/levels/world_table.h"
#include "content/screens/start_up_screen.h"
#include "menu/fb_init.h"
#include "progress/career_manager.h"
#include "progress/load_controller.h"
#include "progress/saved_state.h"
#include "race/check_point_manager.h"

namespace siren {

// The start-up scene: the start-up screen while the services that outlive every scene start.
void build_boot_scene(Engine& e, const GameSettings& settings, int levels_per_world) {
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

    e.create_object("CheckPointManager").add<CheckPointManager>();

    auto& career = e.create_object("CareerManager").add<CareerManager>();
    // The three lists run in parallel: entry i of each belongs to world i of the table. Push to
    // all of them together, or the entries shift against each other.
    for (const WorldInfo& world : world_table::worlds()) {
        career.WorldsPrefsIds.emplace_back(world.id);
        career.WorldsLevelsNumber.push_back(levels_per_world);
        career.WorldsSceneName.emplace_back(scene_names::kRamps);
    }
}

} // namespace siren
