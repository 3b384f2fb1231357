/*
 * Finds objects by slash-separated paths, writes the path of an object and prints the scene as an
 * indented tree. A path segment is a name or a # with an index, counted among the roots first and
 * among children after that. path_of writes names only and find_by_path takes the first match, so
 * with siblings of the same name a written path can lead to another object.
 */
#include "app/script/object_path.h"

#include <charconv>
#include <vector>

namespace siren {

namespace {

// #12 gives 12; a bare #, #1a or a number too large for size_t is refused, and the caller then
// matches the segment as a name.
bool parse_index(std::string_view segment, std::size_t& index) {
    if (segment.size() < 2 || segment.front() != '#') return false;
    const auto [end, ec] =
        std::from_chars(segment.data() + 1, segment.data() + segment.size(), index);
    return ec == std::errc() && end == segment.data() + segment.size();
}

// At depth 1, an object Lamp tagged Prop, switched off itself, with three components prints as two
// spaces and Lamp [Prop] (inactive) {3}. An object that is off only through its parent is not
// marked.
void dump_node(const Transform& t, int depth, std::string& out) {
    const GameObject& o = t.game_object();
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += o.name();
    if (o.tag() != "Untagged") out += " [" + o.tag() + "]";
    if (!o.active_self()) out += " (inactive)";
    out += " {" + std::to_string(o.components().size()) + "}\n";
    for (const Transform* c : t.children())
        dump_node(*c, depth + 1, out);
}

} // namespace

GameObject* find_by_path(Engine& engine, std::string_view path) {
    std::vector<GameObject*> roots;
    engine.roots(roots);
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    GameObject* node = nullptr;
    std::size_t index = 0;
    if (parse_index(first, index)) {
        node = index < roots.size() ? roots[index] : nullptr;
    } else {
        for (GameObject* r : roots)
            if (r->name() == first) {
                node = r;
                break;
            }
    }
    if (!node || slash == std::string_view::npos) return node;
    path.remove_prefix(slash + 1);
    // A trailing slash is harmless: A/ leaves an empty rest and returns A. An empty segment in the
    // middle, as in A//B, looks for a child with an empty name.
    while (node && !path.empty()) {
        const std::size_t s = path.find('/');
        const std::string_view seg = path.substr(0, s);
        Transform* next = nullptr;
        if (parse_index(seg, index)) {
            next = node->transform().child(index);
        } else {
            for (Transform* c : node->transform().children())
                if (c->game_object().is_alive() && c->game_object().name() == seg) {
                    next = c;
                    break;
                }
        }
        node = next ? &next->game_object() : nullptr;
        if (s == std::string_view::npos) break;
        path.remove_prefix(s + 1);
    }
    return node;
}

std::string path_of(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->game_object().name() + "/" + path;
    return path;
}

std::string dump_tree(Engine& engine) {
    std::vector<GameObject*> roots;
    engine.roots(roots);
    std::string out;
    for (GameObject* r : roots)
        dump_node(r->transform(), 0, out);
    return out;
}

} // namespace siren
