#pragma once
// The garage camera's orbit: a horizontal drag with finger 0 or the primary mouse button swings
// the camera around the pivot by turning a carrier object the camera hangs from; with nobody
// dragging, the camera drifts to its right while looking at the pivot, so the view slowly
// circles the car. The drift keeps the camera's distance to the pivot, so it never leaves the
// garage however long the menu stays open. A drag that holds a widget (a slider, a button)
// belongs to that widget and does not swing the camera.

#include "platform/scene/engine.h"

namespace siren {

class cameraSelection final : public Behaviour {
public:
    /// Degrees of turn per pixel of horizontal drag.
    float tumbleSensitivity = 0.3f;
    Ref<GameObject> pivotPoint; ///< its transform is the pivot
    /// False: the turn direction is reversed.
    bool naturalMotion = true;
    /// The carrier the camera hangs from; created at start at the pivot.
    Ref<GameObject> camParent;
    Vec2 oldInputPosition{0.0f, 0.0f};

    void on_start() override;
    void on_update() override;

private:
    void turn(float d);
    void idle_drift();
    bool held_by_widget(int slot) const;

    float m_radius = 0.0f; // horizontal distance to the pivot at set-up
};

} // namespace siren
