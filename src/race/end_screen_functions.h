#pragma once
// End-screen handlers: home, replay, and next level (moving on to the next world after a
// world's last level). Each first lets time run again and resumes the audio.

#include "platform/scene/engine.h"

namespace siren {

class EndScreenFunctions final : public Behaviour {
public:
    int gameplayType = 0;

    void on_start() override;
    void GoHome();
    void Reply();
    void NextLevel();

private:
    void resume_time_and_audio();
};

} // namespace siren
