/*
 * Plays the game unattended from boot to the end screen, mixing short UI scripts with a loop that
 * steps frames and watches the race widgets. The shorter overload only supplies a frame function;
 * the longer one wraps it and uses that wrapper both for the scripts' hooks and for driving. Once
 * the menu clicks are done, drive_one_level runs until the end screen is active, or fails on the
 * time limit, a closed window, an autopilot that gave up or an ad that cannot be closed. Any
 * failed step ends the run with 1.
 */
#include "app/autoplay.h"

#include "app/game_app.h"
#include "app/game_hooks.h"
#include "app/script/object_path.h"
#include "content/levels/world_table.h"
#include "platform/ads/ad_service.h"
#include "progress/saved_state.h"
#include "vehicle/autopilot.h"

#include <chrono>
#include <ostream>

namespace siren {

int run_autoplay(GameApp& app, std::ostream& out, AutoplaySettings settings) {
    Engine& engine = app.engine();
    // The other members keep their defaults: no real time and no stop callback, so the engine is
    // stepped by exactly the dt it is given.
    return run_autoplay(app, out, AutoplayFrames{.frame = [&engine](float dt) { engine.step(dt); }},
                        settings);
}

int run_autoplay(GameApp& app, std::ostream& out, const AutoplayFrames& frames,
                 AutoplaySettings settings) {
    Engine& engine = app.engine();
    // What happens in the race reaches the log; echo the lines a player would notice.
    engine.log().add_sink([&out](LogLevel, std::string_view text) {
        // rfind from position 0 can match only at the very start, which makes this a prefix test:
        // "Level 2" is echoed, "Next Level 2" is not.
        for (const char* prefix : {"Checkpoint ", "Level ", "Fell off", "Interstitial shown"})
            if (text.rfind(prefix, 0) == 0) {
                out << text << '\n';
                out.flush();
                return;
            }
    });
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    // In a window each frame lasts what it really took, as when a player plays.
    auto frame = [&](float dt) {
        // In this mode the caller's dt is discarded. The first frame is measured from the clock
        // reading taken before this lambda was made.
        if (frames.real_time) {
            const auto now = clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        frames.frame(dt);
    };
    ScriptHooks hooks = make_game_hooks(engine, frame);
    AdService& ads = engine.service<AdService>();
    double card_since = -1.0;
    // A shown interstitial: look at it for a moment, then click its close button.
    auto close_ad = [&]() -> bool {
        GameObject* card = ads.card();
        if (!card || !card->active_in_hierarchy()) {
            // Forgetting the time here gives the next card its own full wait.
            card_since = -1.0;
            return true;
        }
        const double now = engine.time().unscaled_time;
        // A negative card_since means no card is being timed. With ad_seconds at 1.5, a card first
        // seen at 10.0 is left alone until 11.5. Returning true means "carry on", not "closed";
        // only false ends the run.
        if (card_since < 0.0) card_since = now;
        if (now - card_since < static_cast<double>(frames.ad_seconds)) return true;
        Transform* close = card->transform().find("Close");
        // The close button shows once the card may be closed.
        if (close && !close->game_object().active_self()) return true;
        std::string why;
        // A missing button gets here as well, because the check above skips only one that exists
        // but is hidden; it is reported as an error instead of waited for.
        if (!close || !hooks.click(close->game_object(), why)) {
            out << "autoplay: cannot close the interstitial: "
                << (close ? why : "it has no close button") << '\n';
            return false;
        }
        out << "Closed the interstitial\n";
        card_since = -1.0;
        return true;
    };
    auto run = [&](const std::string& script) {
        const ScriptResult r = run_script(script, engine, app.store(), hooks, out);
        if (!r.ok) out << "autoplay: " << r.message << '\n';
        return r.ok;
    };

    out << "Booting\n";
    if (!run("wait 3.5\nexpect-scene DemoGlobalMap\n")) return 1;
    app.store().commit_now();
    out << "Menu: money " << app.store().get_int(saved_state::kMoney) << '\n';
    // The panel is accepted only when it is showing; if it is absent or hidden, the run goes
    // straight on to the Play button.
    if (GameObject* tos = find_by_path(engine, "MenuCanvas/TOSPanel"); tos && tos->active_self())
        if (!run("click MenuCanvas/TOSPanel/Accept\n")) return 1;
    // The label is checked before the click, so a grid whose first entry is not LEVEL 1 ends the
    // run instead of starting some other level.
    if (!run("click MenuCanvas/GarageScreen/Play\nclick MenuCanvas/LevelPanel/Ramps\nframes 2\n"
             "expect-text MenuCanvas/LevelPanel/LevelsGrid/#0/Text LEVEL 1\n"
             "click MenuCanvas/LevelPanel/LevelsGrid/#0\n"))
        return 1;
    out << "Clicked LEVEL 1 of the ramp levels\n";

    const float dt = 1.0f / 60.0f;
    // The race screen's widgets, looked up once per scene: a look-up by path walks every root,
    // and doing four of them every frame was a tenth of a headless run.
    struct RaceWidgets {
        int generation = -1;
        Ref<GameObject> ready, go, controls, end_screen;
        Ref<Autopilot> pilot;
        void refresh(Engine& e) {
            // A found end screen is part of the test: while the canvas is not there yet, the
            // look-ups repeat every frame, so empty results are not kept for the whole scene.
            if (generation == e.scene_generation() && end_screen) return;
            generation = e.scene_generation();
            ready = find_by_path(e, "ControlsCanvas/Ready");
            go = find_by_path(e, "ControlsCanvas/Go");
            controls = find_by_path(e, "ControlsCanvas/UiCanvas");
            end_screen = find_by_path(e, "ControlsCanvas/EndScreen");
            pilot = e.find_object_of_type<Autopilot>();
        }
    } race;
    // Frames until the end screen shows, printing the countdown on the way.
    auto drive_one_level = [&]() -> int {
        bool ready = false, go = false, driving = false;
        // The limit runs on unscaled time from this point, so loading and time spent looking at
        // ads count against it too.
        const double start = engine.time().unscaled_time;
        while (engine.time().unscaled_time - start < static_cast<double>(settings.time_limit)) {
            if (frames.stop && frames.stop()) {
                out << "autoplay: the window was closed\n";
                return 1;
            }
            frame(dt);
            // Ads are handled before the scene check below, so a card showing outside the race
            // scene is closed as well.
            if (!close_ad()) return 1;
            if (engine.active_scene_name() != scene_names::kRamps) continue;
            race.refresh(engine);
            if (const Autopilot* pilot = race.pilot.get(); pilot && pilot->gave_up()) {
                out << "autoplay: the autopilot gave up on the level after "
                    << pilot->give_up_seconds << " s (three times its par time and 60 s)\n";
                return 1;
            }
            GameObject* r = race.ready.get();
            GameObject* g = race.go.get();
            GameObject* u = race.controls.get();
            // The comma expression prints and sets the flag together, so each stage is announced
            // once per level although its widget stays active for many frames.
            if (r && r->active_self() && !ready) out << "Countdown: READY\n", ready = true;
            if (g && g->active_self() && !go) out << "Countdown: GO!\n", go = true;
            if (u && u->active_self() && !driving) out << "Driving\n", driving = true;
            if (GameObject* end = race.end_screen.get(); end && end->active_self()) {
                PrefStore& store = app.store();
                // What is printed is durable first.
                store.commit_now();
                // The selected level is stored per gameplay type, so the type has to be read first
                // to form the key.
                const int type = store.get_int(saved_state::kGameplayType);
                const int level = store.get_int(saved_state::current_selected_level(type));
                out << "End screen shown: money " << store.get_int(saved_state::kMoney)
                    << ", stars "
                    << store.get_int(
                           saved_state::level_stars(world_table::world_or_first(0).id, level))
                    << '\n';
                out.flush();
                return 0;
            }
        }
        out << "autoplay: the end screen did not show within " << settings.time_limit << " s\n";
        return 1;
    };
    for (int played = 0; played < settings.levels; ++played) {
        if (played > 0) {
            if (!run("click ControlsCanvas/EndScreen/Next\n")) return 1;
            out << "Clicked NEXT LEVEL\n";
            // The end screen of the level just left must not count for the next one.
            for (int i = 0; i < 600 && engine.active_scene_name() == scene_names::kRamps; ++i) {
                // At most 600 passes, which is 10 s at the fixed 1/60 s step. The wait ends early
                // once the race scene is no longer the active one.
                frame(dt);
                if (!close_ad()) return 1;
            }
        }
        if (drive_one_level() != 0) return 1;
    }
    return 0;
}

} // namespace siren
