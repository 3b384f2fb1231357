#include "platform/audio/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace siren {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr int kMusicRate = 16000; ///< samples per second of the music loop at most

// A small deterministic noise source, so every build makes the same sounds.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    double next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

std::shared_ptr<AudioClip> make_clip(const char* name, int rate, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sample_rate = rate;
    clip->samples.assign(static_cast<std::size_t>(std::lround(seconds * rate)), 0.0f);
    return clip;
}

void normalise(AudioClip& clip, float peak) {
    float m = 0.0f;
    for (float s : clip.samples)
        m = std::max(m, std::fabs(s));
    if (m <= 0.0f) return;
    const float k = peak / m;
    for (float& s : clip.samples)
        s *= k;
}

// Attack, then exponential decay, with a short linear release at the very end so a one-shot
// ends at zero.
double envelope(double t, double length, double attack, double decay) {
    if (t < 0.0 || t >= length) return 0.0;
    double e = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    const double release = std::min(0.01, length * 0.2);
    if (t > length - release) e *= (length - t) / release;
    return e;
}

std::shared_ptr<AudioClip> make_engine(int rate) {
    // Half a second holds a whole number of cycles of every partial (30 Hz steps), and each
    // firing pulse is the same, so the loop has no seam.
    auto clip = make_clip("engine", rate, 0.5);
    const double f0 = 60.0;
    const auto period = static_cast<std::size_t>(rate / 60);
    std::vector<double> pulse_noise(period);
    Noise noise(7);
    for (double& n : pulse_noise)
        n = noise.next();
    struct Partial {
        double ratio;
        double amplitude;
        double phase;
    };
    const Partial partials[] = {{0.5, 0.35, 0.3}, {1.0, 1.0, 0.0},  {2.0, 0.55, 1.1},
                                {3.0, 0.3, 2.0},  {4.0, 0.18, 0.7}, {6.0, 0.08, 1.9}};
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0.0;
        for (const Partial& p : partials)
            s += p.amplitude * std::sin(kTau * f0 * p.ratio * t + p.phase);
        // Each firing adds a rasp that swells and dies within its own cycle.
        const double phase = static_cast<double>(i % period) / static_cast<double>(period);
        const double swell = std::sin(0.5 * kTau * phase);
        s += 0.25 * swell * swell * pulse_noise[i % period];
        clip->samples[i] = static_cast<float>(s);
    }
    normalise(*clip, 0.8f);
    return clip;
}

std::shared_ptr<AudioClip> make_click(int rate) {
    auto clip = make_clip("click", rate, 0.03);
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double s = std::sin(kTau * 2000.0 * t) + 0.3 * std::sin(kTau * 3100.0 * t);
        clip->samples[i] = static_cast<float>(s * envelope(t, 0.03, 0.0005, 0.004));
    }
    normalise(*clip, 0.6f);
    return clip;
}

std::shared_ptr<AudioClip> make_crash(int rate) {
    const double length = 1.2;
    auto clip = make_clip("crash", rate, length);
    Noise noise(42);
    double low = 0.0;
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Noise through a low-pass whose cutoff falls as the hit dies away.
        const double cutoff = 200.0 + 6000.0 * std::exp(-t / 0.12);
        const double a = 1.0 - std::exp(-kTau * cutoff / rate);
        low += (noise.next() - low) * a;
        double s = 1.2 * low * envelope(t, length, 0.002, 0.25);
        s += 0.8 * std::sin(kTau * 55.0 * t) * envelope(t, length, 0.002, 0.12);
        const double ring[] = {523.0, 1187.0, 1731.0, 2649.0};
        for (int k = 0; k < 4; ++k)
            s += 0.12 / (k + 1) * std::sin(kTau * ring[k] * t) *
                 envelope(t, length, 0.003, 0.35 - 0.06 * k);
        clip->samples[i] = static_cast<float>(s);
    }
    normalise(*clip, 0.9f);
    return clip;
}

