/*
 * Connects the settings controls to the mixer, the engine's quality level and the saved
 * preferences. At start, stored volumes flow out to the sliders and the mixer; afterwards each
 * change handler applies its value and then stores it. Without a mixer, volumes are still stored.
 */
#include "menu/qob_settings.h"

#include "platform/audio/audio_mixer.h"
#include "platform/prefs/prefs_system.h"
#include "platform/scene/quality.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "progress/saved_state.h"

namespace siren {

AudioMixer* QOBSettings::mixer() {
    // A failed lookup leaves the pointer null, so the next call tries again.
    if (!audioMixer)
        audioMixer = engine().find_service<AudioMixer>(); // tests may run without audio
    return audioMixer;
}

void QOBSettings::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    // Tests for the key rather than the value, because 0 dB is a legitimate stored volume.
    if (!store.has_key(saved_state::kMusicVolume))
        store.set_float(saved_state::kMusicVolume, kDefaultMusicVolume);
    const float music = store.get_float(saved_state::kMusicVolume);
    if (musicVolume) musicVolume->set_value_without_notify(music);
    // The slider only tells of changes: a stored value equal to its start would never arrive.
    SetMusicVolume(music);
    // With no stored effects volume, the slider shows the mixer's current level, and nothing is
    // stored until SetSFXVolume runs.
    if (store.has_key(saved_state::kSfxVolume)) {
        const float sfx = store.get_float(saved_state::kSfxVolume);
        if (sfxVolume) sfxVolume->set_value_without_notify(sfx);
        SetSFXVolume(sfx);
    } else if (AudioMixer* m = mixer(); m && sfxVolume) {
        float db = 0.0f;
        if (m->get_float("sfxVolume", db)) sfxVolume->set_value_without_notify(db);
    }
    MakeButtonCollorById(store.get_int(saved_state::kQualitySettings));
}

void QOBSettings::SetMusicVolume(float volume) {
    if (AudioMixer* m = mixer()) m->set_float("musicVolume", volume);
    engine().service<PrefStore>().set_float(saved_state::kMusicVolume, volume);
}

void QOBSettings::SetSFXVolume(float volume) {
    if (AudioMixer* m = mixer()) m->set_float("sfxVolume", volume);
    engine().service<PrefStore>().set_float(saved_state::kSfxVolume, volume);
}

void QOBSettings::ChangeGraphicsQuality(int id) {
    engine().set_quality_level(id);
    engine().service<PrefStore>().set_int(saved_state::kQualitySettings, id);
    MakeButtonCollorById(id);
}

// One button (A, B, C) per graphics quality level.
static_assert(kQualityLevelCount == 3);

void QOBSettings::MakeButtonCollorById(int id) {
    // Whitening all three first means the previous choice need not be remembered: going from 0 to
    // 2 clears A, then tints C.
    for (const Ref<ui::Image>* image : {&A, &B, &C})
        if (ui::Image* i = image->get()) i->color = Color::white();
    const Ref<ui::Image>* chosen = id == 0 ? &A : id == 1 ? &B : id == 2 ? &C : nullptr;
    if (chosen && *chosen) (*chosen)->color = kHighlight;
}

} // namespace siren
