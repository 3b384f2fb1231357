#pragma once
// The life of a mesh or texture, as a renderer's cache of uploads sees it.

#include <memory>

namespace siren {

/// What a renderer's cache watches to learn that a mesh or texture died: the owner holds it,
/// the cache a weak reference. Made on the first ask (the first upload), never copied: a copy
/// of a mesh is another mesh with a life of its own.
class RenderLife {
public:
    RenderLife() = default;
    RenderLife(const RenderLife&) {}
    RenderLife& operator=(const RenderLife&) { return *this; }
    std::weak_ptr<const void> get() const {
        if (!m_token) m_token = std::make_shared<char>(0);
        return m_token;
    }

private:
    mutable std::shared_ptr<const char> m_token;
};

} // namespace siren
