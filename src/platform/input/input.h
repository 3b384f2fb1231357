#pragma once
// The player's input for one engine: touches, the primary mouse button, keys, the back key, a
// gamepad, and the driving actions built from them with remappable bindings.
//
// Feeding and frames. Events are fed through the `feed_*` calls (the SDL adapter in
// input_sdl.h, or tests and scripts directly). Frame-edge states ("went down this frame",
// touch phase Began/Ended) describe what was fed since the previous frame ended: the engine's
// end of frame calls begin_frame(), which clears the edges, drops ended touches and turns the
// others Stationary. The app's loop is therefore
//     input.begin_frame();   // optional: a no-op right after an engine frame
//     feed events;           // SDL events, or injected ones
//     engine.step(dt);       // behaviours and the UI read the state
// Use begin_frame() yourself only for an Input that is not added to an engine.
//
// Positions are pixels with the origin at the top-left corner of the screen, y down.

#include "platform/core/math.h"
#include "platform/input/gamepad.h"
#include "platform/input/input_bindings.h"
#include "platform/input/key.h"
#include "platform/scene/engine.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace siren {

enum class TouchPhase : unsigned char { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    /// Small id: the lowest id not held by another current touch when the finger went down
    /// (the first finger is 0). Stays with the finger until it lifts.
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.0f}; ///< pixels
    Vec2 delta{0.0f};    ///< pixels moved since the previous frame
    /// True in the frame the finger went down, even if it also lifted in that frame (its
    /// phase then reads Ended).
    bool began_this_frame = false;
    std::int64_t device_finger = 0; ///< the id the device gave the finger
};

struct InputSettings {
    float stick_dead_zone = 0.1f;    ///< stick travel (0..1) ignored around the centre
    float trigger_dead_zone = 0.05f; ///< trigger travel (0..1) ignored at rest
    float press_threshold = 0.5f;    ///< an analog input at or above this counts as held
};

/// One key change of a recorded timeline: the key went down (or up) before physics step `step`,
/// counted from the start of the scene it was recorded in.
struct KeyEvent {
    std::uint32_t step = 0;
    Key key = Key::A;
    bool down = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// The key changes of a drive, by physics step: replayed, they reach every physics step exactly
/// as they did when recorded, whatever the frame rate of either run.
struct KeyTimeline {
    std::vector<KeyEvent> events; ///< in step order
};

/// What kind of input the player used last: the screen shows touch buttons only after a touch.
enum class InputDevice : unsigned char { None, Keyboard, Mouse, Touch, Gamepad };

class Input final : public EngineSystem {
public:
    static constexpr int kMaxTouches = 10; ///< further fingers are ignored
    static constexpr int kMouseButtons = 3;

    explicit Input(InputSettings settings = {});

    /// Starts a new input frame (see the banner). Idempotent when nothing was fed in between.
    void begin_frame();
    void on_end_of_frame() override { begin_frame(); }
    /// The scene's physics steps count from 0 again.
    void on_scene_unloading() override;
    /// Recording and replay of key timelines run at physics-step boundaries.
    void on_frame_begin() override;
    void on_fixed_step(float dt) override;

    // --- key timelines ----------------------------------------------------------------------
    /// Starts recording key changes, stamped with the scene's physics steps (scene_steps()). Keys
    /// already held count as going down at the next step.
    void start_recording();
    /// Ends the recording and returns it (empty when none was running).
    KeyTimeline stop_recording();
    bool recording() const { return m_recording; }
    /// Replays `timeline` in the current scene: each key change is fed right before the scene's
    /// physics step it was recorded at (changes already due are fed at once). Replaces a replay
    /// that runs; a scene change ends it.
    void play(KeyTimeline timeline);
    /// True while a replay has events left.
    bool playing() const { return m_play_next < m_playback.events.size(); }
    /// Physics steps since the engine started (as counted by this system).
    std::uint64_t physics_steps() const { return m_steps; }
    /// Physics steps since the active scene was loaded.
    std::uint64_t scene_steps() const { return m_steps - m_scene_base; }
    /// The kind of device of the last press (key, button, touch, mouse click, stick move).
    InputDevice last_device() const { return m_last_device; }
    /// The device taken as the last used before any input arrives (a touch screen's browser
    /// starts as Touch, so on-screen controls show from the start); input then decides.
    void assume_device(InputDevice device) {
        if (m_last_device == InputDevice::None) m_last_device = device;
    }

