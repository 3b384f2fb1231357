#pragma once
// Small behaviours the game's scenes use around the game classes: the loading bar, the chase
// camera, and the driver's input from keyboard and gamepad.

#include <functional>

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Image;
class Text;
} // namespace ui

/// Sets a filled image (and an optional percent label) to the loader's progress every frame.
class LoadingBar final : public Behaviour {
public:
    Ref<ui::Image> fill;
    Ref<ui::Text> percent;
    void on_update() override;
};

/// Follows the active player car from behind and above, easing toward its place.
class ChaseCamera final : public Behaviour {
public:
    float distance = 7.5f; ///< metres behind the car
    float height = 3.0f;   ///< metres above it
    float look_ahead = 4.0f;
    float position_rate = 5.0f; ///< 1/s
    void on_late_update() override;

private:
    bool m_placed = false;
};

/// Feeds the player's driving input (keyboard, gamepad, touch buttons) to the active player car
/// while the driving controls are shown; the autopilot, when present, drives instead.
class PlayerDriver final : public Behaviour {
public:
    Ref<GameObject> controls; ///< the driving controls; input counts only while they are active
    void on_start() override;
    void on_update() override;

private:
    bool m_autopilot = false;
};

/// A countdown label's look: when it appears it pops from large to its size and fades out
/// over `seconds` of game time. The object stays active; only the text fades.
class CountdownLabel final : public Behaviour {
public:
    float seconds = 0.9f;
    bool long_beep = false; ///< the beep it sounds when it appears: long for "Go"
    void on_enable() override;
    void on_update() override;

private:
    float m_age = 0.0f;
    bool m_beeped = false;
};

/// Shows the end countdown's number only while a countdown runs.
class EndCountDisplay final : public Behaviour {
public:
    Ref<ui::Text> text;
    void on_late_update() override;
};

/// Fills the end screen's result line (stars and time) when the end screen appears.
class EndScreenResults final : public Behaviour {
public:
    Ref<ui::Image> stars[3]; ///< lit gold for each star earned
    Ref<ui::Text> time;
    void on_enable() override;
};

/// Runs `action` when the back key (Escape, or the gamepad's B) goes down.
class BackKey final : public Behaviour {
public:
    std::function<void()> action;
    void on_update() override;
};

/// Turns a slowly spinning showroom turntable.
class Turntable final : public Behaviour {
public:
    float degrees_per_second = 12.0f;
    void on_update() override;
};

} // namespace siren
