#pragma once
// The on-screen driving buttons: gas, brake, left, right and handbrake, plus pause and resume.
// No UI of its own: the UI wires its widgets' press and release events to these operations.
// While any button is held, and once more when the last one is released, the panel gives the
// active player car a DriveInput every frame; otherwise it leaves the car's input alone, so other
// input devices can drive.

#include "platform/scene/component.h"

#include <cstdint>

namespace siren {

enum class DriveButton : std::uint8_t { Gas, Brake, Left, Right, Handbrake };

class TouchDrivePanel final : public Behaviour {
public:
    /// When false the panel only holds the buttons' state and a driver that reads it (the
    /// player's driver, with its steering ramp) feeds the car.
    bool drives_car = true;

    void press(DriveButton button);
    void release(DriveButton button);
    bool is_pressed(DriveButton button) const;
    /// True while any button is held.
    bool any_pressed() const { return m_pressed != 0; }
    /// Releases every button.
    void release_all();

    void press_gas() { press(DriveButton::Gas); }
    void release_gas() { release(DriveButton::Gas); }
    void press_brake() { press(DriveButton::Brake); }
    void release_brake() { release(DriveButton::Brake); }
    void press_left() { press(DriveButton::Left); }
    void release_left() { release(DriveButton::Left); }
    void press_right() { press(DriveButton::Right); }
    void release_right() { release(DriveButton::Right); }
    void press_handbrake() { press(DriveButton::Handbrake); }
    void release_handbrake() { release(DriveButton::Handbrake); }

    /// Sets the game's time scale to 0.
    void pause();
    /// Sets the game's time scale back to 1.
    void resume();

    void on_update() override;
    void on_disable() override;

private:
    void feed();
    std::uint8_t m_pressed = 0;
    bool m_changed = false;
};

} // namespace siren
