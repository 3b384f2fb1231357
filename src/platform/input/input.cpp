/*
 * Turns fed key, mouse, touch and gamepad events into per-frame state, and that state into driving
 * actions. begin_frame must run before a frame's events are fed: it clears the pressed and
 * released marks and remembers the old axes and actions, against which the queries find changes.
 * The feed methods then update held state and marks, and the action queries combine the bound
 * sources on demand. Key changes can also be recorded against physics steps and played back
 * through the same feed_key path as live input.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace siren {
namespace {

// Rescales what lies beyond the dead zone to 0..1, so the value grows from 0 at its edge instead
// of jumping. With a dead zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The negated test also
// sends NaN to 0, and a dead zone of 1 or more returns before the division, whose divisor would be
// zero or negative.
float shape(float v, float dead_zone) {
    if (!(v > dead_zone)) return 0.0f;
    if (dead_zone >= 1.0f) return 1.0f;
    return std::min(1.0f, (v - dead_zone) / (1.0f - dead_zone));
}

bool is_trigger(GamepadAxis a) {
    return a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
}

} // namespace

Input::Input(InputSettings settings) : m_settings(settings) {}

void Input::begin_frame() {
    m_key_down.fill(false);
    m_key_up.fill(false);
    m_mouse_down.fill(false);
    m_mouse_up.fill(false);
    m_pad_down.fill(false);
    m_pad_up.fill(false);
    // Axes keep their value until the next report, so they are copied, not cleared; source_down
    // compares the two sets.
    m_axes_previous = m_axes;

    // Packs the surviving touches to the front in place; kept never passes i, so no unread touch
    // is overwritten. A touch that ended stays readable for the frame in which it ended and is
    // dropped here.
    int kept = 0;
    for (int i = 0; i < m_touch_count; ++i) {
        Touch t = m_touches[static_cast<std::size_t>(i)];
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        t.phase = TouchPhase::Stationary;
        t.delta = Vec2(0.0f);
        t.began_this_frame = false;
        m_touches[static_cast<std::size_t>(kept++)] = t;
    }
    m_touch_count = kept;

    // No event of the new frame has been fed yet, so this captures the actions as the last frame
    // left them. Feeding first would make a new press look old, and action_down would miss it.
    for (std::size_t a = 0; a < kDrivingActionCount; ++a)
        m_action_held_previous[a] = action_held(static_cast<DrivingAction>(a));
}

void Input::feed_key(Key key, bool down) {
    const std::size_t k = index(key);
    if (k >= kKeyCount) return;
    // Only a change of state counts: a repeated down for a held key sets no new mark. The marks
    // are separate from the held state, so a key tapped within one frame ends up not held but with
    // both marks set.
    if (down && !m_key_held[k]) {
        m_key_held[k] = true;
        m_key_down[k] = true;
        m_last_device = InputDevice::Keyboard;
    } else if (!down && m_key_held[k]) {
        m_key_held[k] = false;
        m_key_up[k] = true;
    }
}

bool Input::feed_key(std::string_view name, bool down) {
    const auto key = key_from_name(name);
    if (!key) return false;
    feed_key(*key, down);
    return true;
}

// Moving the mouse does not make it the last used device; only a button press does.
void Input::feed_mouse_move(Vec2 pixels) {
    m_mouse_position = pixels;
    m_has_mouse = true;
}

void Input::feed_mouse_button(int button, bool down, Vec2 pixels) {
    // The position is taken even when the button number is out of range.
    feed_mouse_move(pixels);
    if (button < 0 || button >= kMouseButtons) return;
    const auto b = static_cast<std::size_t>(button);
    if (down && !m_mouse_held[b]) {
        m_mouse_held[b] = true;
        m_mouse_down[b] = true;
        m_last_device = InputDevice::Mouse;
    } else if (!down && m_mouse_held[b]) {
        m_mouse_held[b] = false;
        m_mouse_up[b] = true;
    }
}

Touch* Input::find_touch(std::int64_t device_finger) {
    for (int i = 0; i < m_touch_count; ++i) {
        Touch& t = m_touches[static_cast<std::size_t>(i)];
        // A finger that lifted this frame is finished; the same device id touching again is a
        // new touch.
        if (t.device_finger == device_finger && t.phase != TouchPhase::Ended &&
            t.phase != TouchPhase::Canceled)
            return &t;
    }
    return nullptr;
}

// Starts a touch for a finger that is not already down; a second down for the same finger is
// treated as a move. When the list is full the touch is dropped, and its later moves and lift are
// ignored because find_touch does not find it.
void Input::feed_touch_down(std::int64_t device_finger, Vec2 pixels) {
    if (find_touch(device_finger)) {
        feed_touch_move(device_finger, pixels);
        return;
    }
    if (m_touch_count >= kMaxTouches) return;
    auto taken = [&](int id) {
        for (int i = 0; i < m_touch_count; ++i)
            if (m_touches[static_cast<std::size_t>(i)].finger_id == id) return true;
        return false;
    };
    // Takes the smallest id not in the list: with 0 and 2 in use, the new touch gets 1. A touch
    // that ended this frame still holds its id, so two touches in the list never share one.
    int id = 0;
    while (taken(id))
        ++id;
    Touch& t = m_touches[static_cast<std::size_t>(m_touch_count++)];
    t = Touch{};
    t.finger_id = id;
    t.phase = TouchPhase::Began;
    t.position = pixels;
    t.began_this_frame = true;
    t.device_finger = device_finger;
    m_last_device = InputDevice::Touch;
}

void Input::feed_touch_move(std::int64_t device_finger, Vec2 pixels) {
    Touch* t = find_touch(device_finger);
    if (!t) return;
    // Adds up all moves of the frame: from x = 10 to 14 and then 20 gives a delta of 10.
    // begin_frame sets it back to zero.
    t->delta += pixels - t->position;
    t->position = pixels;
    // A new touch stays Began for its whole first frame even if it moves, so readers do not miss
    // its start.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

// Only marks the touch as finished, with its last movement counted; the next begin_frame removes
// it.
void Input::feed_touch_up(std::int64_t device_finger, Vec2 pixels, bool canceled) {
    Touch* t = find_touch(device_finger);
    if (!t) return;
    t->delta += pixels - t->position;
    t->position = pixels;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::feed_gamepad_connected(bool connected) {
    m_pad_connected = connected;
    if (connected) return;
    // Releasing through feed_gamepad_button sets the released marks, so a button held when the pad
    // goes away still gets its release.
    for (std::size_t b = 0; b < kGamepadButtonCount; ++b)
        feed_gamepad_button(static_cast<GamepadButton>(b), false);
    m_axes.fill(0.0f);
}

void Input::feed_gamepad_axis(GamepadAxis axis, float value) {
    const auto a = static_cast<std::size_t>(axis);
    // NaN has to be refused here, because clamp would let it through to the stored axis.
    if (a >= kGamepadAxisCount || !std::isfinite(value)) return;
    m_axes[a] = std::clamp(value, is_trigger(axis) ? 0.0f : -1.0f, 1.0f);
    // A resting stick drifts a little; only a deliberate move says the player took the pad.
    if (std::fabs(m_axes[a]) > 0.5f) m_last_device = InputDevice::Gamepad;
}

void Input::feed_gamepad_button(GamepadButton button, bool down) {
    const auto b = static_cast<std::size_t>(button);
    if (b >= kGamepadButtonCount) return;
    if (down && !m_pad_held[b]) {
        m_pad_held[b] = true;
        m_pad_down[b] = true;
        m_last_device = InputDevice::Gamepad;
    } else if (!down && m_pad_held[b]) {
        m_pad_held[b] = false;
        m_pad_up[b] = true;
    }
}

// Lets go of everything through the feed methods, so held keys and buttons get their released
// marks. Touches still down become Canceled, while one that already Ended keeps its normal end.
void Input::release_all() {
    for (std::size_t k = 0; k < kKeyCount; ++k)
        feed_key(static_cast<Key>(k), false);
    for (int b = 0; b < kMouseButtons; ++b)
        feed_mouse_button(b, false, m_mouse_position);
    for (int i = 0; i < m_touch_count; ++i) {
        Touch& t = m_touches[static_cast<std::size_t>(i)];
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
    }
    for (std::size_t b = 0; b < kGamepadButtonCount; ++b)
        feed_gamepad_button(static_cast<GamepadButton>(b), false);
    m_axes.fill(0.0f);
}

bool Input::key_down(std::string_view name) const {
    const auto k = key_from_name(name);
    return k && key_down(*k);
}

bool Input::key_held(std::string_view name) const {
    const auto k = key_from_name(name);
    return k && key_held(*k);
}

bool Input::key_up(std::string_view name) const {
    const auto k = key_from_name(name);
    return k && key_up(*k);
}

// While back is captured this stays false; back_down_raw still reports the press.
bool Input::back_down() const {
    return !m_back_captured && back_down_raw();
}

bool Input::back_down_raw() const {
    return key_down(Key::Escape) || action_down(DrivingAction::Back);
}

float Input::source_value(InputSource s) const {
    switch (s.kind) {
    case InputSource::Kind::Key:
        return s.code < kKeyCount && m_key_held[s.code] ? 1.0f : 0.0f;
    case InputSource::Kind::PadButton:
        return s.code < kGamepadButtonCount && m_pad_held[s.code] ? 1.0f : 0.0f;
    case InputSource::Kind::PadAxisPositive:
    case InputSource::Kind::PadAxisNegative: {
        if (s.code >= kGamepadAxisCount) return 0.0f;
        const auto axis = static_cast<GamepadAxis>(s.code);
        const float raw = m_axes[s.code];
        const float v = s.kind == InputSource::Kind::PadAxisPositive ? raw : -raw;
        return shape(v,
                     is_trigger(axis) ? m_settings.trigger_dead_zone : m_settings.stick_dead_zone);
    }
    }
    return 0.0f;
}

// Needed for axes only: keys and buttons carry their own pressed marks, which source_down reads
// directly.
float Input::source_previous_value(InputSource s) const {
    if (s.kind != InputSource::Kind::PadAxisPositive &&
        s.kind != InputSource::Kind::PadAxisNegative)
        return 0.0f;
    if (s.code >= kGamepadAxisCount) return 0.0f;
    const auto axis = static_cast<GamepadAxis>(s.code);
    const float raw = m_axes_previous[s.code];
    const float v = s.kind == InputSource::Kind::PadAxisPositive ? raw : -raw;
    return shape(v, is_trigger(axis) ? m_settings.trigger_dead_zone : m_settings.stick_dead_zone);
}

bool Input::source_down(InputSource s) const {
    switch (s.kind) {
    case InputSource::Kind::Key:
        return s.code < kKeyCount && m_key_down[s.code];
    case InputSource::Kind::PadButton:
        return s.code < kGamepadButtonCount && m_pad_down[s.code];
    case InputSource::Kind::PadAxisPositive:
    case InputSource::Kind::PadAxisNegative:
        // An axis has no pressed mark, so a press is the crossing of the threshold between frames.
        // With a threshold of 0.5, going from 0.4 to 0.6 is a press, but 0.6 to 0.9 is not.
        return source_previous_value(s) < m_settings.press_threshold &&
               source_value(s) >= m_settings.press_threshold;
    }
    return false;
}

float Input::action_value(DrivingAction action) const {
    const auto a = static_cast<std::size_t>(action);
    if (a >= kDrivingActionCount) return 0.0f;
    // The strongest source wins and sources are not summed, so a key and a stick bound to the same
    // action together still give at most 1.
    float v = 0.0f;
    const InputBindings::List& list = m_bindings.actions[a];
    for (std::size_t i = 0; i < list.count; ++i)
        v = std::max(v, source_value(list.sources[i]));
    return v;
}

bool Input::action_held(DrivingAction action) const {
    return action_value(action) >= m_settings.press_threshold;
}

bool Input::action_down(DrivingAction action) const {
    const auto a = static_cast<std::size_t>(action);
    // An action already held last frame is not pressed anew, even when a second source bound to it
    // goes down.
    if (a >= kDrivingActionCount || m_action_held_previous[a]) return false;
    if (action_held(action)) return true;
    // Pressed and released again before the frame ran.
    const InputBindings::List& list = m_bindings.actions[a];
    for (std::size_t i = 0; i < list.count; ++i)
        if (source_down(list.sources[i])) return true;
    return false;
}

bool Input::action_up(DrivingAction action) const {
    const auto a = static_cast<std::size_t>(action);
    return a < kDrivingActionCount && m_action_held_previous[a] && !action_held(action);
}

float Input::steer() const {
    // Opposite directions cancel: 1 to the right and 0.25 to the left give 0.75.
    return std::clamp(action_value(DrivingAction::SteerRight) -
                          action_value(DrivingAction::SteerLeft),
                      -1.0f, 1.0f);
}

// Like action_value, but counts only the axis sources when analog is true, and only keys and pad
// buttons when it is false.
float Input::action_value_of(DrivingAction action, bool analog) const {
    const auto a = static_cast<std::size_t>(action);
    if (a >= kDrivingActionCount) return 0.0f;
    float v = 0.0f;
    const InputBindings::List& list = m_bindings.actions[a];
    for (std::size_t i = 0; i < list.count; ++i) {
        const InputSource s = list.sources[i];
        const bool is_axis = s.kind == InputSource::Kind::PadAxisPositive ||
                             s.kind == InputSource::Kind::PadAxisNegative;
        if (is_axis == analog) v = std::max(v, source_value(s));
    }
    return v;
}

// Gives -1, 0 or 1 from keys and pad buttons alone; both directions together give 0.
float Input::steer_digital() const {
    const float right =
        action_value_of(DrivingAction::SteerRight, false) >= m_settings.press_threshold ? 1.0f
                                                                                        : 0.0f;
    const float left =
        action_value_of(DrivingAction::SteerLeft, false) >= m_settings.press_threshold ? 1.0f
                                                                                       : 0.0f;
    return right - left;
}

float Input::steer_analog() const {
    return std::clamp(action_value_of(DrivingAction::SteerRight, true) -
                          action_value_of(DrivingAction::SteerLeft, true),
                      -1.0f, 1.0f);
}

// --- key timelines ------------------------------------------------------------------------

void Input::on_scene_unloading() {
    // Playback ends with the scene: events not yet due are dropped, so they cannot fire in the
    // next one.
    m_scene_base = m_steps;
    m_playback.events.clear();
    m_play_next = 0;
}

void Input::on_frame_begin() {
    // What was fed since the last frame reaches the next physics step: stamp it with that step.
    if (m_recording) record_changes();
    apply_due_events();
}

// With events at steps 5 and 6 and a frame that runs both steps, on_frame_begin feeds the first;
// after step 5 the count becomes 6 and the second is fed here, ahead of its own step.
void Input::on_fixed_step(float) {
    ++m_steps;
    // Changes due before the next step are fed now, between the two steps, so that a frame
    // holding several steps sees each change at its own step.
    apply_due_events();
}

// Compares held state with what was last recorded and adds one event for each key that differs,
// all stamped with the current scene step.
void Input::record_changes() {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (m_key_held[k] == m_recorded_held[k]) continue;
        m_recorded_held[k] = m_key_held[k];
        m_record.events.push_back(
            {static_cast<std::uint32_t>(scene_steps()), static_cast<Key>(k), m_key_held[k]});
    }
}

void Input::start_recording() {
    m_recording = true;
    // Starting from nothing held makes the first pass record keys that are already down as
    // presses, so the timeline does not depend on earlier state.
    m_recorded_held.fill(false);
    m_record.events.clear();
    record_changes();
}

KeyTimeline Input::stop_recording() {
    if (!m_recording) return {};
    m_recording = false;
    return std::move(m_record);
}

// Replaces any timeline being played. Events for steps already reached are fed at once.
void Input::play(KeyTimeline timeline) {
    m_playback = std::move(timeline);
    m_play_next = 0;
    apply_due_events();
}

void Input::apply_due_events() {
    while (m_play_next < m_playback.events.size()) {
        const KeyEvent& e = m_playback.events[m_play_next];
        // Stops at the first event not yet due, so the events must be in step order; an early
        // event placed behind a later one would wait for it.
        if (e.step > scene_steps()) break;
        feed_key(e.key, e.down);
        ++m_play_next;
    }
}

} // namespace siren