std::shared_ptr<AudioClip> make_beep(const char* name, int rate, double freq, double length) {
    auto clip = make_clip(name, rate, length);
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double e = std::min({1.0, t / 0.005, (length - t) / 0.04});
        e = std::max(0.0, e);
        const double s = std::sin(kTau * freq * t) + 0.2 * std::sin(kTau * 2.0 * freq * t);
        clip->samples[i] = static_cast<float>(s * e);
    }
    normalise(*clip, 0.7f);
    return clip;
}

// Adds a note into a looping buffer: samples past the end wrap to the start, so notes that
// ring over the loop point continue seamlessly into the next repeat.
void add_note(std::vector<float>& loop, int rate, double start, double freq, double length,
              double attack, double release, double amplitude, int harmonics) {
    const auto n = loop.size();
    const auto first = static_cast<std::size_t>(std::lround(start * rate));
    const auto count = static_cast<std::size_t>(std::lround((length + release) * rate));
    for (int h = 1; h <= harmonics; ++h) {
        // A rotating phasor instead of a sine per sample: the music loop is a third of a
        // million samples per note layer, and this keeps start-up quick.
        const double w = kTau * freq * h / rate;
        const double cw = std::cos(w);
        const double sw = std::sin(w);
        double c = 1.0;
        double si = 0.0;
        const double a = amplitude / (h * h);
        const double dt = 1.0 / rate;
        std::size_t j = first % n;
        for (std::size_t i = 0; i < count; ++i, ++j) {
            if (j == n) j = 0;
            const double t = static_cast<double>(i) * dt;
            double e = t < attack ? t / attack : 1.0;
            if (t > length) e *= std::max(0.0, 1.0 - (t - length) / release);
            loop[j] += static_cast<float>(a * e * si);
            const double next_c = c * cw - si * sw;
            si = si * cw + c * sw;
            c = next_c;
        }
    }
}

std::shared_ptr<AudioClip> make_music(int rate) {
    // 120 beats a minute: a bar of four beats is two seconds; four bars make the loop.
    const double beat = 0.5;
    const double bar = 4.0 * beat;
    auto clip = make_clip("music", rate, 4.0 * bar);
    std::vector<float>& loop = clip->samples;
    // C major, A minor, F major, G major: root for the bass and the triad above it.
    const double chords[4][4] = {
        {130.81, 261.63, 329.63, 392.00},
        {110.00, 220.00, 261.63, 329.63},
        {87.31, 174.61, 220.00, 261.63},
        {98.00, 196.00, 246.94, 293.66},
    };
    for (int c = 0; c < 4; ++c) {
        const double t0 = c * bar;
        for (int k = 1; k < 4; ++k)
            add_note(loop, rate, t0, chords[c][k], bar - 0.2, 0.25, 0.6, 0.16, 3);
        for (int b = 0; b < 4; ++b)
            add_note(loop, rate, t0 + b * beat, chords[c][0], beat * 0.6, 0.01, 0.15, 0.35, 2);
        // Arpeggio in eighths, up the triad and an octave over its root.
        const double arp[4] = {chords[c][1] * 2.0, chords[c][2] * 2.0, chords[c][3] * 2.0,
                               chords[c][2] * 2.0};
        for (int e = 0; e < 8; ++e)
            add_note(loop, rate, t0 + e * beat * 0.5, arp[e % 4], 0.12, 0.005, 0.25, 0.07, 1);
    }
    normalise(*clip, 0.6f);
    return clip;
}

} // namespace

SoundBank SoundBank::create(int sample_rate) {
    const int rate = (sample_rate >= 8000 && sample_rate <= 192000) ? sample_rate : 48000;
    SoundBank bank;
    bank.engine = make_engine(rate);
    bank.click = make_click(rate);
    bank.crash = make_crash(rate);
    bank.beep_short = make_beep("beep_short", rate, 880.0, 0.15);
    bank.beep_long = make_beep("beep_long", rate, 1318.5, 0.6);
    // The music's highest partial is under 1.2 kHz: 16 kHz holds it whole at a third of the
    // memory of 48 kHz (the mixer interpolates it to the output rate).
    bank.music = make_music(std::min(rate, kMusicRate));
    return bank;
}

} // namespace siren