    // --- feeding --------------------------------------------------------------------------
    /// Size of the screen in pixels, used to place touches given in 0..1 coordinates.
    void set_screen_size(Vec2 pixels) { m_screen_size = pixels; }
    Vec2 screen_size() const { return m_screen_size; }
    void feed_key(Key key, bool down);
    /// By key name (see key.h). False, and nothing fed, for an unknown name.
    bool feed_key(std::string_view name, bool down);
    void feed_mouse_move(Vec2 pixels);
    /// Button 0 is the primary button; 1 middle, 2 secondary. Other numbers are ignored.
    void feed_mouse_button(int button, bool down, Vec2 pixels);
    /// A finger touching down. A finger already down is treated as a move; an eleventh finger
    /// is ignored.
    void feed_touch_down(std::int64_t device_finger, Vec2 pixels);
    void feed_touch_move(std::int64_t device_finger, Vec2 pixels);
    /// A finger lifting (or cancelled by the system). Unknown fingers are ignored.
    void feed_touch_up(std::int64_t device_finger, Vec2 pixels, bool canceled = false);
    /// Connecting or disconnecting the gamepad; disconnecting releases its buttons and axes.
    void feed_gamepad_connected(bool connected);
    /// Sticks -1..1 (y positive down), triggers 0..1; values outside are clamped.
    void feed_gamepad_axis(GamepadAxis axis, float value);
    void feed_gamepad_button(GamepadButton button, bool down);
    /// Releases every key, button and touch (as when the window loses focus).
    void release_all();
    /// Whether the player can see and reach the game: false while its window is hidden or
    /// minimised or has lost the focus. The window feeds it every frame; true until told.
    void feed_in_sight(bool in_sight) { m_in_sight = in_sight; }
    bool in_sight() const { return m_in_sight; }

    void set_bindings(const InputBindings& bindings) { m_bindings = bindings; }
    const InputBindings& bindings() const { return m_bindings; }
    const InputSettings& settings() const { return m_settings; }

    // --- touches --------------------------------------------------------------------------
    int touch_count() const { return m_touch_count; }
    /// Touches in the order their fingers went down. `index` must be below touch_count().
    const Touch& touch(int index) const { return m_touches[static_cast<std::size_t>(index)]; }
    std::span<const Touch> touches() const {
        return {m_touches.data(), static_cast<std::size_t>(m_touch_count)};
    }

    // --- mouse ----------------------------------------------------------------------------
    /// Button 0 (primary) went down / is held / went up in this frame.
    bool mouse_button_down(int button = 0) const { return mouse_flag(m_mouse_down, button); }
    bool mouse_button_held(int button = 0) const { return mouse_flag(m_mouse_held, button); }
    bool mouse_button_up(int button = 0) const { return mouse_flag(m_mouse_up, button); }
    Vec2 mouse_position() const { return m_mouse_position; }
    /// True once any mouse event was fed.
    bool has_mouse() const { return m_has_mouse; }

    // --- keys -----------------------------------------------------------------------------
    bool key_down(Key key) const { return m_key_down[index(key)]; }
    bool key_held(Key key) const { return m_key_held[index(key)]; }
    bool key_up(Key key) const { return m_key_up[index(key)]; }
    /// By name (see key.h); false for an unknown name.
    bool key_down(std::string_view name) const;
    bool key_held(std::string_view name) const;
    bool key_up(std::string_view name) const;
    /// The back key (Escape, or whatever is bound to `back`) went down in this frame.
    bool back_down() const;
    /// The back key whatever holds it.
    bool back_down_raw() const;
    /// While set, back_down() reads false for everyone: something on top of the game (an ad's
    /// card) takes the back key itself through back_down_raw().
    void set_back_captured(bool captured) { m_back_captured = captured; }
    bool back_captured() const { return m_back_captured; }

