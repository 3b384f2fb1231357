/*
 * Draws one template with the database's own generator and hangs the new object under the marker;
 * markers share that number sequence, so which obstacle each one gets depends on their start
 * order.
 */
#include "race/obstacle_spawn.h"

#include "race/obstacles_db.h"

namespace siren {

void ObstacleSpawn::on_start() {
    if (!isNormalObstacle && !isBigObstacle) isNormalObstacle = true;
    ObstaclesDB* db = ObstaclesDB::instance.get();
    if (!db) return;
    const std::vector<Template>& list = isNormalObstacle ? db->NormalObstacles : db->BigObstacles;
    if (list.empty()) return;
    const int index = db->random.range(0, static_cast<int>(list.size()));
    const Template& t = list[static_cast<std::size_t>(index)];
    if (!t.valid()) return;
    GameObject* o = engine().instantiate(t, Vec3{0.0f}, quat_identity());
    if (!o) return;
    Transform& ot = o->transform();
    // Keeping the world placement keeps the template's own size under a scaled marker.
    ot.set_parent(&transform(), true);
    // Reparenting kept the world rotation, so the local one is cleared to turn the obstacle with
    // its marker.
    ot.set_local_rotation(quat_identity());
    ot.set_position(Vec3{0.0f});
    ot.set_local_position(Vec3{0.0f});
    instantiatedObstacle.reset(o);
}

} // namespace siren
