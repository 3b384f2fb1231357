/*
 * Lets a script play a running game: requests become input events or a driving value, and the
 * caller's frame function makes the game act on them. The step hook is the base, and the click and
 * key hooks hold copies of it, so the frames they run also carry the scripted driving. Touches and
 * plain key presses or releases run no frame themselves and wait for the next step. The hooks keep
 * a reference to the engine, which must outlive them.
 */
#include "app/game_hooks.h"

#include "app/script/object_path.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/car/drive_input.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "vehicle/player_driver.h"

#include <memory>

namespace siren {
namespace {

// Appended rather than `"'" + path`: GCC 12 warns (-Wrestrict) inside char_traits at -O3 when
// a literal is prepended to a temporary string.
std::string quoted_path(const GameObject& object) {
    std::string out = "'";
    out += path_of(object);
    out += '\'';
    return out;
}

} // namespace

bool click_through_ui(Engine& engine, GameObject& object, const std::function<void()>& frame,
                      std::string& why) {
    auto* ui_system = &engine.service<ui::UiSystem>();
    auto* input = &engine.service<Input>();
    if (!object.active_in_hierarchy()) {
        why = quoted_path(object) + " is not active";
        return false;
    }
    auto* rect = object.get<ui::RectTransform>();
    if (!rect) {
        why = quoted_path(object) + " is not a UI object";
        return false;
    }
    const ui::UiRect r = rect->screen_rect();
    if (r.width() <= 0.0f || r.height() <= 0.0f) {
        why = quoted_path(object) + " has no size on screen yet";
        return false;
    }
    const Vec2 c = r.center();
    // Both are looked up before the press, because the click itself may change what lies there: a
    // button that closes its own panel would otherwise be reported as covered.
    ui::Selectable* target = ui_system->pointer_target(c);
    ui::Selectable* own = object.get<ui::Selectable>();
    // The press goes through the event system whatever is there, as a finger would.
    input->feed_mouse_move(c);
    input->feed_mouse_button(0, true, c);
    // A frame between press and release lets the game see the button held before it goes up.
    frame();
    input->feed_mouse_button(0, false, c);
    frame();
    if (!target) {
        // The click has already been sent, so this lookup only words the failure, from what is on
        // top after both frames.
        ui::Graphic* top = ui_system->raycast(c);
        why = top ? quoted_path(object) + " is covered by " + quoted_path(top->game_object())
                  : "nothing takes the pointer at the centre of " + quoted_path(object);
        return false;
    }
    // An object with no Selectable of its own, such as a caption inside a button, accepts
    // whichever widget takes the pointer.
    if (own && target != own) {
        why = quoted_path(object) + " is covered by " + quoted_path(target->game_object());
        return false;
    }
    if (!target->interactable()) {
        why = quoted_path(target->game_object()) + " is not interactable";
        return false;
    }
    return true;
}

ScriptHooks make_game_hooks(Engine& engine, std::function<void(float)> frame,
                            std::function<bool(const std::string&, std::string&)> screenshot) {
    ScriptHooks h;
    // Shared, so that every copy of the step hook sees the latest value. It stays empty until the
    // first drive call, leaving the car's input alone; after that the value is applied on each
    // step until replaced, and zeros still count as a value.
    auto drive = std::make_shared<std::optional<DriveInput>>();
    h.step = [&engine, frame, drive](float dt) {
        // The player's driver feeds the car every physics step, so the script drives through
        // it; a scene without one (a bare test scene) gets the input straight on the car.
        if (*drive) {
            if (auto* driver = engine.find_object_of_type<PlayerDriver>())
                driver->scripted = **drive;
            else if (CarController* car = engine.service<CarSceneManager>().active_car())
                car->set_input(**drive);
        }
        frame(dt);
    };
    // A click therefore advances the game by two frames, 2/60 s, and a key tap by one.
    const float dt = 1.0f / 60.0f;
    h.click = [&engine, step = h.step, dt](GameObject& o, std::string& why) {
        return click_through_ui(
            engine, o, [&] { step(dt); }, why);
    };
    h.key = [&engine, step = h.step, dt](const std::string& name, KeyAction action,
                                         std::string& why) {
        Input* input = &engine.service<Input>();
        const bool down = action != KeyAction::Up;
        if (!input->feed_key(name, down)) return (why = "unknown key '" + name + "'"), false;
        if (action == KeyAction::Tap) {
            step(dt);
            // No frame follows the release, so the game handles it on the next step.
            input->feed_key(name, false);
        }
        return true;
    };
    h.touch = [&engine](int finger, const std::string& phase, float x, float y, std::string& why) {
        Input* input = &engine.service<Input>();
        const Vec2 p{x, y};
        if (phase == "began")
            input->feed_touch_down(finger, p);
        else if (phase == "moved" || phase == "stationary")
            input->feed_touch_move(finger, p);
        else if (phase == "ended")
            input->feed_touch_up(finger, p, false);
        else if (phase == "canceled")
            input->feed_touch_up(finger, p, true);
        else
            return (why = "touch phase must be began, moved, stationary, ended or canceled"), false;
        return true;
    };
    // The argument order differs from the stored one: drive(1, 0.5, 0) stores {1, 0, 0.5, false}.
    h.drive = [drive](float throttle, float steer, float brake) {
        *drive = DriveInput{throttle, brake, steer, false};
    };
    // The object's own text wins over its Label child's; no value means neither has a Text, unlike
    // an empty string.
    h.text_of = [](GameObject& o) -> std::optional<std::string> {
        if (auto* t = o.get<ui::Text>()) return t->text;
        if (Transform* label = o.transform().find("Label"))
            if (auto* t = label->game_object().get<ui::Text>()) return t->text;
        return std::nullopt;
    };
    h.screenshot = std::move(screenshot);
    return h;
}

} // namespace siren
