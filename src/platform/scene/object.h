#pragma once
// Identity and lifetime shared by scene objects and components.
//
// Every object owns a small life token. A `Ref<T>` holds the token and a pointer; it reads as
// empty from the moment its object is marked for destruction, even though the memory is only
// freed at the end of the frame. References may therefore be kept across frames safely.

#include <cstdint>
#include <memory>

namespace siren {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : m_life(std::make_shared<LifeToken>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { m_life->alive = false; }

    /// False from the moment the object is marked for destruction.
    bool is_alive() const { return m_life->alive; }
    /// Unique, increasing id within an engine: creation order.
    std::uint64_t id() const { return m_id; }
    const std::shared_ptr<LifeToken>& life_token() const { return m_life; }

protected:
    friend class Engine;
    void mark_dead() { m_life->alive = false; }
    std::uint64_t m_id = 0;

private:
    std::shared_ptr<LifeToken> m_life;
};

/// A reference to an object that reads empty once the object is destroyed (or marked).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { reset(object); }
    Ref(T& object) { reset(&object); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) { reset(other.get()); }

    void reset(T* object = nullptr) {
        m_ptr = object;
        if (object)
            m_token = object->life_token();
        else
            m_token.reset();
    }

    T* get() const { return (m_token && m_token->alive) ? m_ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    std::shared_ptr<LifeToken> m_token;
    T* m_ptr = nullptr;
};

} // namespace siren