    // --- gamepad --------------------------------------------------------------------------
    bool gamepad_connected() const { return m_pad_connected; }
    /// Raw axis value (no dead zone).
    float gamepad_axis(GamepadAxis axis) const { return m_axes[static_cast<std::size_t>(axis)]; }
    bool gamepad_button_down(GamepadButton b) const {
        return m_pad_down[static_cast<std::size_t>(b)];
    }
    bool gamepad_button_held(GamepadButton b) const {
        return m_pad_held[static_cast<std::size_t>(b)];
    }
    bool gamepad_button_up(GamepadButton b) const { return m_pad_up[static_cast<std::size_t>(b)]; }

    // --- driving actions ------------------------------------------------------------------
    /// 0..1: the strongest of the action's bound inputs.
    float action_value(DrivingAction action) const;
    bool action_held(DrivingAction action) const;
    /// Became held in this frame (or was pressed and released within it).
    bool action_down(DrivingAction action) const;
    bool action_up(DrivingAction action) const;
    float throttle() const { return action_value(DrivingAction::Throttle); }
    float brake() const { return action_value(DrivingAction::Brake); }
    /// -1 (full left) .. 1 (full right).
    float steer() const;
    /// The steering of the digital inputs alone (keys, buttons, touch buttons): -1, 0 or 1.
    float steer_digital() const;
    /// The steering of the analog inputs alone (sticks), past the stick dead zone: -1..1.
    float steer_analog() const;
    bool handbrake() const { return action_held(DrivingAction::Handbrake); }

private:
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    static bool mouse_flag(const std::array<bool, kMouseButtons>& flags, int button) {
        return button >= 0 && button < kMouseButtons && flags[static_cast<std::size_t>(button)];
    }
    float source_value(InputSource s) const;
    float source_previous_value(InputSource s) const;
    bool source_down(InputSource s) const;
    Touch* find_touch(std::int64_t device_finger);
    float action_value_of(DrivingAction action, bool analog) const;
    void apply_due_events();
    void record_changes();

    InputSettings m_settings;
    InputBindings m_bindings = InputBindings::defaults();
    Vec2 m_screen_size{1280.0f, 720.0f};

    std::array<bool, kKeyCount> m_key_held{};
    std::array<bool, kKeyCount> m_key_down{};
    std::array<bool, kKeyCount> m_key_up{};

    std::array<bool, kMouseButtons> m_mouse_held{};
    std::array<bool, kMouseButtons> m_mouse_down{};
    std::array<bool, kMouseButtons> m_mouse_up{};
    Vec2 m_mouse_position{0.0f};
    bool m_has_mouse = false;
    bool m_back_captured = false;
    bool m_in_sight = true;

    std::array<Touch, kMaxTouches> m_touches{};
    int m_touch_count = 0;

    bool m_pad_connected = false;
    std::array<float, kGamepadAxisCount> m_axes{};
    std::array<float, kGamepadAxisCount> m_axes_previous{};
    std::array<bool, kGamepadButtonCount> m_pad_held{};
    std::array<bool, kGamepadButtonCount> m_pad_down{};
    std::array<bool, kGamepadButtonCount> m_pad_up{};

    std::array<bool, kDrivingActionCount> m_action_held_previous{};

    InputDevice m_last_device = InputDevice::None;
    std::uint64_t m_steps = 0;
    std::uint64_t m_scene_base = 0;
    bool m_recording = false;
    std::array<bool, kKeyCount> m_recorded_held{};
    KeyTimeline m_record;
    KeyTimeline m_playback;
    std::size_t m_play_next = 0;
};

} // namespace siren
