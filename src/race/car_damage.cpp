/*
 * Turns hurdle hits into damage steps on the panel. A hit enters through AddDamage, which counts
 * it only when the cooldown in timeLeft has run out, and on_fixed_update counts that cooldown
 * down. The count then selects the picture and health text, and the fourth hit hands over to
 * RewardedAds on the fail screen.
 */
#include "race/car_damage.h"

#include "platform/core/assert.h"
#include "platform/prefs/prefs_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/saved_state.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"

namespace siren {

void CarDamage::check_wiring() const {
    SIREN_ASSERT(crackedScreenImage, "CarDamage: crackedScreenImage is not set");
    SIREN_ASSERT(DamageTxt, "CarDamage: DamageTxt is not set");
    SIREN_ASSERT(FailScreen, "CarDamage: FailScreen is not set");
    SIREN_ASSERT(carDmgImage, "CarDamage: carDmgImage is not set");
}

void CarDamage::on_create() {
    instance.reset(this);
}

void CarDamage::on_start() {
    gameplayType = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
    DamageCount = 0;
    if (saved_state::gameplay_type(gameplayType) == GameplayType::Ramps) {
        // The panel and its picture are gone from now on; there is no picture left to show.
        engine().destroy(game_object());
        return;
    }
    show_car(0);
}

void CarDamage::on_fixed_update() {
    // Counted in physics steps: whether a second hit counts must not depend on the frame rate.
    if (timeLeft <= 0.0f) return;
    timeLeft -= engine().time().fixed_delta_time;
    // Clamped to exactly 0 because AddDamage compares with 0; a small negative rest would block
    // further hits for good.
    if (timeLeft < 0.0f) timeLeft = 0.0f;
}

void CarDamage::AddDamage() {
    if (timeLeft != 0.0f) return;
    timeLeft = kCooldownSeconds;
    ++DamageCount;
    // Passes the total and not an increment, so the level's number always matches this counter.
    if (level) level->hitsTaken = DamageCount;
    if (crackedScreenImage)
        crackedScreenImage->set_active(true);
    else
        engine().log().error("CarDamage: crackedScreenImage is not set");
    // The overlay's 1 s is shorter than the 2 s cooldown, so the hide for one hit is due before
    // the next hit can count.
    invoke(&CarDamage::HideCrackedScreen, kCrackedSeconds);

    struct Step {
        std::size_t picture;
        const char* health;
    };
    // Indexed by the count minus 1: the third hit takes entry 2, which is picture 2 with "33%".
    static constexpr Step kSteps[] = {{1, "80%"}, {1, "50%"}, {2, "33%"}, {2, "0%"}};
    // Keeps the index within the four entries; a fifth hit stops here, so the lose panel is not
    // requested again.
    if (DamageCount < 1 || DamageCount > 4) return;
    const Step& step = kSteps[DamageCount - 1];
    show_car(step.picture);
    if (DamageTxt)
        DamageTxt->set_text(step.health);
    else
        engine().log().error("CarDamage: DamageTxt is not set");
    if (DamageCount != 4) return;
    engine().log().info("Wrecked: the run is over");
    if (!FailScreen) {
        engine().log().error("CarDamage: FailScreen is not set");
        return;
    }
    FailScreen->set_active(true);
    if (auto* rewarded = FailScreen->get<RewardedAds>())
        rewarded->ForceShowLose();
    else
        engine().log().error("CarDamage: no RewardedAds on FailScreen");
}

void CarDamage::HideCrackedScreen() {
    if (crackedScreenImage) crackedScreenImage->set_active(false);
}

void CarDamage::show_car(std::size_t entry) {
    if (!carDmgImage) {
        engine().log().error("CarDamage: carDmgImage is not set");
        return;
    }
    auto* image = carDmgImage->get<ui::Image>();
    // The index is checked because carImages is filled from outside and may hold fewer than three
    // pictures.
    if (!image || entry >= carImages.size()) {
        engine().log().error("CarDamage: no image widget or car picture to show");
        return;
    }
    image->sprite = carImages[entry];
}

} // namespace siren
