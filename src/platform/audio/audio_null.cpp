/*
 * Turns elapsed real time into a count of stereo frames, has the mixer produce them into a scratch
 * buffer and drops the result. Voices therefore still advance and end without sound hardware.
 */
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"

#include <array>
#include <cmath>

namespace siren {
namespace {

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(AudioMixer& mixer) : m_mixer(&mixer) {}

    void update(float real_dt) override {
        // Written as a negated test so a NaN step is dropped along with zero and negative ones.
        if (!(real_dt > 0.0f)) return;
        // Whole frames only; the remainder carries into the next update so time stays exact.
        m_owed += static_cast<double>(real_dt) * m_mixer->sample_rate();
        auto frames = static_cast<long long>(std::floor(m_owed));
        m_owed -= static_cast<double>(frames);
        while (frames > 0) {
            // 2500 frames go out as 1024, 1024 and 452.
            const int n = static_cast<int>(std::min<long long>(frames, kChunk));
            m_mixer->mix(m_scratch.data(), n);
            frames -= n;
        }
    }
    const char* name() const override { return "null"; }

private:
    static constexpr int kChunk = 1024;
    AudioMixer* m_mixer;
    double m_owed = 0.0;
    std::array<float, 2 * kChunk> m_scratch{};
};

} // namespace

std::unique_ptr<AudioDevice> create_null_audio_device(AudioMixer& mixer) {
    return std::make_unique<NullAudioDevice>(mixer);
}

} // namespace siren
