#include "menu/grow_and_shrink.h"

#include "platform/ui/text.h"

namespace siren {

void GrowAndShrink::on_create() {
    text = game_object().get<ui::Text>();
    if (!(approachSpeed > 0.0f) || growthBound == shrinkBound) {
        engine().log().error("GrowAndShrink: bounds must differ and the speed be positive on " +
                             game_object().name());
        return;
    }
    routine = start_routine(pulse());
}

// One step toward `bound`; false once it lies on the bound.
bool GrowAndShrink::approach(float bound) {
    if (currentRatio == bound) return false;
    const float gap = bound - currentRatio;
    if (gap > approachSpeed)
        currentRatio += approachSpeed;
    else if (gap < -approachSpeed)
        currentRatio -= approachSpeed;
    else
        currentRatio = bound;
    if (text) text->transform().set_local_scale(Vec3(currentRatio));
    return true;
}

Routine GrowAndShrink::pulse() {
    while (keepGoing) {
        while (approach(growthBound)) co_await EndOfFrame{};
        while (approach(shrinkBound)) co_await EndOfFrame{};
    }
}

} // namespace siren
