/*
 * Builds the menu's cross-promotion popup and decides on each menu visit whether to show it.
 * Registration puts the settings and feed path into PromoRun, the engine-wide state, and has to
 * come first because building the popup reads that service. Each build counts a visit, creates a
 * canvas with a hidden panel, hands the widgets to CrossPromotion and adds a PromoPopupGate beside
 * it. The gate waits, checks PromoRun and the menu's open panels, then shows the panel, and it
 * hides the panel again once the promotion reports that it has finished.
 */
#include "content/promo_popup.h"

#include "ads/cross_promotion.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "menu/back_key.h"
#include "platform/render/texture.h"
#include "platform/scene/transform.h"

namespace siren {

namespace {

constexpr float kShowDelaySeconds = 1.0f;

// The length test means a child named just "Panel" (5 letters) does not count, while "ShopPanel"
// does. Only the object's own active flag is read, not that of its parents.
bool is_open_panel(const GameObject& o) {
    const std::string& n = o.name();
    return o.active_self() && n.size() > 5 && n.ends_with("Panel") && n != "MoneyPanel";
}

// Decides, a second into the menu, whether this visit shows the popup; hides it again if the
// feed gives nothing to show.
class PromoPopupGate final : public Behaviour {
public:
    Ref<CrossPromotion> promotion;
    Ref<GameObject> menu_canvas;

    void on_start() override { start_routine(decide()); }
    // Does nothing while the popup is hidden, so a back press then leaves the promotion untouched.
    void OnBack() {
        if (promotion && promotion->Panel_CrossPromotion &&
            promotion->Panel_CrossPromotion->active_self())
            promotion->CloseCrossPromotion();
    }
    // Checked on each update because the promotion can finish after decide() has opened the panel;
    // the test in decide() covers only a finish during the wait.
    void on_update() override {
        if (promotion && promotion->CrossPromotion_Finished && promotion->Panel_CrossPromotion &&
            promotion->Panel_CrossPromotion->active_self())
            promotion->Panel_CrossPromotion->set_active(false);
    }

private:
    // Started once per gate by on_start. An early co_return gives up for this visit, with no
    // second try until the menu's popup is built again.
    Routine decide() {
        co_await WaitSeconds{kShowDelaySeconds};
        PromoRun* run = &engine().service<PromoRun>();
        // build_promo_popup has already counted this visit, so the first menu has menu_visits 1
        // and stops here; the second has 2 and goes on.
        if (run->shown || run->menu_visits < 2 || !promotion || !promotion->Panel_CrossPromotion)
            co_return;
        if (promotion->CrossPromotion_Finished) co_return;
        if (menu_canvas) {
            Transform& t = menu_canvas->transform();
            // Only direct children of the menu canvas are looked at; a panel nested deeper does
            // not hold the popup back.
            for (std::size_t i = 0; i < t.child_count(); ++i)
                if (is_open_panel(t.child(i)->game_object())) co_return;
        }
        // Set only at this point, so a visit stopped by an open panel does not use up the run's
        // one showing. A feed that fails after this does.
        run->shown = true;
        promotion->Panel_CrossPromotion->set_active(true);
    }
};

} // namespace

void register_promo_popup(Engine& engine, const CrossPromotionSettings& settings,
                          const std::string& assets_dir) {
    PromoRun* run = engine.find_service<PromoRun>(); // a second registration keeps the run's state
    if (!run) run = &engine.add_system<PromoRun>();
    // Settings and path are replaced on every registration, while menu_visits and shown carry
    // over.
    run->settings = settings;
    run->bundled_feed_path = assets_dir + "/promo/feed.json";
}

CrossPromotion& build_promo_popup(Engine& e, GameObject& menu_canvas) {
    PromoRun* run = &e.service<PromoRun>();
    ++run->menu_visits;
    auto database = std::make_shared<CrossPromotion_Database>();
    database->jsonRawURL = run->settings.jsonRawURL;
    database->percentage = run->settings.percentage;
    database->gameID = run->settings.gameID;
    database->bundled_feed_path = run->bundled_feed_path;

    GameObject& canvas = kit::canvas(e, "PromoCanvas", 5);
    auto& promo = canvas.add<CrossPromotion>();
    promo.crossPromotion_Database = database;

    // The popup: a dim backdrop that takes every click, the framed picture, the price tag in
    // its corner and two buttons below.
    GameObject& panel = kit::stretch(canvas, "Panel_CrossPromotion");
    auto& backdrop = panel.add<ui::Image>();
    backdrop.color = {0.0f, 0.0f, 0.02f, 0.62f};
    promo.Panel_CrossPromotion = &panel;

    kit::label(panel, {.name = "Heading",
                       .text = "MORE GAMES FROM US",
                       .font_size = 34.0f,
                       .size = {700, 50},
                       .position = {0, -288}});
    ui::Image& frame = kit::panel(panel, {.name = "Image_Frame",
                                          .size = {744, 423},
                                          .position = {0, -20},
                                          .color = kit::palette::kWhite,
                                          .corner = 18.0f});
    promo.Image_Frame = &frame;
    GameObject& picture = kit::stretch(frame.game_object(), "Image_Background", 12, 12, 12, 12);
    auto& background = picture.add<ui::Image>();
    background.raycast_target = false;
    // Until a picture arrives the background is a plain dark card; the picture replaces it.
    background.sprite.texture = Texture::create_solid({0.12f, 0.14f, 0.2f, 1.0f});
    background.sprite.pixel_size = {1.0f, 1.0f};
    promo.Image_Background = &background;

    ui::Image& tag = kit::panel(frame.game_object(), {.name = "Image_Tag",
                                                      .anchor = {1.0f, 1.0f},
                                                      .size = {190, 64},
                                                      .position = {14, 10},
                                                      .color = kit::palette::kGold});
    tag.raycast_target = false;
    promo.Image_Tag = &tag;
    promo.Text_Corner = &kit::label(tag.game_object(),
                                    {.name = "Text_Corner", .font_size = 34.0f, .size = {180, 60}});

    kit::bind(kit::button(panel, {.name = "StoreButton",
                                  .text = "GET IT NOW",
                                  .size = {320, 76},
                                  .position = {-180, 250},
                                  .color = kit::palette::kGreen,
                                  .font_size = 32.0f}),
              promo, &CrossPromotion::OpenPlatformStore);
    kit::bind(kit::button(panel, {.name = "CloseButton",
                                  .text = "NO THANKS",
                                  .size = {320, 76},
                                  .position = {180, 250},
                                  .color = kit::palette::kGrey,
                                  .font_size = 32.0f}),
              promo, &CrossPromotion::CloseCrossPromotion);
    panel.set_active(false);

    // The gate sits on the canvas, not on the panel, so its wait and updates can run while the
    // panel is inactive.
    auto& gate = canvas.add<PromoPopupGate>();
    gate.promotion = &promo;
    gate.menu_canvas = &menu_canvas;
    // The back key closes the popup as its close button does.
    kit::bind(canvas.add<BackKey>(), gate, &PromoPopupGate::OnBack);
    return promo;
}

} // namespace siren
