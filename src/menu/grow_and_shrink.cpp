/*
 * Drives a text's scale from a coroutine: pulse picks the bound and waits for the frame's end, and
 * approach moves currentRatio one step and copies it to the text. A missing text does not stop the
 * ratio from running.
 */
#include "menu/grow_and_shrink.h"

#include "platform/ui/text.h"

namespace siren {

void GrowAndShrink::on_create() {
    text = game_object().get<ui::Text>();
    // Written as a negated comparison so that a NaN speed is rejected too.
    if (!(approachSpeed > 0.0f) || growthBound == shrinkBound) {
        engine().log().error("GrowAndShrink: bounds must differ and the speed be positive on " +
                             game_object().name());
        return;
    }
    routine = start_routine(pulse());
}

void GrowAndShrink::approach(float bound) {
    const float gap = bound - currentRatio;
    // A gap no larger than one step snaps to the bound: at 1.99 with bound 2.0 and step 0.02 the
    // ratio becomes exactly 2.0. The inner loop of pulse needs that exact match to end.
    if (gap > approachSpeed)
        currentRatio += approachSpeed;
    else if (gap < -approachSpeed)
        currentRatio -= approachSpeed;
    else
        currentRatio = bound;
    if (text) text->transform().set_local_scale(Vec3(currentRatio));
}

// One step at the end of every frame, the creation frame first.
Routine GrowAndShrink::pulse() {
    while (keepGoing) {
        for (const float bound : {growthBound, shrinkBound})
            while (currentRatio != bound) {
                co_await EndOfFrame{};
                approach(bound);
            }
    }
}

} // namespace siren
