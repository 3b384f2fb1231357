// Every screen at every size: from 800 x 600 to 2560 x 1440 and at phone shapes, no two widgets
// a player sees on one panel overlap and none leaves the screen. With SIREN_SHOTS set (a folder;
// run under a display) each screen is saved there as a picture to look at.

#include "app/game_app.h"
#include "app/game_hooks.h"
#include "app/script/object_path.h"
#include "app/script/script_runner.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "race/in_race_ui_script.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace siren {
namespace {

// The name goes into problem texts and into the names of saved pictures, so it must be usable as
// part of a file name.
struct Size {
    int width, height;
    const char* name;
};

// The desktop's smallest and largest, a phone of 19.5:9 and one of 16:9 (4:3 is 800 x 600).
constexpr Size kSizes[] = {{800, 600, "800x600"},
                           {2340, 1080, "phone-19.5x9"},
                           {1280, 720, "16x9"},
                           {2560, 1440, "2560x1440"}};

// One headless game booted at a given size on its own temporary folder, with a fixed seed. The
// test builds a new one for each group of screens, so money, consent and scene from one group do
// not carry over to the next.
class Game {
public:
    Game(const Size& size, const std::string& tag) : m_dir(tag) {
        CommandLine cl;
        cl.headless = true;
        cl.seed = 1;
        cl.width = size.width;
        cl.height = size.height;
        cl.data_dir = m_dir.path().string();
        m_app = std::make_unique<GameApp>(cl);
        Engine& e = m_app->engine();
        // Scripts advance the game through this callback, which holds a reference to the engine
        // owned by m_app. The hooks may therefore not be used once m_app is gone.
        m_hooks = make_game_hooks(e, [&e](float dt) { e.step(dt); });
        m_app->boot();
    }
    // The app goes first, while the hooks, the script output and the data folder still exist. By
    // declaration order alone the hooks and the output would be destroyed before it.
    ~Game() { m_app.reset(); }
    Engine& engine() { return m_app->engine(); }
    PrefStore& store() { return m_app->store(); }
    // A failed script is recorded with its text and message but does not end the test by itself.
    // The false it returns lets the caller's ASSERT_TRUE stop there.
    bool run(const std::string& script) {
        const ScriptResult r = run_script(script, engine(), store(), m_hooks, m_out);
        if (!r.ok) ADD_FAILURE() << script << ": " << r.message;
        return r.ok;
    }
    // Steps of fixed length, independent of real time: 60 frames are one second of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine().step(1.0f / 60.0f);
    }
    GameApp& app() { return *m_app; }

private:
    testkit::TempFolder m_dir;
    std::unique_ptr<GameApp> m_app;
    ScriptHooks m_hooks;
    std::ostringstream m_out;
};

// A panel that opens over what is under it: a layer of its own. Everything else (the garage,
// the HUD, the driving buttons) is the screen's base layer.
bool is_layer_root(const GameObject& o) {
    const std::string& n = o.name();
    // These names end in "Panel" or "Screen" too, so they must be ruled out before the endings are
    // tried. Otherwise each HUD box would become a layer of its own and an overlap between two of
    // them would go unreported.
    for (const char* hud : {"MoneyPanel", "ScorePanel", "ClockPanel", "CheckpointPanel",
                            "DamagePanel", "CrackedScreen", "GarageScreen"})
        if (n == hud) return false;
    // The name must be longer than the ending. "HighwayPanel" is a layer, but the plain "Panel"
    // inside it is not, so MenuCanvas/HighwayPanel/Panel/CloseX belongs to HighwayPanel.
    for (const char* tail : {"Panel", "Screen", "Message", "Offer", "_CrossPromotion", "AdCard"})
        if (n.size() > std::string(tail).size() && n.ends_with(tail)) return true;
    return false;
}

// The nearest layer root above the object. The search starts at the parent, so a panel counts as
// part of the layer it opens over. Null stands for the base layer, and two widgets with null are
// compared with each other.
GameObject* layer_of(GameObject& o) {
    for (Transform* t = o.transform().parent(); t; t = t->parent())
        if (is_layer_root(t->game_object())) return &t->game_object();
    return nullptr;
}

// Strict: an object is not its own ancestor, which is why look_blocking tests for the panel itself
// separately.
bool is_ancestor(const GameObject& a, const GameObject& b) {
    for (const Transform* t = b.transform().parent(); t; t = t->parent())
        if (&t->game_object() == &a) return true;
    return false;
}

