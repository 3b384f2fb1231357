/*
 * Publishes the manager at start and keeps its object through scene loads.
 */
#include "race/check_point_manager.h"

namespace siren {

void CheckPointManager::on_start() {
    Instance.reset(this);
    engine().dont_destroy_on_load(game_object());
}

} // namespace siren
