/*
 * Forwards a component's questions and requests to its object and to the engine, which holds the
 * lifecycle, routine and delayed-call state. A component therefore needs its object attached
 * before these members are used. Behaviours pass themselves along, so the engine can tell whose
 * routines and calls are meant.
 */
#include "platform/scene/component.h"

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace siren {

Transform& Component::transform() const {
    return m_object->transform();
}
Engine& Component::engine() const {
    return m_object->engine();
}

bool Component::is_active_and_enabled() const {
    return m_enabled && m_created && is_alive() && m_object->active_in_hierarchy();
}

void Component::set_enabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Engine& e = engine();
    if (enabled) {
        if (m_object->active_in_hierarchy() && is_alive()) {
            // During a build the object is queued instead, so on_create and on_enable wait until
            // the outermost build ends and the fields are set.
            if (e.m_build_depth > 0)
                e.m_built_objects.push_back(m_object);
            else
                e.create_and_enable(*this);
        }
    } else {
        e.disable(*this);
    }
}

std::uint64_t Behaviour::start_routine(Routine routine) {
    return engine().start_routine(*this, std::move(routine));
}
void Behaviour::stop_routine(std::uint64_t id) {
    engine().stop_routine(*this, id);
}
void Behaviour::stop_all_routines() {
    engine().stop_routines_of(this, nullptr);
}
void Behaviour::schedule_call(Method method, float delay, float period) {
    engine().schedule_call(*this, method, delay, period);
}
void Behaviour::cancel_calls(Method method, bool match) {
    engine().cancel_calls(*this, method, match);
}
bool Behaviour::has_calls(Method method) const {
    return engine().has_calls(*this, method);
}

} // namespace siren
