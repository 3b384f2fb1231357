#include "ads/ads_manager.h"
#include "content/levels/world_table.h"
#include "progress/saved_state.h"
#include "content/game_content.h"
#include "content/scene_kit.h"
#include "content/ui_kit.h"
#include "platform/render/mesh_builders.h"
#include "progress/career_manager.h"
#include "progress/load_controller.h"

namespace siren {

// The start-up scene: the title over a night street with flashing lights while the services
// that outlive every scene start.
void build_boot_scene(Engine& e, const GameSettings& settings, int levels_per_world) {
    RenderSettings look;
    look.sky_top = {0.03f, 0.04f, 0.10f, 1.0f};
    look.sky_horizon = {0.16f, 0.12f, 0.24f, 1.0f};
    look.fog_color = look.sky_horizon;
    look.fog_start = 20.0f;
    look.fog_end = 120.0f;
    look.ambient_intensity = 0.35f;
    look.sun_disc = false;
    kit::look(e, look);
    kit::sun(e, 35.0f, 150.0f, 0.45f);
    kit::camera(e, "Camera", {0.0f, 2.0f, -9.0f}, {0.0f, 0.8f, 0.0f}, 50.0f);
    kit::mesh_object(e, nullptr, "Street", make_plane({80.0f, 80.0f}), kit::material({0.12f, 0.12f, 0.14f, 1.0f}, 0.6f));
    kit::mesh_object(e, nullptr, "GlowRed", make_sphere(0.5f), kit::glow({1.0f, 0.1f, 0.12f, 1.0f}), {-2.5f, 0.6f, 4.0f});
    kit::mesh_object(e, nullptr, "GlowBlue", make_sphere(0.5f), kit::glow({0.15f, 0.35f, 1.0f, 1.0f}), {2.5f, 0.6f, 4.0f});

    GameObject& canvas = kit::canvas(e, "BootCanvas");
    kit::label(canvas, "Title", "SIREN STUNTS", 96.0f, {0.5f, 0.4f}, {1000, 120}).color = kit::palette::kWhite;
    kit::label(canvas, "Subtitle", "police stunt driving", 32.0f, {0.5f, 0.52f}, {800, 50}, {}, ui::TextAnchor::MiddleCenter, false)
        .color = {0.8f, 0.85f, 1.0f, 1.0f};

    e.create_object("LoadController").add<LoadController>();

    GameObject& ads_object = e.create_object("AdsManager");
    auto& ads = ads_object.add<AdsManager>();
    ads.appId = settings.ads.app_id;
    ads.HighEcpmAdId = settings.ads.interstitial_high;
    ads.MediumEcpmAdId = settings.ads.interstitial_medium;
    ads.LowEcpmAdId = settings.ads.interstitial_low;
    ads.adUnitIdBanner = settings.ads.banner;

    auto& career = e.create_object("CareerManager").add<CareerManager>();
    for (const WorldInfo& world : world_table::worlds()) {
        career.WorldsPrefsIds.emplace_back(world.id);
        career.WorldsLevelsNumber.push_back(levels_per_world);
        career.WorldsSceneName.emplace_back(scene_names::kRamps);
    }
}

} // namespace siren
