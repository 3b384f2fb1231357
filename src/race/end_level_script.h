#pragma once
// The level controller: the end countdown, the level end (unlock the next level, pay, show the
// end screen), and the in-race actions: next level, restart, garage, skip, pause and resume.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

namespace ui {
class Text;
}

class EndLevelScript final : public Behaviour {
public:
    Ref<ui::Text> countScreenText;
    Ref<GameObject> endScreen;
    int gameplayType = 0;
    bool isCounting = false;
    int count = 3;
    bool isEnded = false;
    /// Par time of the level (seconds): ramp levels earn 3 stars at or under it, 2 within 1.5
    /// times it, 1 otherwise.
    float parTime = 60.0f;
    /// Hurdle hits taken on a bump level: 3 stars with none, 2 with one, 1 otherwise.
    int hitsTaken = 0;
    /// When above 0: the race clock starts this many game seconds of physics steps into the
    /// scene (the countdown's length) rather than at the frame the controls show.
    float raceStartSeconds = 0.0f;
    /// The level plays a recording (the replay viewer sets it): its end shows the end screen
    /// but unlocks, pays and stores nothing.
    bool replaying = false;

    static constexpr int kReward = 1000;
    static constexpr int kSkipLimit = 20;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_start() override;
    void on_fixed_update() override;

    /// Unlocks the next level, pays the reward, raises the level's stars by the run and shows the
    /// end screen, once per run.
    void EndLevel();
    /// Starts the end countdown unless one runs or the level has ended: 3, 2, 1 a second of
    /// physics steps apart, then the level end.
    void ResetCount();
    /// Puts a running countdown back to 3.
    void ResetStats() { count = 3; }
    /// Advances to the next level (the next world's first after a world's last) and reloads.
    void NextLevel();
    void RestartLevel();
    void GoGarage();
    void SkipLevel();
    void RewardedLevelSkipFinish(bool completed);
    void Pause();
    void ResumePause();
    void LoadURL(const std::string& url);

    /// Puts the active player car on the last checkpoint (the spawn point before any, or once
    /// the checkpoint is gone), facing on, stopped (linear and angular velocity zero) and frozen
    /// for 1 s of game time. A checkpoint stored facing back (w < 0 and yaw > 180, both rounded
    /// half to even) is first turned by 180° about the vertical, for good. Nothing without a car.
    void RespawnPlayer();
    /// Unfreezes the active player car (1 s of physics steps after a respawn).
    void Unfrze();
    /// Respawns so far in this scene (a recording marks the step each one came before).
    int respawns() const { return m_respawns; }
    /// Seconds of game time a respawned car stays frozen.
    static constexpr float kRespawnFreezeSeconds = 1.0f;

    /// How many times the level end has paid in this scene (0 or 1).
    int payouts() const { return m_payouts; }
    /// Seconds of game time since the driving controls appeared (0 before), counted in physics
    /// steps; frozen at the level end.
    float race_time() const;
    /// True once the level was ended by a skip: it earned no stars and no best time.
    bool skipped() const { return m_skipped; }
    /// Stars the finished run earned (0 before the level end and for a skip).
    int stars_earned() const { return m_stars; }
    /// Stars for a run of `seconds` with `hits` hurdle hits, by the gameplay type.
    int stars_for(float seconds, int hits) const;

private:
    void load(const char* scene);
    /// The level end; a skip unlocks and pays as a finish does but earns no stars.
    void end_level(bool skip);
    void count_race_step();
    int m_payouts = 0;
    bool m_skipped = false;
    int m_stars = 0;
    long m_race_steps = -1; // physics steps since the controls appeared; -1 before
    float m_finish_time = 0.0f;
    int m_respawns = 0;
    long m_count_steps = 0;    // physics steps into the end countdown's current second
    long m_unfreeze_steps = 0; // physics steps until a respawned car is let go; 0: none due
};

/// The turn-around test of the respawn: true when `rotation` (as stored) has w rounding to a
/// negative integer and a yaw rounding above 180 degrees (halves round to the even neighbour).
bool faces_back(Quat rotation);

/// Moves the stored level of `gameplay_type` past `level`: the next index, or the next world's
/// first level (index 0) when `level` was its world's last. Shared by the end screens.
void advance_to_next_level(Engine& engine, int gameplay_type, int level);

} // namespace siren
