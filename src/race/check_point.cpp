/*
 * Makes a checkpoint the respawn point when the player's car enters, by handing its transform to
 * the persistent manager.
 */
#include "race/check_point.h"

#include "platform/physics/collider.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "race/check_point_manager.h"

namespace siren {

void CheckPoint::on_start() {
    // The passed mark's picture goes up before the car gets here.
    if (RenderSystem* render = engine().find_service<RenderSystem>(); render && tickImage)
        render->upload_ahead(tickImage->texture());
}

void CheckPoint::on_trigger_enter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    if (CheckPointManager* manager = CheckPointManager::Instance.get())
        manager->SetCheckPointTransform(&transform());
    if (tick) tick->set_sprite(tickImage);
    // Only the log line is limited to the first entry; the respawn point above is set again each
    // time the car comes back.
    if (!passed) engine().log().info("Checkpoint " + std::to_string(number));
    passed = true;
}

} // namespace siren
