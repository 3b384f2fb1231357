/*
 * Turns the race's state into HUD text and colours. on_start collects the checkpoints and the
 * stored best time, then runs the touch and checkpoint updates once so their first values are in
 * place. After that on_update compares speed, clock and checkpoint count with the values last
 * written and formats text when they differ. A rise in the count leads through update_checkpoints
 * to the flash, the banner, the split and on_checkpoint; the level's end leads through update_best
 * to the finish split and the saved time. The finish split sets m_finish_split, which shuts off
 * checkpoint splits and their fade.
 */
#include "race/race_hud.h"

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "race/check_point.h"
#include "race/end_level_script.h"
#include "race/race_splits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace siren {

namespace {

constexpr Color kFlash{1.0f, 0.78f, 0.16f, 0.95f};

} // namespace

int RaceHud::format_time(float seconds, char* out, int size) {
    // Written as a negated comparison so that NaN, which fails any comparison, becomes 0 along
    // with negative times.
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    // At most 999:59.99, so the text always fits the clock's buffer.
    const long cs =
        std::clamp(std::lround(static_cast<double>(seconds) * 100.0), 0L, 999L * 6000L + 5999L);
    // Works on whole hundredths, so rounding carries into seconds and minutes: 65.437 s becomes
    // 6544, giving 6544 / 6000 = 1, 65 % 60 = 5 and 44, written as "1:05.44".
    const int n = std::snprintf(out, static_cast<std::size_t>(size), "%ld:%02ld.%02ld", cs / 6000,
                                (cs / 100) % 60, cs % 100);
    // snprintf returns the length the full text would need, so the result is capped at what fits
    // before the terminator.
    return n < 0 ? 0 : std::min(n, size - 1);
}

void RaceHud::on_start() {
    // The level is active by now (it is switched on at the scene's first frame): its
    // checkpoints are the ones to count.
    std::vector<CheckPoint*> found;
    engine().find_objects_of_type<CheckPoint>(found);
    m_points.reserve(found.size());
    for (CheckPoint* c : found)
        m_points.emplace_back(c);
    if (!best_time_key.empty()) m_best = engine().service<PrefStore>().get_float(best_time_key);
    // The banner's text outgrows the short-string buffer ("CHECKPOINT 12 / 15"): room for it
    // now, so that passing a checkpoint allocates nothing.
    if (checkpoint_banner) checkpoint_banner->text.reserve(40);
    // One flag serves the HUD's split and the end screen's, so both font styles must have the
    // glyph. Without a UI system the flag keeps its default, true.
    if (const auto* ui = engine().find_service<ui::UiSystem>())
        m_minus_sign = ui->fonts().has_glyph(0x2212, ui::FontStyle::Regular) &&
                       ui->fonts().has_glyph(0x2212, ui::FontStyle::Bold);
    for (Ref<ui::Text>* t : {&split, &end_split})
        if (*t) {
            (*t)->text.reserve(24);
            (*t)->set_text("");
            (*t)->game_object().set_active(false);
        }
    char buf[32];
    if (par && level) {
        char t[16];
        format_time(level->parTime, t, sizeof t);
        std::snprintf(buf, sizeof buf, "PAR %s", t);
        par->set_text(buf);
    }
    if (best) {
        char t[16];
        if (m_best > 0.0f) format_time(m_best, t, sizeof t);
        std::snprintf(buf, sizeof buf, "BEST %s", m_best > 0.0f ? t : "--");
        best->set_text(buf);
    }
    update_touch_buttons();
    update_checkpoints();
}

void RaceHud::on_update() {
    update_touch_buttons();
    if (speed) {
        const CarSceneManager* cars = engine().find_service<CarSceneManager>();
        const CarController* car = cars ? cars->active_car() : nullptr;
        const int kmh = car ? static_cast<int>(std::lround(car->speed_kmh())) : 0;
        // m_speed starts at -1, which no standing car gives, so the first frame writes "0"; later
        // frames touch the text when the rounded speed changes.
        if (kmh != m_speed) {
            m_speed = kmh;
            char buf[12];
            std::snprintf(buf, sizeof buf, "%d", kmh);
            speed->set_text(buf);
        }
    }
    if (clock && level) {
        const long cs = std::lround(static_cast<double>(level->race_time()) * 100.0);
        if (cs != m_clock_cs) {
            m_clock_cs = cs;
            char buf[16];
            format_time(level->race_time(), buf, sizeof buf);
            clock->set_text(buf);
        }
    }
    update_checkpoints();
    update_best();
    // The hold covers the steady time and the fade together. With the defaults it starts at 3.5 s,
    // alpha stays at 1 until 0.5 s is left, and at 0.25 s it is 0.5. The label is switched off in
    // the frame that reaches zero, since this block is not entered again after that.
    if (m_split_hold > 0.0f && !m_finish_split) {
        m_split_hold = std::max(0.0f, m_split_hold - engine().time().delta_time);
        if (split) {
            const float fade = settings.split_fade_seconds > 0.0f
                                   ? std::min(1.0f, m_split_hold / settings.split_fade_seconds)
                                   : (m_split_hold > 0.0f ? 1.0f : 0.0f);
            split->color.a = fade;
            split->outline_color.a = 0.85f * fade;
            if (m_split_hold <= 0.0f) split->game_object().set_active(false);
        }
    }
}

