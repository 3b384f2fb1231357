/*
 * Translates SDL events into calls on Input. feed_sdl_event switches on the event type, passes
 * SDL's codes through the small mapping functions above it, converts positions to game pixels and
 * axis readings to floats, and hands the result to the matching feed method. Codes without a
 * counterpart among the keys, pad buttons or axes are dropped, yet the event still counts as an
 * input event. No state is kept here: which controllers are open is asked of SDL when one is
 * removed.
 */
#include "platform/input/input_sdl.h"

#include "platform/input/input.h"

#include <SDL.h>

namespace siren {
namespace {

// Letters, digits and F1 to F12 are mapped by offset, which works only while both SDL's codes and
// the Key enumerators run consecutively: SDLK_c is 2 past SDLK_a, and so gives Key::C. Keys
// inserted inside one of these runs would shift the ones after them. Other keys need their own
// case.
std::optional<Key> key_from_sdl(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
        return Key::Enter;
    case SDLK_KP_ENTER:
        return Key::KeypadEnter;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_AC_BACK:
        return Key::Escape; // a phone's back button is the back key
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_LSHIFT:
        return Key::LeftShift;
    case SDLK_RSHIFT:
        return Key::RightShift;
    case SDLK_LCTRL:
        return Key::LeftCtrl;
    case SDLK_RCTRL:
        return Key::RightCtrl;
    case SDLK_LALT:
        return Key::LeftAlt;
    case SDLK_RALT:
        return Key::RightAlt;
    case SDLK_MINUS:
        return Key::Minus;
    case SDLK_EQUALS:
        return Key::Equals;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_SLASH:
        return Key::Slash;
    default:
        return std::nullopt;
    }
}

// Maps by name rather than by casting, so the GamepadButton order is free to differ from SDL's.
// Buttons without a case give nothing.
std::optional<GamepadButton> button_from_sdl(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return GamepadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

std::optional<GamepadAxis> axis_from_sdl(Uint8 a) {
    switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return GamepadAxis::RightTrigger;
    default:
        return std::nullopt;
    }
}

// Input receives 0 for left, 1 for middle and 2 for right, while SDL numbers its buttons from 1.
// Other buttons become -1, which is still passed on to feed_mouse_button.
int mouse_button_from_sdl(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    default:
        return -1;
    }
}

// SDL_GameControllerFromInstanceID finds only controllers that have been opened, so a pad that is
// plugged in but failed to open doesn't count. The loop runs over device indices, which must be
// turned into instance ids for that lookup.
bool any_controller_open() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i) &&
            SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
            return true;
    return false;
}

} // namespace

bool feed_sdl_event(Input& input, const void* sdl_event, Vec2 pointer_scale) {
    if (!sdl_event) return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    const Vec2 screen = input.screen_size();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat while a key is held is not a new press, so it is consumed without reaching
        // Input.
        if (e.key.repeat) return true;
        if (auto k = key_from_sdl(e.key.keysym.sym)) input.feed_key(*k, e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        // With a 960-point-wide window and a 1920-pixel drawable the scale is 2, so x = 100
        // becomes 200.
        input.feed_mouse_move(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) *
                              pointer_scale);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;
        input.feed_mouse_button(
            mouse_button_from_sdl(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
            Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * pointer_scale);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window, so they are multiplied by the screen size
        // and not by pointer_scale: 0.5 on a 1920-pixel width gives 960. The finger id ties later
        // moves and the release to this touch.
        const Vec2 p = Vec2(e.tfinger.x, e.tfinger.y) * screen;
        const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
            input.feed_touch_down(id, p);
        else if (e.type == SDL_FINGERMOTION)
            input.feed_touch_move(id, p);
        else
            input.feed_touch_up(id, p);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // In this event `which` is a device index, as SDL_GameControllerOpen expects; in the
        // removal event below it is an instance id. The two are not interchangeable.
        if (SDL_GameControllerOpen(e.cdevice.which)) input.feed_gamepad_connected(true);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which))
            SDL_GameControllerClose(c);
        // Asked after the close, so the removed pad's handle is released first. The gamepad stays
        // connected as long as another open controller remains.
        input.feed_gamepad_connected(any_controller_open());
        return true;
    case SDL_CONTROLLERAXISMOTION:
        // Full deflection, 32767, becomes 1.0, and SDL's lowest value, -32768, lands just below
        // -1. The sign is kept, since bindings tell the two halves of a stick apart by it. The
        // pad's id is not passed on, so every open controller feeds the same axes.
        if (auto a = axis_from_sdl(e.caxis.axis))
            input.feed_gamepad_axis(*a, static_cast<float>(e.caxis.value) / 32767.0f);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto b = button_from_sdl(e.cbutton.button))
            input.feed_gamepad_button(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_WINDOWEVENT:
        // Key and button releases that happen while another window has focus may not arrive here,
        // which would leave inputs stuck down. The result is false even so, because this is a
        // window event and not an input event.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.release_all();
        return false;
    default:
        return false;
    }
}

} // namespace siren
