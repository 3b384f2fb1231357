#include "race/continue_offer.h"

#include "platform/core/assert.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "race/rewarded_ads.h"

#include <cmath>

namespace siren {

void ContinueOffer::check_wiring() const {
    SIREN_ASSERT(rewarded, "ContinueOffer: rewarded is not set");
}

namespace {
// The countdown shows one digit, without building a string each frame.
const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
} // namespace

void ContinueOffer::on_enable() {
    m_left = settings.seconds;
    // No countdown value rounds up to -1, so the next show writes the digit again.
    m_shown = -1;
    show();
}

void ContinueOffer::on_update() {
    if (m_left <= 0.0f) return;
    // Out of sight (a hidden or minimised window, another in front) the offer holds: a player
    // who looked away finds it where they left it. Optional: a race without input has a sight.
    if (const Input* input = engine().find_service<Input>(); input && !input->in_sight()) return;
    m_left -= engine().time().delta_time;
    if (m_left <= 0.0f) {
        m_left = 0.0f;
        show();
        if (rewarded)
            rewarded->ForceShowLose();
        else
            engine().log().error("ContinueOffer: rewarded is not set");
        return;
    }
    show();
}

void ContinueOffer::show() {
    if (bar) bar->fill_amount = settings.seconds > 0.0f ? m_left / settings.seconds : 0.0f;
    // Rounded up, so 4.2 seconds shows 5 and 0 appears only at the end.
    const int whole = static_cast<int>(std::ceil(m_left));
    if (whole == m_shown || !countdownText) return;
    m_shown = whole;
    const int clamped = whole < 0 ? 0 : (whole > 9 ? 9 : whole);
    countdownText->set_text(kDigits[clamped]);
}

void ContinueOffer::Continue() {
    if (!rewarded) {
        engine().log().error("ContinueOffer: rewarded is not set");
        return;
    }
    const int before = rewarded->continues();
    rewarded->StartContinue();
    // No ad was ready, which on a phone means no connection.
    if (rewarded && rewarded->continues() == before) rewarded->ShowNoInternet();
}

} // namespace siren
