/*
 * Swings a camera around a pivot. on_start puts a carrier between the camera and its former
 * parent; drags turn the carrier, while the idle drift moves the camera itself. Both pointer paths
 * share oldInputPosition as the point the next drag is measured from.
 */
#include "menu/camera_selection.h"

#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace siren {

void cameraSelection::on_start() {
    if (!pivotPoint) {
        engine().log().error("cameraSelection: no pivot point");
        return;
    }
    // Read before the camera moves under the carrier, since parent() would then return the carrier
    // itself.
    Transform* p = transform().parent();
    GameObject& carrier = engine().create_object("camParent");
    camParent = &carrier;
    // The carrier has to stand on the pivot before the camera hangs from it; otherwise turning it
    // would swing the camera around another point.
    carrier.transform().set_position(pivotPoint->transform().position());
    transform().set_parent(&carrier.transform(), true);
    carrier.transform().set_parent(p, true);
    Vec3 offset = transform().position() - pivotPoint->transform().position();
    offset.y = 0.0f;
    m_radius = length(offset);
}

void cameraSelection::turn(float d) {
    // At the default 0.3 a drag of 10 pixels turns 3 degrees, or -3 with naturalMotion off.
    if (!naturalMotion) d = -d;
    if (d != 0.0f && camParent)
        camParent->transform().rotate(Vec3{0.0f, d * tumbleSensitivity, 0.0f}, Space::Self);
}

void cameraSelection::idle_drift() {
    if (!pivotPoint) return;
    const Vec3 pivot = pivotPoint->transform().position();
    transform().look_at(pivot);
    transform().translate(Vec3{engine().time().delta_time, 0.0f, 0.0f}, Space::Self);
    // A step along the tangent moves a little outward; back onto the circle it started on.
    Vec3 offset = transform().position() - pivot;
    const float height = offset.y;
    offset.y = 0.0f;
    const float r = length(offset);
    // Straight above the pivot there is no direction to scale, and dividing by r would fail.
    if (r > 1e-4f && m_radius > 0.0f) {
        offset *= m_radius / r;
        transform().set_position(pivot + Vec3{offset.x, height, offset.z});
    }
}

// Slot 0 is the mouse; a finger uses 1 plus its id.
bool cameraSelection::held_by_widget(int slot) const {
    const ui::UiSystem* ui = engine().find_service<ui::UiSystem>(); // none in scenes without a UI
    return ui && ui->events().pressed(slot) != nullptr;
}

void cameraSelection::on_update() {
    if (!pivotPoint || !camParent) return;
    const Input& input = engine().service<Input>();
    if (input.touch_count() == 0) {
        idle_drift();
    } else {
        for (const Touch& t : input.touches()) {
            if (t.finger_id != 0) continue;
            if (t.phase == TouchPhase::Began) oldInputPosition = t.position;
            if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
                if (!held_by_widget(1 + t.finger_id)) turn(t.position.x - oldInputPosition.x);
                // Updated even while a widget holds the drag, so the camera does not jump when it
                // lets go.
                oldInputPosition = t.position;
            }
            if (t.phase == TouchPhase::Ended) oldInputPosition = t.position;
        }
    }
    const Vec2 mouse = input.mouse_position();
    if (input.mouse_button_down(0)) oldInputPosition = mouse;
    if (input.mouse_button_held(0)) {
        if (!held_by_widget(0)) turn(mouse.x - oldInputPosition.x);
        oldInputPosition = mouse;
    } else {
        idle_drift();
    }
    if (input.mouse_button_up(0)) oldInputPosition = mouse;
}

} // namespace siren