// The pointers are borrowed from the engine and the rectangle is a copy taken when the list was
// built. Build the list again after the engine has stepped.
struct Widget {
    GameObject* object;
    GameObject* layer;
    ui::UiRect rect;
};

// The widgets a player sees: every button, slider and toggle that can be used, and the boxes of
// the HUD (an image placed straight on a layer, smaller than the screen).
std::vector<Widget> visible_widgets(Engine& e, Vec2 screen) {
    std::vector<Widget> out;
    std::vector<ui::Selectable*> selectables;
    e.find_objects_of_type<ui::Selectable>(selectables, false);
    for (ui::Selectable* s : selectables) {
        GameObject& o = s->game_object();
        if (!s->is_interactive() || !o.active_in_hierarchy()) continue;
        if (auto* rt = o.get<ui::RectTransform>())
            out.push_back({&o, layer_of(o), rt->screen_rect()});
    }
    std::vector<ui::Image*> images;
    e.find_objects_of_type<ui::Image>(images, false);
    const float screen_area = screen.x * screen.y;
    auto area = [](const ui::UiRect& r) { return r.width() * (r.max.y - r.min.y); };
    for (ui::Image* img : images) {
        GameObject& o = img->game_object();
        // An image on an object that is itself a button, slider or toggle was handled in the loop
        // above, and adding it here would make it overlap itself. An alpha under 0.05 counts as
        // invisible.
        if (!o.active_in_hierarchy() || o.get<ui::Selectable>() || img->color.a < 0.05f) continue;
        if (is_layer_root(o)) continue;
        Transform* parent = o.transform().parent();
        auto* rt = o.get<ui::RectTransform>();
        auto* prt = parent ? parent->game_object().get<ui::RectTransform>() : nullptr;
        if (!rt || !prt) continue;
        // A box placed on a full-screen layer (a HUD box), not a backdrop nor a decoration.
        const bool on_layer =
            is_layer_root(parent->game_object()) || area(prt->screen_rect()) >= 0.5f * screen_area;
        // At 800 x 600 the screen has 480000 square pixels: a parent that is not a layer root must
        // cover at least 240000 of them, and an image over 120000 is taken for a backdrop.
        if (!on_layer || area(rt->screen_rect()) > 0.25f * screen_area) continue;
        out.push_back({&o, layer_of(o), rt->screen_rect()});
    }
    return out;
}

// Problems of one screen: widgets of one layer that overlap, widgets off the screen.
std::string check(Engine& e, Vec2 screen) {
    const std::vector<Widget> widgets = visible_widgets(e, screen);
    std::string problems;
    for (const Widget& w : widgets) {
        const ui::UiRect& r = w.rect;
        // One pixel of slack on each side absorbs rounding in the layout: an edge at -0.5 passes,
        // one at -1.5 is reported.
        if (r.min.x < -1.0f || r.min.y < -1.0f || r.max.x > screen.x + 1.0f ||
            r.max.y > screen.y + 1.0f)
            problems += "  off the screen: " + path_of(*w.object) + "\n";
    }
    // Starting at i + 1 compares each pair once and never a widget with itself.
    for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            const Widget& a = widgets[i];
            const Widget& b = widgets[j];
            // Widgets of different layers may overlap, since a panel is meant to lie over the
            // screen below it. What matters there is whether presses get through, which
            // look_blocking checks.
            if (a.layer != b.layer) continue;
            // A widget placed inside another in the hierarchy is expected to lie over it.
            if (is_ancestor(*a.object, *b.object) || is_ancestor(*b.object, *a.object)) continue;
            // A bar drawn inside its own box is one widget.
            const auto inside = [](const ui::UiRect& in, const ui::UiRect& out) {
                return in.min.x >= out.min.x - 1.0f && in.min.y >= out.min.y - 1.0f &&
                       in.max.x <= out.max.x + 1.0f && in.max.y <= out.max.y + 1.0f;
            };
            // This exemption needs both to be plain images. A button lying wholly inside an
            // unrelated box or another button is still an overlap.
            if (!a.object->get<ui::Selectable>() && !b.object->get<ui::Selectable>() &&
                (inside(a.rect, b.rect) || inside(b.rect, a.rect)))
                continue;
            // Length of the shared span on each axis, negative when the two are apart. Spans
            // 100..200 and 190..300 share 200 - 190 = 10, while edges that just touch give 0.
            const float ox =
                std::min(a.rect.max.x, b.rect.max.x) - std::max(a.rect.min.x, b.rect.min.x);
            const float oy =
                std::min(a.rect.max.y, b.rect.max.y) - std::max(a.rect.min.y, b.rect.min.y);
            // Both spans must exceed a pixel: widgets in one row share a vertical span without
            // overlapping, and a shared edge may be off by a rounding error.
            if (ox > 1.0f && oy > 1.0f)
                problems +=
                    "  overlap: " + path_of(*a.object) + " and " + path_of(*b.object) + "\n";
        }
    return problems;
}

