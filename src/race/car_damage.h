#pragma once
// The damage panel of a bump level: counts hurdle hits (at most one every 2 s of game time),
// flashes the cracked-screen overlay for 1 s, shows the health left with a picture of the car,
// and on the fourth hit ends the run on the fail screen's lose panel. On ramp levels the panel
// removes itself at start.

#include "platform/scene/engine.h"
#include "platform/ui/ui_sprite.h"

#include <vector>

namespace siren {

namespace ui {
class Text;
}

class EndLevelScript;

class CarDamage final : public Behaviour {
public:
    /// The counter the crash detectors notify; empty on ramp levels (the panel is destroyed).
    inline static Ref<CarDamage> instance;

    std::vector<ui::UiSprite> carImages; ///< 0 intact, 1 damaged, 2 wrecked
    Ref<GameObject> carDmgImage;         ///< carries the image widget showing the car
    int DamageCount = 0;
    Ref<ui::Text> DamageTxt;            ///< the health left, in percent
    Ref<GameObject> FailScreen;         ///< carries RewardedAds
    float timeLeft = 0.0f;              ///< game seconds until a hit can count again
    Ref<GameObject> crackedScreenImage; ///< the overlay over the view
    int gameplayType = 0;
    /// The level controller, told every counted hit for the stars (optional).
    Ref<EndLevelScript> level;

    /// Seconds of game time between two counted hits, and of the overlay.
    static constexpr float kCooldownSeconds = 2.0f;
    static constexpr float kCrackedSeconds = 1.0f;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_create() override;
    /// Reads the gameplay type; on ramps destroys the panel. Shows picture 0.
    void on_start() override;
    /// The cooldown: counts timeLeft down by the frame's game time, to exactly 0.
    void on_fixed_update() override;

    /// Counts a hit unless the cooldown runs: the overlay for 1 s, then the damage step of the
    /// new count ("80%", "50%", "33%", "0%" and the lose panel); from the fifth hit on only
    /// the overlay and the cooldown.
    void AddDamage();
    void HideCrackedScreen();

private:
    void show_car(std::size_t entry);
};

} // namespace siren
