#include "race/check_point.h"

#include "race/player_collider.h"

namespace siren {

void CheckPoint::on_trigger_enter(Collider& other) {
    if (passed || !is_player_collider(other)) return;
    passed = true;
    engine().log().info("Checkpoint " + std::to_string(number));
}

} // namespace siren