// Collects the problems of several screens of one game, so that a bad screen does not keep the
// later ones from being looked at. It refers to the game and must not outlive it, hence its
// declaration after the Game in each block.
class Screens {
public:
    Screens(Game& game, const Size& size) : m_game(game), m_size(size) {}
    void look(const std::string& screen) {
        // Callers often open or switch on a panel just before this call, so the engine steps
        // before any rectangle is read.
        m_game.frames(2);
        ++m_screens;
        const std::string p = check(
            m_game.engine(), {static_cast<float>(m_size.width), static_cast<float>(m_size.height)});
        if (!p.empty()) m_problems += screen + " at " + m_size.name + ":\n" + p;
        // The picture's name joins size and screen, as in layout-800x600-garage.png, so screen
        // labels must differ within one size or a later picture would take the same name. A
        // picture that cannot be saved fails the test but the run goes on.
        if (const char* dir = std::getenv("SIREN_SHOTS"); dir && *dir) {
            std::string why;
            EXPECT_TRUE(m_game.app().screenshot(
                std::string(dir) + "/layout-" + m_size.name + "-" + screen + ".png", why))
                << why;
        }
    }
    /// With `panel` open over the screen, nothing under it can be pressed: every usable widget
    /// outside it is covered there by the panel (its shade or itself).
    void look_blocking(const std::string& screen, const std::string& panel) {
        look(screen);
        GameObject* top = find_by_path(m_game.engine(), panel);
        // A panel that did not open is itself a problem. Going on would blame every widget of the
        // screen for being pressable.
        if (!top || !top->active_in_hierarchy()) {
            m_problems += screen + ": " + panel + " is not open\n";
            return;
        }
        auto& ui = m_game.engine().service<ui::UiSystem>();
        std::vector<ui::Selectable*> all;
        m_game.engine().find_objects_of_type<ui::Selectable>(all, false);
        for (ui::Selectable* sel : all) {
            GameObject& o = sel->game_object();
            if (!sel->is_interactive() || &o == top || is_ancestor(*top, o)) continue;
            auto* rt = o.get<ui::RectTransform>();
            if (!rt) continue;
            // The UI is asked what a press at the widget's centre would hit. Getting the widget
            // itself back means the panel does not cover it there; another target, or none,
            // passes. Just the centre is probed, not the whole rectangle.
            if (ui.pointer_target(rt->screen_rect().center()) == sel)
                m_problems += screen + " at " + m_size.name + ": " + path_of(o) +
                              " can be pressed through " + panel + "\n";
        }
    }
    const std::string& problems() const { return m_problems; }
    int screens() const { return m_screens; }

private:
    Game& m_game;
    Size m_size;
    std::string m_problems;
    int m_screens = 0;
};

