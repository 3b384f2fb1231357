#pragma once
// The career service: knows the worlds (preference id, level count, scene name per world), which
// world is current, and composes the keys of level stars and level locks in the saved state.
// It holds no progress of its own and outlives scene changes.

#include "platform/scene/engine.h"

#include <string>
#include <vector>

namespace siren {

class CareerManager final : public Behaviour {
public:
    std::vector<std::string> WorldsPrefsIds;
    std::vector<int> WorldsLevelsNumber;
    std::vector<std::string> WorldsSceneName;
    int CurrentWorldId = 0;
    /// The service; empty until its start step has run.
    inline static Ref<CareerManager> Instance;

    void on_start() override;

    std::string GetWorldPrefsID(int worldId) const;
    int GetWorldLevelsNumber(int worldId) const;
    std::string GetWorldSceneName(int worldId) const;
    void SetWorldData(int worldId) { CurrentWorldId = worldId; }
    int GetLevelStars(int level);
    int GetLevelLockedState(int level);
    /// Logs the key, then stores the stars under it.
    void SetLevelStars(int level, int stars);
    void SetLevelLockedState(int level, int state);

    /// Key of the stars of `level` in the current world.
    std::string StarsKey(int level) const;
    /// Key of the lock state of `level` for the stored gameplay type in the current world.
    std::string LockKey(int level);

private:
    bool valid_world(int worldId, std::size_t size) const;
};

} // namespace siren
