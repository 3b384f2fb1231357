/*
 * Shows the stored video count of the carousel's current car in a text widget, which is looked up
 * once at creation and rewritten on each enable.
 */
#include "progress/count_rewarded_car_video.h"

#include "platform/prefs/prefs_system.h"
#include "platform/ui/text.h"
#include "progress/garage_carousel.h"
#include "progress/saved_state.h"

namespace siren {

void CountRewardedCarVideo::on_create() {
    instance = this;
    text = game_object().get<ui::Text>();
}

void CountRewardedCarVideo::on_enable() {
    ShowVideoCountRewarded();
}

void CountRewardedCarVideo::ShowVideoCountRewarded() {
    if (!text) {
        engine().log().error("CountRewardedCarVideo: no text widget on " + game_object().name());
        return;
    }
    // Read afresh on each call; a later change of car or count shows only after another call.
    const int count = engine().service<PrefStore>().get_int(
        saved_state::is_car_bought_with_rewarded(GarageCarousel::carIndex));
    text->set_text("WATCH " + std::to_string(count) + "/5 VIDEOS TO UNLOCK");
}

} // namespace siren
