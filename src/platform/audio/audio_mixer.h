#pragma once
// The game's audio mixer: voices playing clips, mixed into stereo through two groups with
// exposed volume parameters in decibels, then through the listener's volume and pause.
//
//   parameter "musicVolume": gain of the Music group, dB
//   parameter "sfxVolume":   gain of the Sfx group, dB
// Both default to 0 dB and are clamped to -80..+20 dB; -80 dB (or less) is silence.
// The listener's volume (0..1) scales everything; pausing the listener holds every voice where
// it is and silences the output until it resumes.
//
// Gains glide over a few milliseconds so volume changes, starts, stops and pauses do not click.
// Threads: every call but mix() is for the main thread; mix() runs on the device's thread and
// takes the same lock as the calls that change voices, so it never sees half an update. The
// mixer allocates nothing once made: voices and scratch space are fixed.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/scene/engine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace siren {

enum class AudioGroup : unsigned char { Music, Sfx };

/// 10^(dB/20), with -80 dB and below (and not-a-number) giving exactly 0.
float db_to_linear(float decibels);

struct AudioMixerSettings {
    int sample_rate = 48000;      ///< output samples per second
    float glide_seconds = 0.005f; ///< time constant of gain changes
};

struct VoiceParams {
    float volume = 1.0f; ///< 0..1 (higher values are clamped to 4)
    float pitch = 1.0f;  ///< playback speed, 0.05..4
    float pan = 0.0f;    ///< -1 left .. 1 right
    bool loop = false;
    AudioGroup group = AudioGroup::Sfx;
};

class AudioMixer final : public EngineSystem {
public:
    static constexpr int kMaxVoices = 32;
    static constexpr float kSilenceDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    /// A playing voice; stays valid until the voice ends or is stopped.
    struct Voice {
        int index = -1;
        std::uint32_t generation = 0;
        explicit operator bool() const { return index >= 0; }
    };

    /// Starts with the null device.
    explicit AudioMixer(Engine& engine, AudioMixerSettings settings = {});
    /// Closes the device first, so its thread no longer mixes.
    ~AudioMixer() override;

    // --- exposed parameters -------------------------------------------------------------
    /// Sets "musicVolume" or "sfxVolume" in dB (clamped to -80..20). False for another name
    /// or a value that is not a number.
    bool set_float(std::string_view name, float decibels);
    /// The parameter's value in dB; false (out untouched) for an unknown name.
    bool get_float(std::string_view name, float& decibels) const;

    // --- listener -----------------------------------------------------------------------
    /// 0..1 (values outside are clamped).
    void set_listener_volume(float volume);
    float listener_volume() const;
    void set_paused(bool paused);
    bool paused() const;

    // --- voices -------------------------------------------------------------------------
    /// Plays `clip` from its start. Returns an empty voice for an empty clip, or when all
    /// voices are busy (logged once).
    Voice play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
    /// Fades the voice out and frees it. Stale voices are ignored.
    void stop(Voice voice);
    /// True while the voice plays (paused voices count as playing).
    bool is_playing(Voice voice) const;
    void set_params(Voice voice, const VoiceParams& params);
    /// Plays a clip once on a free voice, with nothing to hold on to.
    void play_one_shot(std::shared_ptr<const AudioClip> clip, AudioGroup group, float volume = 1.0f,
                       float pitch = 1.0f);
    /// Voices playing now.
    int active_voices() const;

    // --- output -------------------------------------------------------------------------
    int sample_rate() const { return m_settings.sample_rate; }
    /// Mixes `frames` stereo frames (left, right interleaved) into `out`, replacing what was
    /// there, and advances the voices. Any thread; no allocation.
    void mix(float* out, int frames);
    /// Largest absolute sample of the last mix call.
    float last_peak() const;
    std::uint64_t frames_mixed() const;

    /// Replaces the output (nullptr: the null device). The old device is closed first.
    void set_device(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() const { return *m_device; }

    /// Lets the device pull frames for the frame that passed.
    void on_end_of_frame() override;

private:
    struct VoiceState {
        const AudioClip* clip = nullptr;
        double position = 0.0;
        VoiceParams params;
        float gain = 0.0f; // current, gliding toward the target
        bool active = false;
        bool stopping = false;
        std::uint32_t generation = 0;
    };
    static constexpr int kBlockFrames = 256;

    void mix_block(float* out, int frames);
    bool valid(Voice v) const {
        return v.index >= 0 && v.index < kMaxVoices &&
               m_voices[static_cast<std::size_t>(v.index)].generation == v.generation &&
               m_voices[static_cast<std::size_t>(v.index)].active;
    }

    Engine* m_engine;
    AudioMixerSettings m_settings;
    float m_glide = 0.0f; // per-sample glide factor
    mutable std::mutex m_mutex;
    std::array<VoiceState, kMaxVoices> m_voices{};
    // Owned on the main thread only; a clip is released when its voice is reused, never in
    // the mixing thread.
    std::array<std::shared_ptr<const AudioClip>, kMaxVoices> m_clips;
    std::array<float, 2> m_group_db{0.0f, 0.0f};
    float m_listener_volume = 1.0f;
    bool m_paused = false;
    float m_master = 1.0f; // current master gain
    std::array<float, kBlockFrames> m_master_ramp{};
    float m_peak = 0.0f;
    std::uint64_t m_frames = 0;
    bool m_logged_full = false;
    std::unique_ptr<AudioDevice> m_device;
};

} // namespace siren
