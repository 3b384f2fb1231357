#include "content/content_behaviours.h"
#include "content/game_sounds.h"
#include "content/game_content.h"
#include "content/police_car.h"
#include "content/save_notice.h"
#include "content/scene_kit.h"
#include "content/ui_kit.h"
#include "menu/level_cell.h"
#include "menu/level_selection.h"
#include "platform/car/car_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_builders.h"
#include "platform/ui/grid_layout.h"
#include "progress/career_manager.h"
#include "progress/ui_controller.h"
#include "race/spawn_level.h"

namespace siren {

using kit::palette::kBlue;
using kit::palette::kGreen;
using kit::palette::kGrey;
using kit::palette::kPanel;
using kit::palette::kPanelLight;

namespace {

void build_garage_backdrop(Engine& e) {
    RenderSettings look;
    look.sky_top = {0.10f, 0.11f, 0.14f, 1.0f};
    look.sky_horizon = {0.20f, 0.21f, 0.25f, 1.0f};
    look.fog_color = {0.16f, 0.17f, 0.20f, 1.0f};
    look.fog_start = 30.0f;
    look.fog_end = 90.0f;
    look.ambient_intensity = 0.6f;
    look.sun_disc = false;
    look.shadow_distance = 30.0f;
    kit::look(e, look);
    kit::sun(e, 62.0f, -30.0f, 1.0f);

    GameObject& floor = kit::mesh_object(e, nullptr, "Floor", make_box({40.0f, 0.2f, 40.0f}),
                                         kit::material({0.30f, 0.31f, 0.34f, 1.0f}, 0.5f), {0.0f, -0.1f, 0.0f});
    floor.add<BoxCollider>().set_size({40.0f, 0.2f, 40.0f});
    kit::mesh_object(e, nullptr, "Stage", make_cylinder(3.4f, 0.12f, 48, Axis::Y),
                     kit::material({0.16f, 0.17f, 0.20f, 1.0f}, 0.7f), {0.0f, 0.06f, 0.0f});
    kit::mesh_object(e, nullptr, "StageRing", make_cylinder(3.5f, 0.05f, 48, Axis::Y),
                     kit::glow({0.1f, 0.35f, 0.95f, 1.0f}), {0.0f, 0.02f, 0.0f});
    auto wall = kit::material({0.22f, 0.23f, 0.27f, 1.0f});
    kit::mesh_object(e, nullptr, "BackWall", make_box({40.0f, 9.0f, 0.4f}), wall, {0.0f, 4.5f, 12.0f});
    kit::mesh_object(e, nullptr, "LeftWall", make_box({0.4f, 9.0f, 30.0f}), wall, {-14.0f, 4.5f, 0.0f});
    kit::mesh_object(e, nullptr, "RightWall", make_box({0.4f, 9.0f, 30.0f}), wall, {14.0f, 4.5f, 0.0f});
    for (int i = -2; i <= 2; ++i)
        kit::mesh_object(e, nullptr, "CeilingLight", make_box({0.4f, 0.1f, 6.0f}), kit::glow({1.0f, 0.98f, 0.92f, 1.0f}),
                         {static_cast<float>(i) * 3.5f, 8.0f, 2.0f});
    kit::mesh_object(e, nullptr, "Stripe", make_box({40.0f, 0.6f, 0.05f}), kit::glow({0.1f, 0.35f, 0.95f, 1.0f}),
                     {0.0f, 1.4f, 11.78f});

    // Car 0 on the stage: the real car, resting on its suspension.
    if (const Template t = e.load_template(SpawnLevel::car_template_path(0)); t.valid())
        if (GameObject* car = e.instantiate(t, Vec3{0.0f, 0.7f, 0.0f}, angle_axis(-150.0f, kUp)))
            if (auto* c = car->get<CarController>()) {
                c->set_registers_as_player(false);
                c->set_controllable(false);
            }

    GameObject& pivot = e.create_object("CameraPivot");
    pivot.add<Turntable>().degrees_per_second = 6.0f;
    GameObject& cam = kit::camera(e, "Camera", {4.6f, 2.2f, -6.2f}, {0.0f, 0.7f, 0.0f}, 50.0f);
    cam.transform().set_parent(&pivot.transform(), true);
}

ui::Button& small_button(GameObject& parent, std::string name, std::string_view text, Vec2 anchor,
                         Vec2 size, Vec2 pos, Color color, std::function<void()> click) {
    return kit::button(parent, std::move(name), text, anchor, size, pos, color, std::move(click), 24.0f);
}

} // namespace

void register_cell_template(Engine& engine) {
    engine.register_template(LevelSelection::kCellTemplate, [](GameObject& root) {
        Engine& e = root.engine();
        root.add<ui::RectTransform>().size_delta = {220.0f, 170.0f};
        // The root takes the pointer; its children draw the highlight behind the card.
        root.add<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
        auto& button = root.add<ui::Button>();
        auto& cell = root.add<LevelCell>();

        GameObject& selected = kit::stretch(root, "Selected", -6, -6, -6, -6);
        auto& frame = selected.add<ui::Image>();
        frame.color = kit::palette::kGold;
        frame.corner_radius = 20.0f;
        frame.raycast_target = false;
        selected.set_active(false);
        cell.selected = &selected;
        GameObject& card = kit::stretch(root, "Card");
        auto& bg = card.add<ui::Image>();
        bg.color = kPanelLight;
        bg.corner_radius = 16.0f;
        bg.raycast_target = false;
        button.target_graphic = &bg;

        cell.text = &kit::label(root, "Text", "LEVEL 1", 34.0f, {0.5f, 0.32f}, {200, 50});
        ui::Image& star_back = kit::panel(root, "StarBack", {0.5f, 0.72f}, {150, 22}, {}, {0.05f, 0.06f, 0.1f, 1.0f}, 11.0f);
        star_back.raycast_target = false;
        GameObject& stars = kit::stretch(star_back.game_object(), "Stars", 3, 3, 3, 3);
        auto& star_fill = stars.add<ui::Image>();
        star_fill.color = kit::palette::kGold;
        star_fill.type = ui::ImageType::Filled;
        star_fill.fill_amount = 0.0f;
        star_fill.raycast_target = false;
        cell.stars = &star_fill;
        GameObject& filler = kit::stretch(star_back.game_object(), "StarFiller", 3, 3, 3, 3);
        auto& filler_img = filler.add<ui::Image>();
        filler_img.color = {1.0f, 0.92f, 0.45f, 0.55f};
        filler_img.type = ui::ImageType::Filled;
        filler_img.fill_amount = 0.0f;
        filler_img.raycast_target = false;
        cell.StarFiller = &filler_img;

        GameObject& locked = kit::stretch(root, "Locked");
        auto& shade = locked.add<ui::Image>();
        shade.color = {0.02f, 0.02f, 0.04f, 0.72f};
        shade.corner_radius = 16.0f;
        shade.raycast_target = false;
        kit::label(locked, "LockText", "LOCKED", 24.0f, {0.5f, 0.72f}, {200, 40}).color = {0.85f, 0.85f, 0.9f, 1.0f};
        locked.set_active(false);
        cell.locked = &locked;
        (void)e;
    });
}

void build_menu_scene(Engine& e) {
    build_garage_backdrop(e);

    GameSounds::add_music(e.create_object("Music"));
    GameObject& canvas = kit::canvas(e, "MenuCanvas");
    auto& controller = e.create_object("UIController").add<UIController>();

    // Top bar: the title and the balance.
    kit::label(canvas, "Title", "SIREN STUNTS", 40.0f, {0.0f, 0.0f}, {460, 60}, {30, 20}, ui::TextAnchor::MiddleLeft);
    ui::Image& money_panel = kit::panel(canvas, "MoneyPanel", {1.0f, 0.0f}, {260, 56}, {-24, 20}, kPanel, 28.0f);
    kit::panel(money_panel.game_object(), "Coin", {0.0f, 0.5f}, {38, 38}, {10, 0}, kit::palette::kGold, 19.0f).raycast_target = false;
    controller.m_MoneyText = &kit::label(money_panel.game_object(), "MoneyText", "0", 32.0f, {1.0f, 0.5f}, {190, 50}, {-18, 0},
                                         ui::TextAnchor::MiddleRight);

    // The garage screen: the car's name and the way to the levels.
    GameObject& garage = kit::stretch(canvas, "GarageScreen");
    controller.m_GarageScene = &garage;
    kit::label(garage, "CarName", police_car_spec(0).name, 44.0f, {0.0f, 1.0f}, {500, 60}, {30, -120},
               ui::TextAnchor::MiddleLeft);
    kit::label(garage, "CarInfo", "1500 kg  ·  380 Nm  ·  160 km/h", 24.0f, {0.0f, 1.0f}, {600, 40}, {30, -80},
               ui::TextAnchor::MiddleLeft, false)
        .color = {0.8f, 0.85f, 0.95f, 1.0f};

    // The level panel.
    GameObject& panel = kit::panel(canvas, "LevelPanel", {0.5f, 0.5f}, {900, 560}, {}, kPanel, 24.0f).game_object();
    auto& grid = panel.add<LevelSelection>();
    kit::label(panel, "Heading", "SELECT LEVEL", 40.0f, {0.5f, 0.0f}, {600, 60}, {0, 22});
    Ref<LevelSelection> grid_ref = &grid;
    Ref<GameObject> panel_ref = &panel;
    Ref<GameObject> garage_ref = &garage;
    small_button(panel, "Ramps", "RAMPS", {0.0f, 0.0f}, {170, 56}, {40, 96}, kBlue,
                 [grid_ref] { if (grid_ref) grid_ref->SetGameplayType(0); });
    small_button(panel, "Bumps", "BUMPS", {0.0f, 0.0f}, {170, 56}, {226, 96}, kit::palette::kRed,
                 [grid_ref] { if (grid_ref) grid_ref->SetGameplayType(1); });
    const char* worlds[] = {"CITY", "DESERT", "SNOW"};
    for (int w = 0; w < 3; ++w) {
        small_button(panel, std::string("World") + std::to_string(w + 1), worlds[w], {1.0f, 0.0f}, {130, 56},
                     {-40.0f - static_cast<float>(2 - w) * 142.0f, 96}, kGrey, [grid_ref, w] {
                         CareerManager* career = CareerManager::Instance.get();
                         if (!career || !grid_ref) return;
                         career->SetWorldData(w);
                         grid_ref->SetWorldData(career->GetWorldLevelsNumber(w));
                     });
    }
    GameObject& cells = kit::box(panel, LevelSelection::kGridName, {0.5f, 0.5f}, {720, 190}, {0, 40});
    auto& layout = cells.add<ui::GridLayout>();
    layout.cell_size = {220.0f, 170.0f};
    layout.spacing = {20.0f, 0.0f};
    layout.constraint = ui::GridConstraint::FixedColumnCount;
    layout.constraint_count = 3;
    layout.child_alignment = {0.5f, 0.5f};
    grid.previous_btn = &small_button(panel, "Previous", "<", {0.0f, 0.5f}, {60, 110}, {20, 40}, kPanelLight,
                                      [grid_ref] { if (grid_ref) grid_ref->PreviousPage(); });
    grid.next_btn = &small_button(panel, "Next", ">", {1.0f, 0.5f}, {60, 110}, {-20, 40}, kPanelLight,
                                  [grid_ref] { if (grid_ref) grid_ref->NextPage(); });
    small_button(panel, "Back", "BACK", {0.5f, 1.0f}, {200, 60}, {0, -26}, kGrey, [panel_ref, garage_ref] {
        if (panel_ref) panel_ref->set_active(false);
        if (garage_ref) garage_ref->set_active(true);
    });
    panel.set_active(false);
    canvas.add<BackKey>().action = [panel_ref, garage_ref] {
        if (!panel_ref || !panel_ref->active_self()) return;
        panel_ref->set_active(false);
        if (garage_ref) garage_ref->set_active(true);
    };

    kit::button(garage, "Play", "PLAY", {1.0f, 1.0f}, {300, 96}, {-40, -40}, kGreen,
                [panel_ref, garage_ref, grid_ref] {
                    if (!panel_ref || !grid_ref) return;
                    if (garage_ref) garage_ref->set_active(false);
                    panel_ref->set_active(true);
                    CareerManager* career = CareerManager::Instance.get();
                    grid_ref->SetWorldData(career ? career->GetWorldLevelsNumber(career->CurrentWorldId) : 0);
                },
                44.0f);

    // The consent panel, shown by the controller at the very first start.
    GameObject& tos = kit::panel(canvas, "TOSPanel", {0.5f, 0.5f}, {760, 400}, {}, kPanel, 24.0f).game_object();
    kit::label(tos, "Heading", "BEFORE YOU PLAY", 40.0f, {0.5f, 0.0f}, {600, 60}, {0, 30});
    auto& body = kit::label(tos, "Body",
                            "Siren Stunts is free and shows ads between runs. Ads may use your device's "
                            "advertising id. By playing you accept the terms of service and the privacy policy.",
                            24.0f, {0.5f, 0.5f}, {660, 160}, {0, -10}, ui::TextAnchor::MiddleCenter, false);
    body.wrap = true;
    Ref<GameObject> tos_ref = &tos;
    kit::button(tos, "Accept", "ACCEPT", {0.5f, 1.0f}, {260, 70}, {0, -30}, kGreen,
                [tos_ref] { if (tos_ref) tos_ref->set_active(false); }, 32.0f);
    tos.set_active(false);
    controller.m_TOSPanel = &tos;
    build_save_notice(canvas);
}

} // namespace siren
