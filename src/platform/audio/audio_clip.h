#pragma once
// A sound: mono samples from -1 to 1 at a sample rate. Clips are shared and never change once
// made; sources and the mixer hold them through shared pointers.

#include <memory>
#include <string>
#include <vector>

namespace siren {

struct AudioClip {
    std::string name;
    int sample_rate = 48000; ///< samples per second
    std::vector<float> samples;

    float duration() const {
        return sample_rate > 0
                   ? static_cast<float>(samples.size()) / static_cast<float>(sample_rate)
                   : 0.0f;
    }
};

} // namespace siren
