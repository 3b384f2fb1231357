#pragma once
// The game's sounds, synthesised at start (no sound files ship with the game):
//   engine      a looping engine drone, 60 Hz firing at pitch 1 (see EngineTone)
//   click       a short UI tick
//   crash       a noisy hit with a metallic ring, about a second
//   beep_short  the countdown's "ready" beep
//   beep_long   the countdown's "go" beep, higher and longer
//   music       an eight-second loop of a I-vi-IV-V chord progression in C major (pad, bass
//               and arpeggio) that repeats without a seam
// Every clip is deterministic: the same sample rate gives the same samples. The music is made
// at 16 kHz at most (all its partials are far below 8 kHz), the others at the rate asked.

#include "platform/audio/audio_clip.h"

#include <memory>

namespace siren {

struct SoundBank {
    std::shared_ptr<const AudioClip> engine;
    std::shared_ptr<const AudioClip> click;
    std::shared_ptr<const AudioClip> crash;
    std::shared_ptr<const AudioClip> beep_short;
    std::shared_ptr<const AudioClip> beep_long;
    std::shared_ptr<const AudioClip> music;

    /// Synthesises every clip at `sample_rate` (8000..192000; others use 48000), the music at
    /// no more than 16000.
    static SoundBank create(int sample_rate = 48000);
};

} // namespace siren
