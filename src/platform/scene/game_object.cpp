/*
 * Works out whether an object is effectively active from its own flag and those of its ancestors,
 * and has the engine activate or deactivate the tree only when that result flips. Callers take the
 * old result before a change and pass it to on_hierarchy_changed for comparison.
 */
#include "platform/scene/game_object.h"

#include "platform/scene/engine.h"

namespace siren {

GameObject::GameObject(Engine& engine, std::string name)
    : m_engine(&engine), m_name(std::move(name)), m_transform(*this) {}

GameObject::~GameObject() = default;

bool GameObject::active_in_hierarchy() const {
    for (const Transform* t = &m_transform; t; t = t->parent()) {
        const GameObject& o = t->game_object();
        if (!o.m_active_self || o.m_marked) return false;
    }
    return true;
}

bool GameObject::is_persistent() const {
    const Transform* t = &m_transform;
    while (t->parent())
        t = t->parent();
    return t->game_object().m_persistent;
}

void GameObject::set_active(bool active) {
    if (active == m_active_self) return;
    // Must be read before the flag changes. Under an inactive parent both results are false, so
    // nothing is sent.
    const bool was = active_in_hierarchy();
    m_active_self = active;
    on_hierarchy_changed(was);
}

void GameObject::on_hierarchy_changed(bool was_active) {
    const bool now = active_in_hierarchy();
    if (now == was_active) return;
    if (now) {
        if (m_engine->m_build_depth > 0)
            m_engine->m_built_objects.push_back(this);
        else
            m_engine->activate_tree(*this);
    } else {
        m_engine->deactivate_tree(*this);
    }
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // The back pointer is set before registration, so the engine receives a component that already
    // knows its object.
    ref.m_object = this;
    m_components.push_back(std::move(c));
    m_engine->register_component(ref);
}

} // namespace siren
