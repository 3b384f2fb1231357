/*
 * Builds the fail screen as one inactive root holding a shade and three panels: the continue
 * offer, the lose panel and the no-internet notice. RewardedAds sits on that root and is the hub,
 * as each panel builder stores its panel there and wires its buttons to the offer's timer, the
 * level script or the hub itself. A separate pass then walks the level tree, hands the root to the
 * fail volumes and fall watches, and gives checkpoints their marks. That pass needs the
 * RewardedAds returned by the build, so the screen has to be built first.
 */
#include "content/screens/fail_screen_builder.h"

#include "content/screens/damage_pictures.h"
#include "content/ui_bind.h"
#include "content/ui_kit.h"
#include "platform/render/sprite_renderer.h"
#include "race/check_point.h"
#include "race/continue_offer.h"
#include "race/end_level_script.h"
#include "race/fall_watch.h"
#include "race/player_reposition.h"
#include "race/respawn_key.h"
#include "race/rewarded_ads.h"

namespace siren {

using namespace kit::palette;

namespace {

// Unlike the other two panels, the offer is left active here. The inactive root hides it for now,
// so it is the panel that shows when the root is first switched on.
void build_offer(GameObject& fail, RewardedAds& rewarded) {
    GameObject& offer =
        kit::panel(fail,
                   {.name = "ContinueOffer", .size = {640, 430}, .color = kPanel, .corner = 26.0f})
            .game_object();
    kit::label(offer, {.name = "Heading",
                       .text = "OFF THE TRACK!",
                       .font_size = 50.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {600, 70},
                       .position = {0, 26}})
        .color = kGold;
    kit::label(offer, {.name = "Offer",
                       .text = "Watch an ad to continue from your last checkpoint",
                       .font_size = 24.0f,
                       .anchor = {0.5f, 0.0f},
                       .size = {600, 40},
                       .position = {0, 96},
                       .bold = false});
    // The countdown: the seconds left over a bar that empties.
    ui::Text& count = kit::label(offer, {.name = "Countdown",
                                         .font_size = 72.0f,
                                         .anchor = {0.5f, 0.0f},
                                         .size = {140, 90},
                                         .position = {0, 146}});
    // The back is 440 by 18 and the bar 436 by 14, placed 2 units lower, which leaves an even
    // 2-unit rim around the bar. Change both sizes together.
    kit::panel(offer, {.name = "BarBack",
                       .anchor = {0.5f, 0.0f},
                       .size = {440, 18},
                       .position = {0, 250},
                       .color = kPanelLight,
                       .corner = 9.0f});
    ui::Image& bar = kit::panel(offer, {.name = "Bar",
                                        .anchor = {0.5f, 0.0f},
                                        .size = {436, 14},
                                        .position = {0, 252},
                                        .color = kGold,
                                        .corner = 0.0f});
    // A filled image is drawn in part according to its fill amount, so the bar can empty sideways
    // without its size or position being touched.
    bar.type = ui::ImageType::Filled;
    bar.fill_method = ui::FillMethod::Horizontal;
    // The countdown component lives on the offer panel itself and gets the text and bar it drives,
    // along with the hub. The CONTINUE button below calls this timer, not RewardedAds directly.
    auto& timer = offer.add<ContinueOffer>();
    timer.rewarded = &rewarded;
    timer.countdownText = &count;
    timer.bar = &bar;
    kit::bind(kit::button(offer, {.name = "Continue",
                                  .text = "CONTINUE (AD)",
                                  .anchor = {0.5f, 1.0f},
                                  .size = {400, 84},
                                  .position = {0, -40},
                                  .color = kGreen,
                                  .font_size = 34.0f}),
              timer, &ContinueOffer::Continue);
    rewarded.counterAnimationPanel = &offer;
}

// The three buttons call the level script directly, so RewardedAds takes no part in their clicks.
// It only receives the panel.
void build_lose_panel(GameObject& fail, RewardedAds& rewarded, EndLevelScript& els) {
    GameObject& lose =
        kit::panel(fail,
                   {.name = "LosePanel", .size = {680, 400}, .color = kPanel, .corner = 26.0f})
            .game_object();
    kit::label(lose, {.name = "Heading",
                      .text = "LEVEL FAILED",
                      .font_size = 52.0f,
                      .anchor = {0.5f, 0.0f},
                      .size = {640, 70},
                      .position = {0, 30}})
        .color = kRed;
    kit::label(lose, {.name = "Hint",
                      .text = "Try again, or skip this level for an ad",
                      .font_size = 24.0f,
                      .anchor = {0.5f, 0.0f},
                      .size = {640, 40},
                      .position = {0, 104},
                      .bold = false});
    kit::bind(kit::button(lose, {.name = "Restart",
                                 .text = "RESTART",
                                 .anchor = {0.5f, 0.0f},
                                 .size = {420, 84},
                                 .position = {0, 170},
                                 .color = kGreen,
                                 .font_size = 36.0f}),
              els, &EndLevelScript::RestartLevel);
    kit::bind(kit::button(lose, {.name = "Garage",
                                 .text = "GARAGE",
                                 .anchor = {0.0f, 1.0f},
                                 .size = {250, 70},
                                 .position = {60, -36},
                                 .color = kGrey}),
              els, &EndLevelScript::GoGarage);
    kit::bind(kit::button(lose, {.name = "Skip",
                                 .text = "SKIP (AD)",
                                 .anchor = {1.0f, 1.0f},
                                 .size = {250, 70},
                                 .position = {-60, -36},
                                 .color = kBlue}),
              els, &EndLevelScript::SkipLevel);
    // Starts off so that it does not appear together with the offer when the root is activated.
    lose.set_active(false);
    // The member called endLevel holds the lose panel here, not the end screen of a finished
    // level.
    rewarded.endLevel = &lose;
}

// The notice belongs to the fail screen, so it can be seen only while the root is active too. OK
// is bound to hideNoInternet on the same RewardedAds that holds the popup pointer.
void build_no_internet(GameObject& fail, RewardedAds& rewarded) {
    GameObject& notice =
        kit::panel(
            fail, {.name = "NoInternet", .size = {560, 250}, .color = kPanelLight, .corner = 22.0f})
            .game_object();
    kit::label(notice, {.name = "Heading",
                        .text = "NO INTERNET CONNECTION",
                        .font_size = 32.0f,
                        .anchor = {0.5f, 0.0f},
                        .size = {520, 50},
                        .position = {0, 24}})
        .color = kGold;
    kit::label(notice, {.name = "Text",
                        .text = "No ad could be loaded. Check your connection and try again.",
                        .font_size = 22.0f,
                        .anchor = {0.5f, 0.0f},
                        .size = {520, 60},
                        .position = {0, 80},
                        .bold = false});
    kit::bind(kit::button(notice, {.name = "Ok",
                                   .text = "OK",
                                   .anchor = {0.5f, 1.0f},
                                   .size = {200, 64},
                                   .position = {0, -24},
                                   .color = kBlue}),
              rewarded, &RewardedAds::hideNoInternet);
    notice.set_active(false);
    rewarded.noInternetPopup = &notice;
}

// Visits the object and then its children, depth first. An object may carry several of the three
// components, as each is looked up independently, and one with none is merely passed through.
void fit(Transform& t, RewardedAds& rewarded, const std::shared_ptr<Sprite>& open,
         const std::shared_ptr<Sprite>& passed) {
    GameObject& o = t.game_object();
    // RewardedAds was added to the root of the fail screen, so its game object is the whole screen
    // and not one of the panels.
    if (auto* fail = o.get<PlayerReposition>()) fail->canvasFail = &rewarded.game_object();
    if (auto* fall = o.get<FallWatch>()) fall->canvasFail = &rewarded.game_object();
    // Each run adds a new mark to a checkpoint without looking for an earlier one, so the pass
    // should run once per level tree.
    if (auto* checkpoint = o.get<CheckPoint>()) {
        // The mark floats above the checkpoint, facing along the track.
        GameObject& mark = o.engine().create_object("Tick", &t);
        mark.transform().set_local_position({0.0f, 4.2f, 0.0f});
        // The renderer starts with the open sprite. The checkpoint keeps both the renderer and the
        // passed sprite, which is what it needs to swap the picture later.
        auto& renderer = mark.add<SpriteRenderer>(open);
        checkpoint->tick = &renderer;
        checkpoint->tickImage = passed;
    }
    // The mark created above is already among the children at this point. Skipping by name keeps
    // the walk out of it, but also out of any other object called Tick, with everything below it,
    // so level objects that need fitting must not use that name.
    for (Transform* c : t.children())
        if (c->game_object().name() != "Tick") fit(*c, rewarded, open, passed);
}

} // namespace

// Needs race.level and race.controls to be set. The hub gets its level and controls pointers
// before the panels are built, and the root is switched off only after the last panel is attached.
RewardedAds& build_fail_screen(const RaceScreen& race) {
    GameObject& fail = kit::stretch(*race.controls, "FailScreen");
    // Black at 45 percent opacity dims the race behind the panels. It is created before them so
    // that they lie over it.
    kit::panel(fail, {.name = "Shade",
                      .size = {4000, 4000},
                      .color = {0.0f, 0.0f, 0.0f, 0.45f},
                      .corner = 0.0f});
    auto& rewarded = fail.add<RewardedAds>();
    rewarded.els = race.level;
    rewarded.ControlsCanvas = race.controls;
    build_offer(fail, rewarded);
    build_lose_panel(fail, rewarded, *race.level);
    build_no_internet(fail, rewarded);
    fail.set_active(false);

    // The reset key is added to the controls object rather than to the fail screen, so it is not
    // switched off along with the inactive root.
    auto& reset = race.controls->add<RespawnKey>();
    reset.rewarded = &rewarded;
    reset.drivingControls = race.driving;
    reset.level = race.level;
    return rewarded;
}

// Both sprites are fetched once and passed down by shared pointer, so the checkpoints of the whole
// tree share two pictures instead of each holding its own pair.
void fit_fail_volumes_and_checkpoints(Transform& levels, RewardedAds& fail_screen) {
    const auto open = checkpoint_open_sprite();
    const auto passed = checkpoint_passed_sprite();
    fit(levels, fail_screen, open, passed);
}

} // namespace siren
