/*
 * Turns playing voices into interleaved stereo samples, and lets the main thread start, stop and
 * adjust them meanwhile. The control calls only record targets and flags under the mutex; mix()
 * takes the same mutex, cuts the request into blocks, and mix_block() moves the gains toward those
 * targets and advances the voices. A voice slot is claimed by play() and freed by mix_block(),
 * either at the clip's end or once a stop has faded out. A handle pairs the slot index with a
 * generation count, so one kept too long cannot touch the slot's next sound.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace siren {
namespace {

constexpr float kSilentGain = 1e-4f; // below this a fading voice or a pausing output is silent

// Maps an exposed name to its slot in m_group_db, numbered as in AudioGroup, or -1 for an unknown
// name. The match is exact, including case.
int group_index(std::string_view name) {
    if (name == "musicVolume") return static_cast<int>(AudioGroup::Music);
    if (name == "sfxVolume") return static_cast<int>(AudioGroup::Sfx);
    return -1;
}

// Values that are not finite become volume 0, pitch 1 and pan 0 before clamping. The pitch floor
// of 0.05 keeps the playback step above zero, so a voice that does not loop moves on to its end.
VoiceParams sanitised(VoiceParams p) {
    auto finite_or = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    p.volume = std::clamp(finite_or(p.volume, 0.0f), 0.0f, 4.0f);
    p.pitch = std::clamp(finite_or(p.pitch, 1.0f), 0.05f, 4.0f);
    p.pan = std::clamp(finite_or(p.pan, 0.0f), -1.0f, 1.0f);
    return p;
}

} // namespace

float db_to_linear(float decibels) {
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
    // Above the floor, 20 dB gives 10, and 30 dB is capped to the same 10.
    if (!(decibels > AudioMixer::kSilenceDb)) return 0.0f;
    return std::pow(10.0f, std::min(decibels, AudioMixer::kMaxDb) / 20.0f);
}

AudioMixer::AudioMixer(Engine& engine, AudioMixerSettings settings)
    : m_engine(&engine), m_settings(settings) {
    // A rate out of range is replaced by 48000, not moved to the nearest limit. This must come
    // before the glide factor, which is derived from the rate.
    if (m_settings.sample_rate < 8000 || m_settings.sample_rate > 192000)
        m_settings.sample_rate = 48000;
    // The time constant in samples: 0.005 s at 48000 gives 240, so each sample closes about 0.42%
    // of the remaining distance. The lower limit avoids dividing by zero when the glide time is 0.
    const float tau =
        std::max(m_settings.glide_seconds, 1e-5f) * static_cast<float>(m_settings.sample_rate);
    m_glide = 1.0f - std::exp(-1.0f / tau);
    m_device = create_null_audio_device(*this);
}

AudioMixer::~AudioMixer() {
    m_device.reset();
}

bool AudioMixer::set_float(std::string_view name, float decibels) {
    const int g = group_index(name);
    // Infinities pass this test and end up at the limits of the clamp below.
    if (g < 0 || std::isnan(decibels)) return false;
    std::lock_guard lock(m_mutex);
    m_group_db[static_cast<std::size_t>(g)] = std::clamp(decibels, kSilenceDb, kMaxDb);
    return true;
}

bool AudioMixer::get_float(std::string_view name, float& decibels) const {
    const int g = group_index(name);
    if (g < 0) return false;
    std::lock_guard lock(m_mutex);
    decibels = m_group_db[static_cast<std::size_t>(g)];
    return true;
}

void AudioMixer::set_listener_volume(float volume) {
    std::lock_guard lock(m_mutex);
    m_listener_volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
}

float AudioMixer::listener_volume() const {
    std::lock_guard lock(m_mutex);
    return m_listener_volume;
}

void AudioMixer::set_paused(bool paused) {
    std::lock_guard lock(m_mutex);
    m_paused = paused;
}

bool AudioMixer::paused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

AudioMixer::Voice AudioMixer::play(std::shared_ptr<const AudioClip> clip,
                                   const VoiceParams& params) {
    // mix_block() relies on these checks: it computes size() - 1 and steps by the clip's rate.
    if (!clip || clip->samples.empty() || clip->sample_rate <= 0) return {};
    std::unique_lock lock(m_mutex);
    int free_index = -1;
    for (int i = 0; i < kMaxVoices; ++i)
        if (!m_voices[static_cast<std::size_t>(i)].active) {
            free_index = i;
            break;
        }
    if (free_index < 0) {
        const bool first = !m_logged_full;
        m_logged_full = true;
        // Unlocked before the message is built and logged, so the mixing thread does not wait for
        // that.
        lock.unlock();
        if (first)
            m_engine->log().warning("audio: all " + std::to_string(kMaxVoices) +
                                    " voices are busy; '" + clip->name +
                                    "' and later sounds are dropped until one ends");
        return {};
    }
    const auto i = static_cast<std::size_t>(free_index);
    VoiceState& v = m_voices[i];
    // The previous clip of this slot is released here, on the main thread.
    m_clips[i] = std::move(clip);
    // The mixing thread uses this raw pointer; the shared pointer in m_clips keeps the clip alive
    // until the slot is reused, even after the voice has ended.
    v.clip = m_clips[i].get();
    v.position = 0.0;
    v.params = sanitised(params);
    // Starting from silence lets the glide fade the sound in.
    v.gain = 0.0f;
    v.active = true;
    v.stopping = false;
    // Handles to the slot's earlier sounds stop matching here, so valid() rejects them.
    ++v.generation;
    return {free_index, v.generation};
}

void AudioMixer::stop(Voice voice) {
    std::lock_guard lock(m_mutex);
    // Only marks the voice: it stays active, and keeps its slot, until mix_block() has faded it.
    // During a settled pause that waits for the resume.
    if (valid(voice)) m_voices[static_cast<std::size_t>(voice.index)].stopping = true;
}

bool AudioMixer::is_playing(Voice voice) const {
    std::lock_guard lock(m_mutex);
    // False as soon as stop() is called, while active_voices() still counts the voice during its
    // fade.
    return valid(voice) && !m_voices[static_cast<std::size_t>(voice.index)].stopping;
}

void AudioMixer::set_params(Voice voice, const VoiceParams& params) {
    std::lock_guard lock(m_mutex);
    // Volume is approached by the glide; pitch, pan and loop apply from the next block.
    if (valid(voice)) m_voices[static_cast<std::size_t>(voice.index)].params = sanitised(params);
}

void AudioMixer::play_one_shot(std::shared_ptr<const AudioClip> clip, AudioGroup group,
                               float volume, float pitch) {
    VoiceParams p;
    p.group = group;
    p.volume = volume;
    p.pitch = pitch;
    // The handle can be dropped because loop keeps its default of false, so the voice frees itself
    // at the clip's end.
    play(std::move(clip), p);
}

int AudioMixer::active_voices() const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const VoiceState& v : m_voices)
        n += v.active ? 1 : 0;
    return n;
}

float AudioMixer::last_peak() const {
    std::lock_guard lock(m_mutex);
    return m_peak;
}

std::uint64_t AudioMixer::frames_mixed() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

void AudioMixer::set_device(std::unique_ptr<AudioDevice> device) {
    m_device.reset(); // stop the old device's thread before the new one starts
    m_device = device ? std::move(device) : create_null_audio_device(*this);
}

void AudioMixer::on_end_of_frame() {
    m_device->update(m_engine->time().unscaled_delta_time);
}

void AudioMixer::mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::lock_guard lock(m_mutex);
    // Reset once per call; mix_block() only raises it, so the peak covers all blocks of the call.
    m_peak = 0.0f;
    m_frames += static_cast<std::uint64_t>(frames);
    while (frames > 0) {
        // For example, 1000 frames are mixed as 256, 256, 256 and 232. The lock is held
        // throughout, so the blocks share the same settings.
        const int n = std::min(frames, kBlockFrames);
        mix_block(out, n);
        out += 2 * n;
        frames -= n;
    }
}

// Adds every active voice into one block. The caller must hold m_mutex and pass at most
// kBlockFrames frames, the size of m_master_ramp.
void AudioMixer::mix_block(float* out, int frames) {
    const auto n = static_cast<std::size_t>(frames);
    std::fill(out, out + 2 * n, 0.0f);

    const float master_target = m_paused ? 0.0f : m_listener_volume;
    // Voices keep advancing while the pause fades out. From full volume to 1e-4 takes about 9.2
    // time constants, or 46 ms at the default glide.
    if (m_paused && m_master < kSilentGain) {
        m_master = 0.0f; // paused and faded out: hold every voice where it is
        return;
    }
    if (m_master == master_target) {
        // Settled: the glide would add exactly 0 to every sample.
        std::fill(m_master_ramp.begin(), m_master_ramp.begin() + static_cast<std::ptrdiff_t>(n),
                  m_master);
    } else {
        // The ramp is computed once and shared, so the voices follow the same master curve.
        float master = m_master;
        for (std::size_t i = 0; i < n; ++i) {
            master += (master_target - master) * m_glide;
            m_master_ramp[i] = master;
        }
        m_master = master;
    }
    if (std::fabs(master_target - m_master) < 1e-6f) m_master = master_target;
    // A change of group volume may jump here, because each voice's own gain glides toward the
    // product of its volume and this.
    const std::array<float, 2> group_gain = {db_to_linear(m_group_db[0]),
                                             db_to_linear(m_group_db[1])};
    const auto out_rate = static_cast<double>(m_settings.sample_rate);

    for (VoiceState& v : m_voices) {
        if (!v.active) continue;
        const AudioClip& clip = *v.clip;
        const float* data = clip.samples.data();
        const auto length = static_cast<double>(clip.samples.size());
        const std::size_t last = clip.samples.size() - 1;
        // Clip samples per output frame: a 16000 Hz clip at pitch 1 into 48000 Hz output steps by
        // one third.
        const double step = static_cast<double>(v.params.pitch) * clip.sample_rate / out_rate;
        const float target =
            v.stopping ? 0.0f
                       : v.params.volume * group_gain[static_cast<std::size_t>(v.params.group)];
        // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and the centre
        // leaves both at 1.
        const float left = std::min(1.0f, 1.0f - v.params.pan);
        const float right = std::min(1.0f, 1.0f + v.params.pan);
        float gain = v.gain;
        double pos = v.position;
        bool ended = false;
        std::size_t i = 0;
        // Most blocks end well before the clip does: those run without the end and loop tests
        // (the same sums in the same order as the loop below, which finishes any block that
        // may reach the clip's end).
        if (pos + step * static_cast<double>(n + 2) < length - 1.0 && gain == target) {
            // Settled on its target, the gain stays what it is (the glide adds exactly 0).
            for (; i < n; ++i) {
                // Linear interpolation: position 10.25 takes sample 10 plus a quarter of the
                // difference to sample 11. The condition above keeps i0 + 1 inside the clip.
                const auto i0 = static_cast<std::size_t>(pos);
                const auto frac = static_cast<float>(pos - static_cast<double>(i0));
                const float s = data[i0] + (data[i0 + 1] - data[i0]) * frac;
                const float g = s * gain * m_master_ramp[i];
                out[2 * i] += g * left;
                out[2 * i + 1] += g * right;
                pos += step;
            }
        } else if (pos + step * static_cast<double>(n + 2) < length - 1.0) {
            for (; i < n; ++i) {
                gain += (target - gain) * m_glide;
                const auto i0 = static_cast<std::size_t>(pos);
                const auto frac = static_cast<float>(pos - static_cast<double>(i0));
                const float s = data[i0] + (data[i0 + 1] - data[i0]) * frac;
                const float g = s * gain * m_master_ramp[i];
                out[2 * i] += g * left;
                out[2 * i + 1] += g * right;
                pos += step;
            }
        }
        // Continues from the shared index i, so it does nothing after one of the loops above has
        // filled the block.
        for (; i < n; ++i) {
            gain += (target - gain) * m_glide;
            const auto i0 = static_cast<std::size_t>(pos);
            const auto frac = static_cast<float>(pos - static_cast<double>(i0));
            // Interpolating across the loop point into the first sample keeps loops seamless.
            const float s1 = i0 < last ? data[i0 + 1] : (v.params.loop ? data[0] : 0.0f);
            const float s = data[i0] + (s1 - data[i0]) * frac;
            const float g = s * gain * m_master_ramp[i];
            out[2 * i] += g * left;
            out[2 * i + 1] += g * right;
            pos += step;
            if (pos >= length) {
                if (!v.params.loop) {
                    ended = true;
                    break;
                }
                // fmod keeps the fraction, so looping does not shift the timing, and it copes with
                // steps longer than the clip: position 7.5 in a clip of 3 samples becomes 1.5.
                pos = std::fmod(pos, length);
            }
        }
        // The glide is exponential: land on the target once within reach, so a muted group is
        // exactly silent.
        v.gain = std::fabs(target - gain) < 1e-6f ? target : gain;
        v.position = pos;
        // A stopped voice is freed only once it is inaudible, since cutting it earlier would
        // click.
        if (ended || (v.stopping && gain < kSilentGain)) v.active = false;
    }
    // The peak in a local: kept in the member, it was stored again with every sample (the
    // output might alias it), a third of the whole mix.
    float peak = m_peak;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        // Loud voices can add up past full scale; limiting comes after the whole sum, so the peak
        // is at most 1.
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
        peak = std::max(peak, std::fabs(out[i]));
    }
    m_peak = peak;
}

} // namespace siren
