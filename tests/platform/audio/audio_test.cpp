/*
 * Checks the sound code by rendering samples and measuring them. Clips are played on the mixer,
 * and the helpers mix a number of frames, keep the left channel and take its peak or its steps.
 * Volume changes, pausing and stopping fade, so the tests mix and drop some frames, or skip the
 * first ones, before they measure. The last test leaves the rendering to the engine's own clock,
 * with sources attached to objects.
 */
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_tone.h"
#include "platform/audio/sound_bank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace siren {
namespace {

// At this rate the 4800 frames used throughout are 0.1 s.
constexpr int kRate = 48000;

// The amplitude is 0.5, so a voice at full gain peaks at 0.5 and the levels expected below are
// that times the gain. A whole number of cycles, such as 220 Hz for 1 s, also loops without a
// jump.
std::shared_ptr<AudioClip> sine(float freq, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = "sine";
    c->sample_rate = kRate;
    c->samples.resize(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = 0.5f * std::sin(2.0f * kPi * freq * static_cast<float>(i) / kRate);
    return c;
}

// Mixes `frames` and returns the left channel.
std::vector<float> mix_left(AudioMixer& m, int frames) {
    // The mixer writes left and right samples in turn, so frame i has its left sample at 2 * i.
    std::vector<float> stereo(static_cast<std::size_t>(2 * frames));
    m.mix(stereo.data(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// from skips the start of the buffer, where a fade may still be running. A from at or past the end
// gives 0.
float peak(const std::vector<float>& s, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

// The engine must be declared before the mixer, since members are initialised in order and the
// mixer is created inside the engine.
struct MixerFixture : ::testing::Test {
    Engine engine;
    AudioMixer& mixer = engine.add_system<AudioMixer>(engine);
};

TEST(Audio, DecibelsMapToLinearGain) {
    struct Case {
        float db;
        float gain;
    };
    // The gain is 10^(dB/20) between two limits. At -80 dB and below it is exactly 0 instead of
    // 0.0001, and 40 dB gives 10 instead of 100. The tolerance is relative, with a tiny fixed part
    // for the zero cases.
    for (const Case c :
         {Case{0.0f, 1.0f}, Case{-6.0206f, 0.5f}, Case{-20.0f, 0.1f}, Case{-60.0f, 0.001f},
          Case{6.0206f, 2.0f}, Case{-80.0f, 0.0f}, Case{-120.0f, 0.0f}, Case{40.0f, 10.0f}})
        EXPECT_NEAR(db_to_linear(c.db), c.gain, c.gain * 1e-4f + 1e-9f) << c.db << " dB";
    // Not-a-number becomes silence, so it cannot spread into the samples.
    EXPECT_EQ(db_to_linear(std::nanf("")), 0.0f);
}

TEST_F(MixerFixture, ExposesTheTwoVolumeParametersOnly) {
    // Starts at 1 so that the 0 read next must have come from the call.
    float db = 1.0f;
    EXPECT_TRUE(mixer.get_float("musicVolume", db));
    EXPECT_EQ(db, 0.0f);
    EXPECT_TRUE(mixer.set_float("sfxVolume", -12.5f));
    EXPECT_TRUE(mixer.get_float("sfxVolume", db));
    EXPECT_EQ(db, -12.5f);
    // Out of range values are accepted but held at the lower limit of -80 dB.
    EXPECT_TRUE(mixer.set_float("musicVolume", -200.0f));
    EXPECT_TRUE(mixer.get_float("musicVolume", db));
    EXPECT_EQ(db, -80.0f);
    EXPECT_FALSE(mixer.set_float("masterVolume", 0.0f));
    // Names are case-sensitive: the capital M makes this an unknown parameter.
    EXPECT_FALSE(mixer.get_float("MusicVolume", db));
    EXPECT_FALSE(mixer.set_float("musicVolume", std::nanf("")));
}

TEST_F(MixerFixture, MutedMusicIsSilentWhileEffectsPlay) {
    VoiceParams music;
    music.group = AudioGroup::Music;
    music.loop = true;
    mixer.play(sine(220.0f, 1.0f), music);
    EXPECT_NEAR(peak(mix_left(mixer, 4800), 2400), 0.5f, 0.01f);

    ASSERT_TRUE(mixer.set_float("musicVolume", -80.0f));
    mix_left(mixer, 4800); // the fade
    // Compared with exactly 0, because -80 dB is true silence and not just a low level.
    EXPECT_EQ(peak(mix_left(mixer, 4800)), 0.0f);

    // The group is left at its default, which the sfxVolume change further down then mutes.
    VoiceParams sfx;
    sfx.loop = true;
    mixer.play(sine(440.0f, 1.0f), sfx);
    EXPECT_NEAR(peak(mix_left(mixer, 4800), 2400), 0.5f, 0.01f);

    // -20 dB brings the music back at a tenth.
    ASSERT_TRUE(mixer.set_float("sfxVolume", -80.0f));
    ASSERT_TRUE(mixer.set_float("musicVolume", -20.0f));
    mix_left(mixer, 4800);
    // 0.5 * 0.1 = 0.05, with the effect voice silent.
    EXPECT_NEAR(peak(mix_left(mixer, 4800)), 0.05f, 0.001f);
}

TEST_F(MixerFixture, ListenerVolumeScalesAndPauseHoldsEverything) {
    auto clip = sine(300.0f, 1.0f);
    const AudioMixer::Voice v = mixer.play(clip, VoiceParams{});
    mixer.set_listener_volume(0.5f);
    EXPECT_NEAR(peak(mix_left(mixer, kRate / 2), 2400), 0.25f, 0.005f); // half the clip

    mixer.set_paused(true);
    mix_left(mixer, 4800);
    EXPECT_EQ(peak(mix_left(mixer, 2 * kRate)), 0.0f);
    EXPECT_TRUE(mixer.is_playing(v)) << "a paused sound is held, not ended";

    mixer.set_paused(false);
    // Mixes 20200 frames. With the 24000 before the pause that makes 44200 of the clip's 48000,
    // plus what the pause's fade used up. The 9000 below then run past the end. Had the 96000
    // paused frames counted, the voice would have ended long before.
    mix_left(mixer, kRate / 2 - 4800 + 1000);
    EXPECT_TRUE(mixer.is_playing(v)) << "it resumes where it stopped";
    mix_left(mixer, 9000);
    EXPECT_FALSE(mixer.is_playing(v));
    EXPECT_EQ(mixer.active_voices(), 0);
}

// The largest step between neighbouring output samples next to each loop point, over the
// largest anywhere else: about 1 for a seamless loop, far above for a click.
float loop_seam_ratio(AudioMixer& mixer, std::shared_ptr<const AudioClip> clip, float pitch) {
    VoiceParams p;
    p.loop = true;
    p.pitch = pitch;
    const AudioMixer::Voice v = mixer.play(clip, p);
    // The loop length in output frames: a higher pitch uses up the clip faster. The run of 2.5
    // periods crosses the loop point twice.
    const double period = static_cast<double>(clip->samples.size()) / static_cast<double>(pitch);
    const int frames = static_cast<int>(period * 2.5);
    const std::vector<float> out = mix_left(mixer, frames);
    mixer.stop(v);
    // Lets the stopped voice fade out, so it does not sound into the next measurement on the same
    // mixer.
    mix_left(mixer, 4800);
    float seam = 0.0f;
    float elsewhere = 0.0f;
    // The first 2000 frames are left out because the fade at the start would distort the steps.
    for (std::size_t i = 2000; i < out.size(); ++i) {
        const float step = std::fabs(out[i] - out[i - 1]);
        const double in_period = std::fmod(static_cast<double>(i), period);
        const bool near_seam = in_period < 3.0 || in_period > period - 3.0;
        (near_seam ? seam : elsewhere) = std::max(near_seam ? seam : elsewhere, step);
    }
    // The clip must not be silent, since the step away from the seam is the divisor.
    return seam / elsewhere;
}

// The sine at the end lasts 0.1025 s, which is 10.25 cycles, so it stops near its peak of 0.5 and
// restarts at 0. Its largest step elsewhere is about 0.0065, which puts the ratio far above 3.
TEST_F(MixerFixture, LoopingClipsRunOnWithoutAClickAtTheLoopPoint) {
    const SoundBank bank = SoundBank::create(kRate);
    for (float pitch : {1.0f, 1.37f}) {
        EXPECT_LT(loop_seam_ratio(mixer, bank.music, pitch), 1.05f) << "music at pitch " << pitch;
        EXPECT_LT(loop_seam_ratio(mixer, bank.engine, pitch), 1.05f) << "engine at pitch " << pitch;
    }
    // The measure does see a seam: a sine cut mid-cycle clicks at every repeat.
    EXPECT_GT(loop_seam_ratio(mixer, sine(100.0f, 0.1025f), 1.0f), 3.0f);
}

TEST_F(MixerFixture, SourcesPlayInEngineTimeAndTheEngineTonePitchFollowsRpm) {
    const SoundBank bank = SoundBank::create(kRate);
    GameObject& car = engine.create_object("Car");
    AudioSource& horn = car.add<AudioSource>();
    horn.clip = bank.beep_long;
    horn.play();
    EXPECT_TRUE(horn.is_playing());
    engine.simulate(0.5f);
    EXPECT_TRUE(horn.is_playing());
    EXPECT_GT(mixer.last_peak(), 0.0f);
    // Makes 0.7 s in all, past the end of the 0.6 s clip.
    engine.simulate(0.2f);
    EXPECT_FALSE(horn.is_playing()) << "the null device ran the 0.6 s beep to its end";

    GameObject* motor = nullptr;
    AudioSource* source = nullptr;
    EngineTone* engine_tone = nullptr;
    // Building in one go lets clip, loop and play_on_enable be set before the object is enabled,
    // so the source starts without a call to play().
    engine.build([&] {
        motor = &engine.create_object("Motor");
        source = &motor->add<AudioSource>();
        source->clip = bank.engine;
        source->loop = true;
        source->play_on_enable = true;
        engine_tone = &motor->add<EngineTone>();
    });
    AudioSource& tone_source = *source;
    EngineTone& tone = *engine_tone;
    EXPECT_TRUE(tone_source.is_playing());
    tone.rpm = 3600.0f;
    // The pitch is read after a second of engine time, when it has to have reached the value for
    // this rpm.
    engine.simulate(1.0f);
    EXPECT_NEAR(tone_source.pitch(), 2.0f, 0.01f);
    motor->set_active(false);
    EXPECT_FALSE(tone_source.is_playing());
}

} // namespace
} // namespace siren