// Four sizes with five games each: the menu, a ramp race, a bump level, a map and a highway.
// Layout problems gather in one string and are reported together at the end, while ASSERTs guard
// the steps that later ones depend on.
TEST(Layout, NoWidgetsOverlapOnAnyScreenAtAnySize) {
    std::string problems;
    for (const Size& size : kSizes) {
        // The garage and its panels.
        {
            Game game(size, "layout-menu");
            Screens s(game, size);
            ASSERT_TRUE(game.run("wait 3.5\n"));
            // The consent panel has to be looked at before the next script accepts it, because
            // accepting leads on to the garage.
            s.look("consent");
            ASSERT_TRUE(game.run("click MenuCanvas/TOSPanel/Accept\nwait 0.5\n"));
            game.store().set_int(saved_state::kMoney, 60000);
            s.look("garage");
            // The path of the button that opens a panel, and the label the panel gets in reports
            // and pictures.
            struct Panel {
                const char* open;
                const char* name;
            };
            const Panel panels[] = {{"MenuCanvas/TopBar/Settings", "settings"},
                                    {"MenuCanvas/TopBar/Gifts", "gifts"},
                                    {"MenuCanvas/TopBar/Shop", "shop"},
                                    {"MenuCanvas/GarageScreen/CustomizeTabs/TuningTab", "tuning"},
                                    {"MenuCanvas/GarageScreen/CustomizeTabs/RimsTab", "rims"},
                                    {"MenuCanvas/GarageScreen/CustomizeTabs/PaintTab", "paint"}};
            for (const Panel& p : panels) {
                // Checked before the click so that one missing button is reported and the
                // remaining panels are still looked at; a failed click would end the whole test.
                if (!find_by_path(game.engine(), p.open)) {
                    ADD_FAILURE() << "no " << p.open;
                    continue;
                }
                ASSERT_TRUE(game.run(std::string("click ") + p.open + "\nframes 2\n"));
                s.look(p.name);
                // Escape is held for one frame and then released, so the game sees a full key
                // press and each pass of the loop begins with the key up.
                game.app().engine().service<Input>().feed_key(Key::Escape, true);
                game.frames(1);
                game.app().engine().service<Input>().feed_key(Key::Escape, false);
                game.frames(2);
            }
            ASSERT_TRUE(
                game.run("click MenuCanvas/GarageScreen/CarSelectionArrows/NextCar\nframes 2\n"));
            s.look("buy-panel");
            // Back to the car selected at the start, so that Play is clicked with that one and not
            // with the car being offered for sale.
            ASSERT_TRUE(
                game.run("click MenuCanvas/GarageScreen/CarSelectionArrows/PrevCar\nframes 2\n"));
            ASSERT_TRUE(game.run("click MenuCanvas/GarageScreen/Play\nframes 2\n"));
            s.look("level-worlds");
            ASSERT_TRUE(game.run("click MenuCanvas/LevelPanel/Ramps\nframes 2\n"));
            s.look("level-grid");
            ASSERT_TRUE(game.run("click MenuCanvas/LevelPanel/Highway\nframes 2\n"));
            s.look_blocking("highway-panel", "MenuCanvas/HighwayPanel");
            // FreeRoam lies under the highway panel, which has just been checked to block presses,
            // so the panel is closed first.
            ASSERT_TRUE(game.run("click MenuCanvas/HighwayPanel/Panel/CloseX\nframes 2\n"));
            ASSERT_TRUE(game.run("click MenuCanvas/LevelPanel/FreeRoam\nframes 2\n"));
            s.look_blocking("map-panel", "MenuCanvas/MapPanel");
            problems += s.problems();
        }
        // A ramp level: the HUD, the pause panel, the end screen.
        {
            Game game(size, "layout-race");
            Screens s(game, size);
            ASSERT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"));
            game.engine().load_scene(scene_names::kRamps);
            game.engine().simulate(4.0f);
            s.look("race-hud");
            {
                // F11 (or a window resized by hand): the next frame lays out for the new size.
                const Size other = size.width == 800 ? kSizes[3] : kSizes[0];
                // The other size is 2560 x 1440 when the game runs at 800 x 600, and 800 x 600 in
                // the remaining cases, so the size really changes.
                auto& ui = game.engine().service<ui::UiSystem>();
                const Vec2 px{static_cast<float>(other.width), static_cast<float>(other.height)};
                // The UI and the input each keep a screen size, and both are changed together so
                // that layout and pointer positions agree.
                ui.set_screen_size(px);
                game.engine().service<Input>().set_screen_size(px);
                game.frames(1);
                // Called directly and not through look, which would step two more frames and
                // measure against the game's original size. Here a single frame must be enough.
                const std::string p = check(game.engine(), px);
                if (!p.empty())
                    problems += std::string("race-hud resized to ") + other.name + ":\n" + p;
                GameObject* view = find_by_path(game.engine(), "ControlsCanvas/UiCanvas/View");
                ASSERT_NE(view, nullptr);
                // The canvas is designed for 1280 x 720 and scaled by the smaller ratio. At 2560 x
                // 1440 the scale is 2 and VIEW must end at 2560 - 252 = 2308; at 800 x 600 it is
                // 0.625, giving 721.25.
                const float scale = std::min(px.x / 1280.0f, px.y / 720.0f);
                EXPECT_NEAR(view->get<ui::RectTransform>()->screen_rect().max.x,
                            px.x - 126.0f * scale, 2.0f)
                    << "VIEW is laid out for the new size at once";
                const Vec2 back{static_cast<float>(size.width), static_cast<float>(size.height)};
                // The first size is restored because the looks that follow measure against it.
                ui.set_screen_size(back);
                game.engine().service<Input>().set_screen_size(back);
                game.frames(1);
            }
            ASSERT_TRUE(game.run("click ControlsCanvas/UiCanvas/Pause\n"));
            s.look_blocking("pause", "ControlsCanvas/PausePanel");
            ASSERT_TRUE(game.run("click ControlsCanvas/PausePanel/Box/Resume\n"));
            if (GameObject* end = find_by_path(game.engine(), "ControlsCanvas/EndScreen")) {
                // Switched on directly, without driving the level to its finish, and off again so
                // that it does not lie over the next screens.
                end->set_active(true);
                s.look("end-screen");
                end->set_active(false);
            }
            // The replay viewer's controls, with the note shown while it re-simulates.
            if (GameObject* replay = find_by_path(game.engine(), "ControlsCanvas/ReplayPanel")) {
                replay->set_active(true);
                s.look("replay-panel");
                if (GameObject* note =
                        find_by_path(game.engine(), "ControlsCanvas/ReplayPanel/SeekNote")) {
                    // The note sits inside the replay panel, so it shows only while the panel is
                    // active too.
                    note->set_active(true);
                    s.look("replay-seek");
                    note->set_active(false);
                }
                replay->set_active(false);
            } else {
                problems += "race-hud: no ControlsCanvas/ReplayPanel\n";
            }
            if (GameObject* fail = find_by_path(game.engine(), "ControlsCanvas/FailScreen")) {
                fail->set_active(true);
                s.look("fail-offer");
                GameObject* offer =
                    find_by_path(game.engine(), "ControlsCanvas/FailScreen/ContinueOffer");
                GameObject* lose =
                    find_by_path(game.engine(), "ControlsCanvas/FailScreen/LosePanel");
                ASSERT_TRUE(offer && lose);
                // The offer and the lose panel are shown one at a time. The fail screen is left
                // open, since this game ends with the block.
                offer->set_active(false);
                lose->set_active(true);
                s.look("lose-panel");
            }
            problems += s.problems();
        }
        // A bump level's HUD with its damage panel.
        {
            Game game(size, "layout-bump");
            Screens s(game, size);
            ASSERT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"));
            // The scene is the same as in the race above; this stored value is what makes it a
            // bump level, so it must be set before the scene loads.
            game.store().set_int(saved_state::kGameplayType, 1);
            game.engine().load_scene(scene_names::kRamps);
            game.engine().simulate(4.0f);
            s.look("bump-hud");
            problems += s.problems();
        }
        // A map's score run, its exit question and its end screen; a highway.
        for (const char* scene : {scene_names::kWinter, scene_names::kHighwaySunny}) {
            Game game(size, "layout-run");
            Screens s(game, size);
            ASSERT_TRUE(game.run("wait 3.5\nclick MenuCanvas/TOSPanel/Accept\n"));
            game.engine().load_scene(scene);
            game.engine().simulate(2.0f);
            // Wrapping one side in a string compares the text of the names and not their
            // addresses.
            const std::string tag = scene == std::string(scene_names::kWinter) ? "map" : "highway";
            s.look(tag + "-run");
            std::vector<InRaceUIScript*> runs;
            game.engine().find_objects_of_type<InRaceUIScript>(runs, false);
            ASSERT_FALSE(runs.empty());
            // The run is paused, resumed and ended through its script, so the same steps serve
            // both the map and the highway. Resuming comes first so that the end screen is not
            // looked at on a paused run.
            runs[0]->PauseRun();
            s.look_blocking(tag + "-exit", path_of(*runs[0]->m_ExitMessage));
            runs[0]->ResumeRun();
            runs[0]->ShowEndScreen();
            s.look(tag + "-end");
            problems += s.problems();
        }
    }
    EXPECT_TRUE(problems.empty()) << problems;
}

} // namespace
} // namespace siren
