/*
 * Keeps the panel's visibility and the level's pause state in step, with the panel itself serving
 * as the record of whether the race is paused.
 */
#include "race/pause_menu.h"

#include "race/end_level_script.h"

namespace siren {

void PauseMenu::Open() {
    if (panel) panel->set_active(true);
    if (level) level->Pause();
}

void PauseMenu::Resume() {
    if (panel) panel->set_active(false);
    if (level) level->ResumePause();
}

void PauseMenu::Restart() {
    if (!level) return;
    // Resuming comes first, so RestartLevel is called after the pause has been lifted.
    level->ResumePause();
    level->RestartLevel();
}

void PauseMenu::Garage() {
    if (!level) return;
    level->ResumePause();
    level->GoGarage();
}

void PauseMenu::Toggle() {
    if (!level || !panel || level->isEnded) return;
    const bool paused = panel->active_self();
    panel->set_active(!paused);
    if (paused)
        level->ResumePause();
    else
        level->Pause();
}

} // namespace siren
