#pragma once
// The settings panel: music and effects volume on the mixer (both remembered), and three
// graphics-quality buttons applied to the renderer at once; the chosen one is highlighted.

#include "platform/core/color.h"
#include "platform/scene/engine.h"

namespace siren {

class AudioMixer;

namespace ui {
class Image;
class Slider;
} // namespace ui

class QOBSettings final : public Behaviour {
public:
    /// Volume of a fresh install, dB.
    static constexpr float kDefaultMusicVolume = -20.0f;
    /// The chosen quality button's colour, (28, 243, 255) in 8 bits: a light cyan.
    static constexpr Color kHighlight{28.0f / 255.0f, 243.0f / 255.0f, 1.0f, 1.0f};

    Ref<ui::Slider> musicVolume;
    Ref<ui::Slider> sfxVolume;
    /// Backgrounds of the quality buttons for levels 0, 1 and 2.
    Ref<ui::Image> A;
    Ref<ui::Image> B;
    Ref<ui::Image> C;
    AudioMixer* audioMixer = nullptr;

    /// Restores both volumes (to the sliders and, even when unchanged, to the mixer) and
    /// highlights the stored quality.
    void on_start() override;
    /// Sets the mixer's "musicVolume" and stores it.
    void SetMusicVolume(float volume);
    /// Sets the mixer's "sfxVolume" and stores it.
    void SetSFXVolume(float volume);
    /// Applies quality `id` to the renderer now, stores it and highlights its button.
    void ChangeGraphicsQuality(int id);
    /// Highlights the button of `id`, the others white; an id outside 0..2 leaves all white.
    void MakeButtonCollorById(int id);

private:
    AudioMixer* mixer();
};

} // namespace siren
