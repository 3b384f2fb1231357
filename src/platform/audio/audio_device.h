#pragma once
// Where the mixer's output goes. Backends are siblings: audio_sdl.cpp plays through SDL2 (the
// sound card calls the mixer on its own thread); audio_null.cpp, the headless default, pulls
// as many samples per frame as real time has passed and drops them, so sounds still start, run
// and end on time and tests can read what would be heard.

#include <cstdint>
#include <memory>

namespace siren {

class AudioMixer;
class Log;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Called at the end of every engine frame with its real duration in seconds.
    virtual void update(float /*real_dt*/) {}
    virtual const char* name() const = 0;
};

/// The null device: mixes `real_dt` worth of frames on each update and discards them.
std::unique_ptr<AudioDevice> create_null_audio_device(AudioMixer& mixer);
/// Opens the default output through SDL2 (initialising its audio subsystem) at the mixer's
/// sample rate, stereo 32-bit float. Returns nullptr, after an error line in `log`, when there
/// is no usable output; the caller then keeps the null device.
std::unique_ptr<AudioDevice> create_sdl_audio_device(AudioMixer& mixer, Log& log);

} // namespace siren
