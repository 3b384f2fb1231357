// The physics step: what goes into Bullet before the world step and what comes out after it.

#include "platform/physics/bullet_world.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>

namespace siren {

using detail::BodySlot;
using detail::ChainPose;
using detail::ColliderSlot;
using detail::to_bt;
using detail::to_quat;
using detail::to_vec;

namespace {

bool same_matrix(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (a[c][r] != b[c][r]) return false;
    return true;
}

Vec3 matrix_scale(const Mat4& m) {
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// Rotating an object changes the last bits of its matrix's column lengths; only a real change of
// scale needs a new shape.
bool scale_changed(Vec3 a, Vec3 b) {
    const Vec3 d = glm::abs(a - b);
    const float tol = 1e-5f * std::max({1.0f, std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
    return d.x > tol || d.y > tol || d.z > tol;
}

std::uint64_t mesh_version_of(const Collider& c) {
    if (c.shape() != ColliderShape::Mesh) return 0;
    const auto& mesh = static_cast<const MeshCollider&>(c).shared_mesh();
    return mesh ? mesh->version() : 0;
}

} // namespace

void PhysicsWorld::on_fixed_step(float dt) {
    remove_destroyed();
    sync();
    before_step(dt);
    // Exactly one internal step of dt: a variable-step call with no sub-stepping.
    m_impl->world.stepSimulation(dt, 0, dt);
    ++m_step_count;
    after_step(dt);
    find_contacts();
    deliver_events();
}

// A destroyed object's components leave the world at the end of the frame; a body or wall
// destroyed during a physics step's events must not take part in the frame's later steps.
void PhysicsWorld::remove_destroyed() {
    Impl& im = *m_impl;
    for (std::size_t i = 0; i < im.bodies.size();) {
        Rigidbody& rb = *im.bodies[i]->rb;
        if (rb.is_alive())
            ++i;
        else
            remove_body(rb);
    }
    for (std::size_t i = 0; i < im.colliders.size();) {
        Collider& c = *im.colliders[i]->collider;
        if (c.is_alive())
            ++i;
        else
            remove_collider(c);
    }
}

void PhysicsWorld::before_step(float dt) {
    Impl& im = *m_impl;
    for (ColliderSlot* c : im.statics) {
        const Transform& t = c->collider->transform();
        // Most statics never move: an unchanged world version is an unchanged matrix.
        const bool mesh_changed =
            c->mesh_collider && mesh_version_of(*c->collider) != c->mesh_version;
        if (!mesh_changed && t.world_version() == c->world_version) continue;
        const Mat4& w = t.local_to_world();
        c->world_version = t.world_version();
        if (!mesh_changed && same_matrix(w, c->world)) continue;
        if (mesh_changed || scale_changed(matrix_scale(w), c->scale)) {
            build_static(*c);
            continue;
        }
        c->world = w;
        if (!c->object) continue;
        const btTransform pose(to_bt(t.rotation()),
                               to_bt(t.transform_point(c->collider->center())));
        c->object->setWorldTransform(pose);
        c->object->setInterpolationWorldTransform(pose);
        im.world.updateSingleAabb(c->object.get());
    }

    for (auto& bp : im.bodies) {
        BodySlot& bs = *bp;
        if (!bs.body) continue;
        sync_body_children(bs);
        if (bs.rebuild) build_body(bs);
        Rigidbody& rb = *bs.rb;
        btRigidBody& body = *bs.body;
        Transform& t = rb.transform();

        const Mat4& m = t.local_to_world();
        if (bs.kinematic || !same_matrix(m, bs.written)) {
            // A kinematic body goes where its transform is; a dynamic one was teleported.
            const btTransform pose(to_bt(t.rotation()),
                                   to_bt(t.position() + t.rotation() * bs.center_of_mass));
            body.setWorldTransform(pose);
            if (!bs.kinematic) {
                body.setInterpolationWorldTransform(pose);
                body.activate(true);
            }
            bs.written = m;
        }
        if (rb.m_props_dirty) apply_body_properties(bs);

        if (!bs.kinematic) {
            btVector3 v = rb.m_velocity_set ? to_bt(rb.m_velocity) : body.getLinearVelocity();
            btVector3 w = rb.m_angular_velocity_set ? to_bt(rb.m_angular_velocity)
                                                    : body.getAngularVelocity();
            v *= std::max(0.0f, 1.0f - rb.m_drag * dt);
            w *= std::max(0.0f, 1.0f - rb.m_angular_drag * dt);
            const bool impulses = rb.m_impulse != Vec3(0.0f) || rb.m_angular_impulse != Vec3(0.0f);
            if (impulses) {
                v += to_bt(rb.m_impulse) * body.getInvMass();
                w += body.getInvInertiaTensorWorld() * to_bt(rb.m_angular_impulse);
            }
            v *= body.getLinearFactor();
            w *= body.getAngularFactor();
            body.setLinearVelocity(v);
            body.setAngularVelocity(w);
            const bool forces = rb.m_force != Vec3(0.0f) || rb.m_torque != Vec3(0.0f);
            if (forces) {
                body.applyCentralForce(to_bt(rb.m_force));
                body.applyTorque(to_bt(rb.m_torque));
            }
            if (forces || impulses || rb.m_wake || rb.m_velocity_set || rb.m_angular_velocity_set)
                body.activate(true);
        }
        rb.m_force = rb.m_torque = rb.m_impulse = rb.m_angular_impulse = Vec3(0.0f);
        rb.m_velocity_set = rb.m_angular_velocity_set = rb.m_wake = false;

        bs.pre_velocity = body.getLinearVelocity();
        bs.pre_angular = body.getAngularVelocity();
        bs.pre_center = body.getCenterOfMassPosition();
        for (ColliderSlot* c : bs.triggers)
            if (c->object) c->object->setWorldTransform(body.getWorldTransform() * c->local);
        if (bs.vehicle) push_wheels(bs, dt);
    }
}

// Picks up children moved, turned or rescaled relative to their body since the last step.
void PhysicsWorld::sync_body_children(BodySlot& bs) {
    if (scale_changed(bs.rb->transform().lossy_scale(), bs.scale) ||
        bs.rb->m_center_of_mass != bs.center_of_mass) {
        bs.rebuild = true;
        return;
    }
    for (ColliderSlot* c : bs.solids) {
        const ChainPose before = c->chain;
        if (!update_body_child_pose(bs, *c)) {
            bs.rebuild = true;
            return;
        }
        if (c->chain == before && mesh_version_of(*c->collider) == c->mesh_version) continue;
        if (scale_changed(c->chain.scale, before.scale) ||
            mesh_version_of(*c->collider) != c->mesh_version) {
            bs.rebuild = true;
            return;
        }
        bs.compound->updateChildTransform(c->child_index, c->local, true);
    }
    for (ColliderSlot* c : bs.triggers) {
        const ChainPose before = c->chain;
        if (!update_body_child_pose(bs, *c)) {
            bs.rebuild = true;
            return;
        }
        if (c->chain != before && scale_changed(c->chain.scale, before.scale)) {
            bs.rebuild = true;
            return;
        }
    }
    for (ColliderSlot* c : bs.wheels) {
        const ChainPose before = c->chain;
        if (!update_body_child_pose(bs, *c)) {
            bs.rebuild = true;
            return;
        }
        if (c->chain == before || !bs.vehicle) continue;
        btWheelInfo& wi = bs.vehicle->getWheelInfo(c->wheel_index);
        const btMatrix3x3 basis = c->local.getBasis();
        wi.m_chassisConnectionPointCS = c->local.getOrigin();
        wi.m_wheelDirectionCS = basis * btVector3(0, -1, 0);
        wi.m_wheelAxleCS = basis * btVector3(-1, 0, 0);
    }
}

void PhysicsWorld::push_wheels(BodySlot& bs, float dt) {
    btRaycastVehicle& vehicle = *bs.vehicle;
    bs.raycaster->begin_step();
    const float mass = bs.rb->m_mass;
    const float ramp = m_settings.suspension_ramp_speed * dt;
    for (ColliderSlot* c : bs.wheels) {
        auto& w = static_cast<WheelCollider&>(*c->collider);
        const WheelColliderSettings& s = w.m_settings;
        btWheelInfo& wi = vehicle.getWheelInfo(c->wheel_index);
        w.m_rest_length = move_towards(w.m_rest_length, s.suspension_distance, ramp);
        wi.m_suspensionRestLength1 = w.m_rest_length;
        wi.m_maxSuspensionTravelCm = s.max_travel * 100.0f;
        wi.m_wheelsRadius = s.radius;
        // Bullet's spring and dampers act per kilogram of the body.
        wi.m_suspensionStiffness = s.spring / mass;
        wi.m_wheelsDampingCompression = s.damper_compression / mass;
        wi.m_wheelsDampingRelaxation = s.damper_relaxation / mass;
        wi.m_maxSuspensionForce = s.max_suspension_force;
        wi.m_frictionSlip = s.friction_slip * w.m_friction_scale;
        wi.m_rollInfluence = s.roll_influence;
        wi.m_steering = w.m_steer_angle * kDegToRad;
        // Bullet's brake is an impulse limit per step, and it ignores the brake of a wheel that
        // has an engine force: a braked wheel gets no drive.
        const float brake = w.m_brake_torque / s.radius * dt;
        float force = 0.0f;
        if (brake <= 0.0f) {
            // Bullet skips its friction circle when the side impulse is exactly zero, so the
            // drive would not be limited by grip at all: cap it at what the tyre can take.
            const float cap = wi.m_frictionSlip * wi.m_wheelsSuspensionForce;
            force = std::clamp(w.m_motor_torque / s.radius, -cap, cap);
        }
        wi.m_engineForce = force;
        wi.m_brake = brake;
    }
    // The vehicle is not a Bullet action (those run after the integration, so the body would
    // report the suspension's push of the next step as its velocity): its impulses go in now.
    vehicle.updateVehicle(dt);
}

void PhysicsWorld::after_step(float dt) {
    for (auto& bp : m_impl->bodies) {
        BodySlot& bs = *bp;
        if (!bs.body) continue;
        Rigidbody& rb = *bs.rb;
        const btRigidBody& body = *bs.body;
        if (!bs.kinematic && body.isActive()) {
            const btTransform& wt = body.getWorldTransform();
            const Quat q = to_quat(wt.getRotation());
            Transform& t = rb.transform();
            t.set_position_and_rotation(to_vec(wt.getOrigin()) - q * bs.center_of_mass, q);
            bs.written = t.local_to_world();
        }
        rb.m_velocity = to_vec(body.getLinearVelocity());
        rb.m_angular_velocity = to_vec(body.getAngularVelocity());
        rb.m_sleeping = !bs.kinematic && !body.isActive();
        if (bs.vehicle) read_wheels(bs, dt);
    }
}

void PhysicsWorld::read_wheels(BodySlot& bs, float dt) {
    constexpr float kTwoPi = 2.0f * kPi;
    for (ColliderSlot* c : bs.wheels) {
        auto& w = static_cast<WheelCollider&>(*c->collider);
        btWheelInfo& wi = bs.vehicle->getWheelInfo(c->wheel_index);
        const btWheelInfo::RaycastInfo& ray = wi.m_raycastInfo;
        w.m_grounded = ray.m_isInContact;
        w.m_suspension_length = ray.m_suspensionLength;
        // Bullet rolls the wheel by v * dt / r each step and then keeps 99% of it.
        const float omega = wi.m_deltaRotation / (0.99f * dt);
        w.m_rpm = omega * 60.0f / kTwoPi;
        wi.m_rotation = std::fmod(wi.m_rotation, kTwoPi); // keep the angle small and precise
        w.m_spin_angle = normalize_angle(wi.m_rotation * kRadToDeg);
        if (w.m_grounded) {
            w.m_hit.point = to_vec(ray.m_contactPointWS);
            w.m_hit.normal = to_vec(ray.m_contactNormalWS);
            w.m_hit.force = wi.m_wheelsSuspensionForce;
            w.m_hit.collider = detail::collider_of(
                bs.raycaster->hit(static_cast<std::size_t>(c->wheel_index)), -1);
        } else {
            w.m_hit = WheelHit{};
        }
    }
}

} // namespace siren
