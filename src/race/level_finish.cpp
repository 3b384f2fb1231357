#include "race/level_finish.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "race/end_level_script.h"

namespace siren {

void LevelFinish::on_enable() {
    if (level) endLevel = level->get<EndLevelScript>();
}

void LevelFinish::on_trigger_enter(Collider& other) {
    GameObject& hit = other.game_object();
    if (!hit.compare_tag("Player")) return;
    // The car's root is the spawn point's direct child; the collider lies one to three levels
    // below it. Each depth is tested on its own; a deeper match wins.
    Transform* chain[5] = {&hit.transform(), nullptr, nullptr, nullptr, nullptr};
    for (int i = 1; i < 5; ++i)
        chain[i] = chain[i - 1] ? chain[i - 1]->parent() : nullptr;
    for (int depth = 2; depth <= 4; ++depth) {
        if (chain[depth] && chain[depth]->game_object().name() == "SpawnPoint")
            carRigid = chain[depth - 1]->game_object().get<Rigidbody>();
    }
    SlowCar = true;
    if (endLevel)
        endLevel->EndLevel();
    else
        engine().log().error("LevelFinish: no EndLevelScript on the level object");
}

void LevelFinish::on_fixed_update() {
    if (!SlowCar || RigidDrag >= kDragLimit || !carRigid) return;
    RigidDrag += kDragStep;
    carRigid->set_drag(RigidDrag);
}

} // namespace siren
