/*
 * Plays the mixer through SDL. The factory opens a 32-bit float stereo device at the mixer's rate,
 * and SDL then calls back on its own thread, where the mixer fills the buffer in place. The mixer
 * is handed over as a raw pointer, so it has to outlive the device.
 */
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"

#include <SDL.h>
#include <string>

namespace siren {
namespace {

class SdlAudioDevice final : public AudioDevice {
public:
    explicit SdlAudioDevice(SDL_AudioDeviceID id) : m_id(id) {}
    ~SdlAudioDevice() override {
        SDL_CloseAudioDevice(m_id); // waits for a running callback
        // Balances the SDL_InitSubSystem call made in the factory.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "sdl"; }

    static void callback(void* user, Uint8* stream, int bytes) {
        auto* mixer = static_cast<AudioMixer*>(user);
        // A stereo frame is two 4-byte floats, so 8192 bytes make 1024 frames.
        mixer->mix(static_cast<float*>(static_cast<void*>(stream)),
                   bytes / static_cast<int>(2 * sizeof(float)));
    }

private:
    SDL_AudioDeviceID m_id;
};

} // namespace

std::unique_ptr<AudioDevice> create_sdl_audio_device(AudioMixer& mixer, Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.error(std::string("audio: no sound output (") + SDL_GetError() + "); playing silently");
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = mixer.sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the card wants from this format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        log.error(std::string("audio: cannot open the sound output (") + SDL_GetError() +
                  "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto device = std::make_unique<SdlAudioDevice>(id);
    // SDL opens devices paused, so no callback runs until this call.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

} // namespace siren
