#pragma once
// A scene object: a name, a tag, an active flag, a transform (parent and children) and the
// components attached to it. Objects are created and owned by the engine; hold them across frames
// through `Ref<GameObject>`.

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace siren {

class Engine;

class GameObject final : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& engine() const { return *m_engine; }
    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void set_tag(std::string tag) { m_tag = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return m_tag == tag; }

    /// The object's own flag.
    bool active_self() const { return m_active_self; }
    /// True when the object and all its ancestors are active (and it is not destroyed).
    bool active_in_hierarchy() const;
    /// Activates or deactivates the object. Behaviours below are told (create on first
    /// activation, enable, disable) at once; their routines end on deactivation.
    void set_active(bool active);

    /// Adds a component of type T (constructed with args). On an active object outside a build
    /// its creation and enable steps run before this returns.
    template <class T, class... Args> T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// The first live component of type T on this object, or nullptr.
    template <class T> T* get() const {
        for (const auto& c : m_components)
            if (c->is_alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> void get_all(std::vector<T*>& out) const {
        for (const auto& c : m_components)
            if (c->is_alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    /// The first T on this object or below (depth first); inactive objects only when asked.
    template <class T> T* get_in_children(bool include_inactive = false) {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (T* t = get<T>()) return t;
        for (Transform* c : m_transform.children())
            if (T* t = c->game_object().template get_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    void get_all_in_children(std::vector<T*>& out, bool include_inactive = false) {
        if (!is_alive() || (!include_inactive && !active_in_hierarchy())) return;
        get_all<T>(out);
        for (Transform* c : m_transform.children())
            c->game_object().template get_all_in_children<T>(out, include_inactive);
    }
    /// The first T on this object or an ancestor.
    template <class T> T* get_in_parent() {
        for (Transform* t = &m_transform; t; t = t->parent())
            if (T* found = t->game_object().template get<T>()) return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    /// True when the object's root is marked to persist across scene loads.
    bool is_persistent() const;

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    void on_hierarchy_changed(bool was_active);

    Engine* m_engine;
    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_active_self = true;
    bool m_persistent = false; // meaningful on roots
    bool m_marked = false;     // marked for destruction
    int m_scene = 0;           // id of the scene instance that created the object
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
};

} // namespace siren
