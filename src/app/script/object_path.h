#pragma once
// Scene object paths for automation: names from a root, separated by '/'. A segment "#N" takes
// the N-th child (0-based) instead of a child by name; a leading "#N" takes the N-th root.
// Inactive objects are found too, so a script can check that something is hidden.

#include "platform/scene/engine.h"

#include <string>
#include <string_view>

namespace siren {

/// The object at `path`, or nullptr.
GameObject* find_by_path(Engine& engine, std::string_view path);
/// The path of an object by names from its root (for messages and dumps).
std::string path_of(const GameObject& object);
/// One line per object, indented by depth: name, tag, active flags and component count.
std::string dump_tree(Engine& engine);

} // namespace siren
