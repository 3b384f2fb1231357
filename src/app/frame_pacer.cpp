#include "app/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace siren {

FramePacer::FramePacer(FramePacerSettings settings) : m_settings(settings) {
    m_settings.display_rate = std::max(m_settings.display_rate, 1);
}

int FramePacer::frame_rate_limit(int target_frame_rate, int scene_limit) const {
    int rate = m_settings.display_rate;
    // A game asking for more frames than the display shows (1000) gets the display's rate.
    if (target_frame_rate > 0) rate = std::min(rate, target_frame_rate);
    if (scene_limit > 0) rate = std::min(rate, scene_limit);
    return std::max(rate, 1);
}

bool FramePacer::idle(Clock::time_point now) const {
    if (!m_in_sight) return true;
    return std::chrono::duration<double>(now - m_activity).count() >= m_settings.idle_after_seconds;
}

void FramePacer::note_frame_cost(double cpu_seconds) {
    // Written as a negation so that a NaN is refused too.
    if (!(cpu_seconds >= 0.0) || cpu_seconds > 10.0) return; // not a frame's cost
    // A moving average: 0.010 s followed by 0.020 s gives 0.011 s.
    m_frame_cost = m_frame_cost > 0.0 ? m_frame_cost * 0.9 + cpu_seconds * 0.1 : cpu_seconds;
}

int FramePacer::frame_rate_limit(int target_frame_rate, int scene_limit, int idle_limit,
                                 Clock::time_point now) const {
    if (idle_limit > 0 && idle(now)) {
        // Within the CPU budget where the frames allow it, never below the minimum rate.
        if (m_frame_cost > 0.0 && m_settings.idle_cpu_budget > 0.0) {
            // With a budget of 0.2 and frames costing 0.016 s, 12.5 is cut to 12 frames per
            // second. At 0.1 s a frame it would be 2, so the minimum rate applies.
            const double affordable = m_settings.idle_cpu_budget / m_frame_cost;
            const int floor_rate = std::max(m_settings.min_idle_rate, 1);
            idle_limit = std::min(idle_limit, std::max(floor_rate, static_cast<int>(affordable)));
        }
        scene_limit = scene_limit > 0 ? std::min(scene_limit, idle_limit) : idle_limit;
    }
    return frame_rate_limit(target_frame_rate, scene_limit);
}

FramePacer::Clock::time_point FramePacer::wait(int frames_per_second, const Sleeper& sleeper) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(std::max(frames_per_second, 1))));
    const auto now = Clock::now();
    if (!m_started) {
        m_started = true;
        m_last = now;
        return now;
    }
    const auto due = m_last + period;
    if (due > now) {
        // An idle loop sleeps long (a tenth of a second and more); the first input must not
        // wait for the end of that sleep.
        if (sleeper && idle(now) && sleeper(due)) {
            m_last = std::max(Clock::now(), m_last);
            return m_last;
        }
        std::this_thread::sleep_until(due);
        m_last = due;
    } else if (now - due > period) {
        m_last = now;
    } else {
        m_last = due; // a little late: keep the cadence
    }
    return std::max(m_last, now);
}

std::optional<FramePacer::Clock::time_point> FramePacer::due(int frames_per_second,
                                                             Clock::time_point now) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(std::max(frames_per_second, 1))));
    if (!m_started) {
        m_started = true;
        m_last = now;
        return now;
    }
    const auto due = m_last + period;
    const auto slack =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 240.0));
    if (due > now + slack) return std::nullopt;
    m_last = now - due > period ? now : due;
    return std::max(m_last, now);
}

} // namespace siren
