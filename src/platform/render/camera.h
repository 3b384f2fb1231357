#pragma once
// A camera renders the scene from its object's placement, looking along the object's forward
// axis (+Z) with +Y up. Every active, enabled camera is drawn each frame, in increasing depth;
// each clears (or not) as its clear mode says before drawing.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace siren {

class Engine;

enum class CameraClear {
    Sky,        ///< the gradient sky of the render settings
    SolidColor, ///< the camera's background colour
    DepthOnly,  ///< keep the picture of earlier cameras, clear depth only
    Nothing,    ///< draw over everything
};

struct Ray {
    Vec3 origin;
    Vec3 direction; ///< unit length
};

class Camera final : public Component {
public:
    /// Vertical field of view in degrees, clamped to 1..179 when drawn.
    float field_of_view = 60.0f;
    float near_clip = 0.3f;   ///< metres; at least 0.001 when drawn
    float far_clip = 1000.0f; ///< metres; kept above near_clip when drawn
    /// Drawing order among cameras: lower first.
    float depth = 0.0f;
    CameraClear clear = CameraClear::Sky;
    Color background{0.19f, 0.30f, 0.47f, 1.0f};

    /// The camera the game looks through: the enabled camera of lowest depth tagged
    /// "MainCamera", else the enabled camera of lowest depth, else nullptr. (Without a
    /// RenderSystem: the first object tagged "MainCamera" if its camera is enabled, else the
    /// first camera found.)
    static Camera* main(Engine& engine);

    /// Width over height of what the camera last drew into (16:9 before the first frame).
    float aspect() const { return m_aspect; }
    /// World to OpenGL eye space: our left-handed world is mirrored in Z so the camera looks
    /// down -Z as OpenGL expects.
    Mat4 view_matrix() const;
    /// OpenGL clip space projection (depth -1..1) for `aspect` (width over height).
    Mat4 projection_matrix(float aspect) const;

    /// A world point in viewport coordinates: x and y 0..1 from the bottom-left corner, z the
    /// distance in metres in front of the camera (negative behind it).
    Vec3 world_to_viewport_point(Vec3 world) const;
    /// The ray from the camera through a viewport point (0..1 from the bottom-left corner).
    Ray viewport_point_to_ray(Vec2 viewport) const;

    void on_enable() override;
    void on_disable() override;

private:
    friend class RenderSystem;
    float m_aspect = 16.0f / 9.0f;
    int m_registry_index = -1;
};

} // namespace siren