void RaceHud::update_touch_buttons() {
    const Input* input = engine().find_service<Input>();
    const bool show = touch_allowed && (settings.always_show_touch ||
                                        (input && input->last_device() == InputDevice::Touch));
    // m_touch_shown starts true whatever state the scene gave the buttons, so m_touch_known forces
    // the first call to apply the choice.
    if (m_touch_known && show == m_touch_shown) return;
    m_touch_known = true;
    m_touch_shown = show;
    for (const Ref<GameObject>& b : touch_buttons)
        if (b) b->set_active(show);
}

void RaceHud::update_checkpoints() {
    int n = 0;
    for (const Ref<CheckPoint>& c : m_points)
        if (c && c->passed) ++n;
    // A count of -1 marks the call from on_start: it writes the "0 / total" text but must not
    // flash or call on_checkpoint.
    const bool first = m_passed < 0;
    if (n != m_passed) {
        // Two checkpoints passed within one frame count as a single rise, with one flash and one
        // on_checkpoint call. A falling count rewrites the text and nothing more.
        const bool passed_one = !first && n > m_passed;
        // Stored before update_split, which takes m_passed - 1 as the index of the checkpoint just
        // passed.
        m_passed = n;
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d / %d", n, total());
        if (checkpoints) checkpoints->set_text(buf);
        update_split(passed_one);
        if (passed_one) {
            m_flash = settings.flash_seconds;
            if (checkpoint_banner) {
                char line[40];
                std::snprintf(line, sizeof line, "CHECKPOINT %s", buf);
                checkpoint_banner->set_text(line);
            }
            on_checkpoint.invoke();
        }
    }
    m_flash = std::max(0.0f, m_flash - engine().time().delta_time);
    // The flash fades out: full gold at the pass, back to the panel's own colour at the end.
    const float k = settings.flash_seconds > 0.0f ? m_flash / settings.flash_seconds : 0.0f;
    if (checkpoint_panel) {
        // Each channel blends from the panel's resting colour to kFlash by k; at k = 0.5 red is
        // 0.06 + 0.94 * 0.5 = 0.53.
        checkpoint_panel->color =
            Color{0.06f + (kFlash.r - 0.06f) * k, 0.08f + (kFlash.g - 0.08f) * k,
                  0.14f + (kFlash.b - 0.14f) * k, 0.72f + (kFlash.a - 0.72f) * k};
    }
    if (checkpoint_banner) {
        // The factor 1.6 holds the banner fully opaque until k drops below 0.625, about the first
        // 0.34 s of a 0.9 s flash, and then fades it to nothing.
        checkpoint_banner->color.a = std::min(1.0f, k * 1.6f);
        checkpoint_banner->outline_color.a = 0.85f * std::min(1.0f, k * 1.6f);
    }
}

void RaceHud::show_split(const char* text, Color color, bool finish) {
    for (Ref<ui::Text>* t : {&split, finish ? &end_split : nullptr}) {
        if (!t || !*t) continue;
        ui::Text& label = **t;
        label.set_text(text);
        label.color = color;
        label.outline_color.a = 0.85f;
        label.game_object().set_active(true);
    }
    if (finish) {
        m_finish_split = true;
        // The end screen shows it then, over the HUD: the HUD's own would show through.
        if (end_split && split) split->game_object().set_active(false);
    } else
        m_split_hold = settings.split_seconds + settings.split_fade_seconds;
}

void RaceHud::update_split(bool passed_one) {
    // A split needs a best run to compare with, and once the finish split is up a late checkpoint
    // must not replace it.
    if (!passed_one || !best_run.present || !level || m_finish_split) return;
    char text[24];
    SplitSign sign = SplitSign::Even;
    const auto run_ms =
        static_cast<std::int64_t>(std::llround(static_cast<double>(level->race_time()) * 1000.0));
    // The third checkpoint looks up index 2 of the best run's times. When the formatter returns
    // false, the split label is left as it was.
    if (format_checkpoint_split(best_run.split_ms, m_passed - 1, run_ms, m_minus_sign, text,
                                sizeof text, &sign))
        show_split(text, split_color(sign), false);
}

void RaceHud::update_best() {
    if (m_best_written || !level || !level->isEnded) return;
    // Set before the returns below, so the finish is handled once even when the run turns out to
    // be a skip, a replay or no improvement.
    m_best_written = true;
    if (best_run.present && !level->skipped()) {
        char text[24];
        const auto run_ms = static_cast<std::int64_t>(
            std::llround(static_cast<double>(level->race_time()) * 1000.0));
        const SplitSign sign = format_finish_split(saved_state::gameplay_type(level->gameplayType),
                                                   run_ms, level->hitsTaken, best_run.time_ms,
                                                   best_run.hits, m_minus_sign, text, sizeof text);
        // Shown ahead of the replay test, so a replay still gets its finish split although it
        // saves no time.
        show_split(text, split_color(sign), true);
    }
    // A skip is no time driven; a replay's time was kept when it was driven.
    if (level->skipped() || level->replaying) return;
    const float t = level->race_time();
    // An m_best of 0 means no time yet, so any positive time is taken; after that an equal time
    // does not replace the old one.
    if (t <= 0.0f || (m_best > 0.0f && t >= m_best)) return;
    m_best = t;
    if (!best_time_key.empty()) engine().service<PrefStore>().set_float(best_time_key, t);
    if (best) {
        char b[16], buf[32];
        format_time(t, b, sizeof b);
        std::snprintf(buf, sizeof buf, "BEST %s", b);
        best->set_text(buf);
    }
}

} // namespace siren
