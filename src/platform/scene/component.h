#pragma once
// Components and behaviours, and the lifecycle the engine runs them through.
//
// Lifecycle of a component (all on the main thread, in this order):
//   on_create   once, when its object is first active in the hierarchy (for a template, at
//               instantiation). Runs whether or not the component is enabled.
//   on_enable   every time it becomes enabled while its object is active.
//   on_start    once, before its first frame step (in the start phase of the frame).
//   on_fixed_update  every physics step (50 Hz), while active and enabled, once started.
//   on_update        every frame, while active and enabled, once started.
//   on_late_update   every frame after every on_update and the due routines and delayed calls.
//   on_trigger_enter / on_collision_enter  after a physics step, when a contact pair begins.
//   on_disable  when it stops being enabled and active (including before destruction).
//   on_destroy  once, at the end of the frame in which it (or its object) was destroyed, if it
//               had been created.
// Behaviours add routines (coroutines waiting game seconds, a frame or the end of the frame;
// they end when the object is deactivated or destroyed) and delayed calls bound to a member
// function (they end only on destruction or an explicit cancel).

#include "platform/scene/object.h"
#include "platform/scene/routine.h"

#include <cstdint>
#include <vector>

namespace siren {

class Engine;
class GameObject;
class Transform;
class Collider;   // defined by the physics module
struct Collision; // defined by the physics module

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& game_object() const { return *m_object; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return m_enabled; }
    /// Enables or disables the component; on_enable / on_disable run at once when it matters.
    void set_enabled(bool enabled);
    /// Enabled, created, alive, and its object active in the hierarchy.
    bool is_active_and_enabled() const;
    bool has_started() const { return m_started; }
    /// True once the creation step has run.
    bool is_created() const { return m_created; }

    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    // A component that leaves a per-frame hook as it is tells the engine so the first time the
    // hook runs, and the engine skips that hook for it from then on: most components of a scene
    // (widgets, renderers, colliders) have nothing to do every frame, and testing each of them for
    // being active walked their parents thousands of times a frame.
    virtual void on_fixed_update() { m_idle_hooks |= kIdleFixedUpdate; }
    virtual void on_update() { m_idle_hooks |= kIdleUpdate; }
    virtual void on_late_update() { m_idle_hooks |= kIdleLateUpdate; }
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*collision*/) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    /// After the object or one of its ancestors got a new parent (created components only).
    virtual void on_transform_parent_changed() {}
    /// Once, when the scene builder that made this component returns (before creation; not for
    /// components made later or outside a scene's builder): checks with SIREN_ASSERT every
    /// reference the scene must wire. The handlers still test them, for other set-ups.
    virtual void check_wiring() const {}

private:
    friend class Engine;
    friend class GameObject;
    GameObject* m_object = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_enable_called = false;
    bool m_started = false;
    bool m_destroy_called = false;
    static constexpr std::uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    std::uint8_t m_idle_hooks = 0; ///< per-frame hooks not overridden (set by the defaults)
};

class Behaviour : public Component {
public:
    /// Starts a routine at once: it runs until its first wait before this returns. The routine
    /// belongs to this behaviour's object. Returns an id for stop_routine (0 if it already ended
    /// or the object is inactive, in which case the routine does not run at all).
    std::uint64_t start_routine(Routine routine);
    void stop_routine(std::uint64_t id);
    void stop_all_routines();

    /// Calls `method` on this behaviour after `delay` game seconds.
    template <class T> void invoke(void (T::*method)(), float delay) {
        schedule_call(static_cast<Method>(method), delay, -1.0f);
    }
    /// Calls `method` after `delay` game seconds and then every `period` game seconds.
    template <class T> void invoke_repeating(void (T::*method)(), float delay, float period) {
        schedule_call(static_cast<Method>(method), delay, period > 0.0f ? period : 0.0f);
    }
    template <class T> void cancel_invoke(void (T::*method)()) {
        cancel_calls(static_cast<Method>(method), true);
    }
    void cancel_invoke() { cancel_calls(nullptr, false); }
    template <class T> bool is_invoking(void (T::*method)()) const {
        return has_calls(static_cast<Method>(method));
    }

    using Method = void (Behaviour::*)();

private:
    void schedule_call(Method method, float delay, float period);
    void cancel_calls(Method method, bool match);
    bool has_calls(Method method) const;
};

} // namespace siren
