/*
 * Runs a scene's objects and components through their lifecycle, one frame per step(). Each step
 * advances the clocks, swaps scenes if asked, runs physics steps, pending starts, updates, delayed
 * calls and routines, renders, and finally frees what was destroyed. Creation inside build() is
 * postponed until the outermost build returns, so references are wired before on_create runs.
 * Destruction has two halves: destroy() only marks, and destroy_marked() runs the callbacks and
 * frees the memory, so raw pointers in the engine's lists hold during the frame. Callbacks may
 * re-enter the engine, so loops that call them mostly walk by index and set flags before calling.
 */
#include "platform/scene/engine.h"

#include "platform/core/assert.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>

namespace siren {

// The reserved sizes are starting capacities, not limits: a larger scene still grows the lists.
Engine::Engine(EngineSettings settings) : m_settings(settings), m_random(settings.seed) {
    // Set here too, so that code reading the time before the first step() already sees the
    // configured physics step.
    m_time.fixed_delta_time = settings.fixed_delta_time;
    m_objects.reserve(256);
    m_components.reserve(512);
    for (auto& list : m_hooked)
        list.reserve(512);
    m_scratch_objects.reserve(256);
    // A behaviour may schedule a call every physics step (a score that closes a second after
    // its last point): room up front, so steady frames never grow the list.
    m_calls.reserve(256);
}

Engine::~Engine() {
    shutdown();
}

// Routines and delayed calls go first, so none can run against an object being torn down. Then all
// objects are marked, persistent ones included, and get their on_disable and on_destroy while
// systems and services still exist. The destructor calls this again on whatever is left.
void Engine::shutdown() {
    for (auto& t : m_routines)
        finish_task(*t);
    m_routines.clear();
    m_calls.clear();
    for (auto& o : m_objects)
        if (!o->m_marked) mark_tree(*o);
    destroy_marked();
    // The services stay reachable while the objects are destroyed and while systems go.
    m_systems.clear();
    m_services.clear();
}

// Hands out 0, 1, 2 and so on, one sequence for the whole process and shared by all engines.
// Relaxed order is enough because callers need only distinct numbers, not ordering with other
// memory.
std::size_t Engine::next_service_slot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Engine::missing_service(const std::type_info& type) {
    int status = 0;
    // Turns the mangled type name into a readable one in a malloc'd buffer. A non-zero status
    // means it failed, and the raw name is used instead.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const std::string service = status == 0 && name ? name : type.name();
    // The text was copied into the string above, so the buffer can go; free accepts null after a
    // failed demangle.
    std::free(name);
    assert_failed(
        "service installed",
        "no " + service +
            " service is installed in this engine (install it at start-up or in the test)",
        __FILE__, __LINE__);
}

// Out-of-range levels are pulled to the nearest end instead of being refused.
void Engine::set_quality_level(int level) {
    m_quality_level = std::clamp(level, kQualityLowest, kQualityHighest);
}

// --- objects -----------------------------------------------------------------------------

GameObject& Engine::create_object(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    // Objects and components draw from one rising counter, so a smaller id means created earlier;
    // run_start_phase sorts by it.
    o.m_id = m_next_id++;
    // Stamps the object with the scene generation that was current when it was made.
    o.m_scene = m_current_scene_id;
    m_objects.push_back(std::move(owned));
    if (parent) {
        o.m_transform.m_parent = parent;
        parent->m_children.push_back(&o.m_transform);
    }
    if (m_build_depth > 0) m_built_objects.push_back(&o);
    return o;
}

// Inside a build the owner is only noted, and build() creates the component later. Outside one,
// creation runs at once if the object is active; on an inactive object it waits until
// activate_tree reaches it.
void Engine::register_component(Component& c) {
    c.m_id = m_next_id++;
    m_components.push_back(&c);
    GameObject& o = c.game_object();
    if (m_build_depth > 0)
        m_built_objects.push_back(&o);
    else if (o.active_in_hierarchy())
        create_and_enable(c);
}

// Brings a component as far as its state allows: on_create at most once, then on_enable if it is
// enabled and not already in that state. Calling it again is harmless, which lets activate_tree
// visit the same object several times.
void Engine::create_and_enable(Component& c) {
    if (!c.is_alive()) return;
    GameObject& o = c.game_object();
    if (!o.active_in_hierarchy()) return;
    if (!c.m_created) {
        // Set before the callback, so that an on_create which activates its own object cannot run
        // itself a second time.
        c.m_created = true;
        c.on_create();
    }
    // Everything is tested again because on_create may have destroyed or disabled the component or
    // deactivated its object.
    if (c.is_alive() && c.m_enabled && !c.m_enable_called && o.active_in_hierarchy()) {
        c.m_enable_called = true;
        // A component disabled and enabled again before it starts can be queued twice;
        // run_start_phase skips the second entry through m_started.
        if (!c.m_started) m_pending_start.push_back(&c);
        c.on_enable();
    }
}

// The counterpart of create_and_enable: m_enable_called pairs each on_disable with one earlier
// on_enable. Clearing it before the callback keeps a nested call from running on_disable twice.
void Engine::disable(Component& c) {
    if (!c.m_enable_called) return;
    c.m_enable_called = false;
    c.on_disable();
}

// Works parent first: the components of an object, then its children. A child switched off itself
// is skipped with its whole subtree, and is picked up when it is activated later.
void Engine::activate_tree(GameObject& root) {
    if (!root.active_in_hierarchy()) return;
    // Callbacks may add components or children: walk by index and re-check each time.
    for (std::size_t i = 0; i < root.m_components.size(); ++i)
        create_and_enable(*root.m_components[i]);
    const auto& children = root.m_transform.m_children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        GameObject& child = children[i]->game_object();
        if (child.m_active_self) activate_tree(child);
    }
}

// Disables the components, ends the object's routines and goes down the tree. Children that are
// switched off themselves were already disabled, so they are passed over. Delayed calls are left
// alone and still fire on an inactive object.
void Engine::deactivate_tree(GameObject& root) {
    for (std::size_t i = 0; i < root.m_components.size(); ++i)
        disable(*root.m_components[i]);
    stop_routines_of(nullptr, &root);
    const auto& children = root.m_transform.m_children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        GameObject& child = children[i]->game_object();
        if (child.m_active_self && !child.m_marked) deactivate_tree(child);
    }
}

void Engine::build(const std::function<void()>& build_fn) {
    ++m_build_depth;
    build_fn();
    // Only the outermost build goes on. A template instantiated inside a scene builder therefore
    // gets its callbacks together with the rest of the scene, once all of it is wired.
    if (--m_build_depth > 0) return;
    // Fields were wired inside the build; now run creation and enable for what became active.
    std::vector<GameObject*> built;
    // Taken over by swap because the callbacks below may instantiate templates, which fills
    // m_built_objects again while this loop runs. An object may be listed more than once; the
    // flags in create_and_enable make repeats do nothing.
    built.swap(m_built_objects);
    for (GameObject* o : built)
        if (o->is_alive() && o->active_in_hierarchy()) activate_tree(*o);
}

// Marks an object and its whole subtree dead and ends their routines. on_disable and on_destroy
// wait for destroy_marked, so pointers to the object stay valid until then, although is_alive() is
// already false.
void Engine::mark_tree(GameObject& object) {
    if (object.m_marked) return;
    object.m_marked = true;
    object.mark_dead();
    for (auto& c : object.m_components)
        c->mark_dead();
    stop_routines_of(nullptr, &object);
    m_has_marked = true;
    for (Transform* child : object.m_transform.m_children)
        mark_tree(child->game_object());
}

void Engine::destroy(GameObject& object) {
    mark_tree(object);
}

// The component stops receiving per-frame hooks at once, because is_active_and_enabled() requires
// it to be alive. Its on_disable and on_destroy follow in destroy_marked, and its object lives on.
void Engine::destroy(Component& component) {
    if (!component.is_alive()) return;
    component.mark_dead();
    stop_routines_of(&component, nullptr);
    m_has_marked = true;
}

void Engine::destroy(GameObject& object, float delay) {
    if (delay <= 0.0f) {
        destroy(object);
        return;
    }
    // Counted in game time, so a time scale of zero holds the countdown. The Ref lets the entry
    // lapse if the object is destroyed sooner by other means.
    m_timed_destroys.push_back({Ref<GameObject>(object), m_time.time + static_cast<double>(delay)});
}

void Engine::dont_destroy_on_load(GameObject& object) {
    // The flag goes on the root because replace_scene tests only roots. If that root is later put
    // under a root without the flag, it is destroyed along with the new parent.
    Transform* root = object.transform().root();
    root->game_object().m_persistent = true;
}

// Runs in rounds: collect the dead, call their callbacks, remove every raw pointer to them, then
// free them. The limit of 64 rounds stops callbacks that keep destroying things from holding the
// frame forever.
void Engine::destroy_marked() {
    // on_disable / on_destroy may destroy further objects: repeat until nothing is marked.
    for (int round = 0; m_has_marked && round < 64; ++round) {
        m_has_marked = false;
        std::vector<GameObject*> dead_objects;
        std::vector<Component*> dead_components;
        for (auto& o : m_objects) {
            if (o->m_marked) {
                dead_objects.push_back(o.get());
                // Components of a marked object are reached through the object, so they are not
                // listed a second time as single dead components.
                continue;
            }
            for (auto& c : o->m_components)
                if (!c->is_alive()) dead_components.push_back(c.get());
        }
        for (GameObject* o : dead_objects)
            for (auto& c : o->m_components) {
                // on_disable comes before on_destroy, and only if on_enable had run. A component
                // that was never created gets neither.
                disable(*c);
                if (c->m_created && !c->m_destroy_called) {
                    c->m_destroy_called = true;
                    c->on_destroy();
                }
            }
        for (Component* c : dead_components) {
            disable(*c);
            if (c->m_created && !c->m_destroy_called) {
                c->m_destroy_called = true;
                c->on_destroy();
            }
        }
        if (dead_objects.empty() && dead_components.empty()) continue;

        // A component killed by a callback in this round has not had its on_destroy yet. It fails
        // this test, stays in the lists and is handled in the next round.
        auto is_dead = [](const Component* c) {
            return !c->is_alive() && (c->m_destroy_called || !c->m_created);
        };
        auto object_dead = [](const Component* c) { return c->game_object().m_marked; };
        // m_components, m_hooked and m_pending_start hold plain pointers, so they must be purged
        // before the owning lists below free the components. A new list of component pointers
        // needs the same treatment here.
        m_components.erase(
            std::remove_if(m_components.begin(), m_components.end(),
                           [&](Component* c) { return object_dead(c) || is_dead(c); }),
            m_components.end());
        for (auto& list : m_hooked)
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](Component* c) { return object_dead(c) || is_dead(c); }),
                       list.end());
        m_pending_start.erase(
            std::remove_if(m_pending_start.begin(), m_pending_start.end(),
                           [&](Component* c) { return object_dead(c) || is_dead(c); }),
            m_pending_start.end());
        for (auto& o : m_objects) {
            if (o->m_marked) continue;
            auto& comps = o->m_components;
            comps.erase(std::remove_if(
                            comps.begin(), comps.end(),
                            [&](const std::unique_ptr<Component>& c) { return is_dead(c.get()); }),
                        comps.end());
        }
        for (GameObject* o : dead_objects) {
            Transform& t = o->m_transform;
            // Only a surviving parent has to forget the child; when both are marked, both go in
            // this round.
            if (t.m_parent && !t.m_parent->game_object().m_marked) t.detach_from_parent();
        }
        m_objects.erase(
            std::remove_if(m_objects.begin(), m_objects.end(),
                           [](const std::unique_ptr<GameObject>& o) { return o->m_marked; }),
            m_objects.end());
    }
}

// Finds active objects only, in creation order. A path is split at its first slash:
// "Canvas/Menu/Play" looks for roots named "Canvas" and asks each for "Menu/Play", so a second
// root of that name is tried when the first has no match. A plain name matches at any depth.
GameObject* Engine::find(std::string_view name_or_path) {
    const std::size_t slash = name_or_path.find('/');
    if (slash != std::string_view::npos) {
        std::string_view root_name = name_or_path.substr(0, slash);
        const std::string_view rest = name_or_path.substr(slash + 1);
        for (auto& o : m_objects) {
            if (o->m_transform.m_parent || !o->is_alive() || o->name() != root_name) continue;
            if (Transform* t = o->m_transform.find(rest))
                if (t->game_object().active_in_hierarchy()) return &t->game_object();
        }
        return nullptr;
    }
    for (auto& o : m_objects)
        if (o->is_alive() && o->name() == name_or_path && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::find_with_tag(std::string_view tag) {
    for (auto& o : m_objects)
        if (o->is_alive() && o->tag() == tag && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

// Appends to `out` without clearing it, so results of several tags can be gathered in one list.
void Engine::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) {
    for (auto& o : m_objects)
        if (o->is_alive() && o->tag() == tag && o->active_in_hierarchy()) out.push_back(o.get());
}

// Also appends, and unlike the find functions it includes inactive objects.
void Engine::roots(std::vector<GameObject*>& out) const {
    for (const auto& o : m_objects)
        if (o->is_alive() && !o->m_transform.m_parent) out.push_back(o.get());
}

// --- templates ---------------------------------------------------------------------------

void Engine::register_template(std::string path, TemplateBuilder builder) {
    m_templates[std::move(path)] = std::move(builder);
}

Template Engine::load_template(std::string_view path) {
    Template t;
    t.m_path = std::string(path);
    auto it = m_templates.find(path);
    if (it == m_templates.end()) {
        m_log.error("Template not found: " + std::string(path));
        return t;
    }
    // The handle points at the builder stored in m_templates and does not copy it.
    t.m_builder = &it->second;
    return t;
}

// Builds the template under a fresh root, placed under its parent before any on_create runs.
// Returns nullptr for an empty template, or when the new object was destroyed by its own creation
// callbacks.
GameObject* Engine::instantiate(const Template& t, Transform* parent, bool keep_world) {
    if (!t.valid()) {
        m_log.error("Cannot instantiate an empty template" +
                    (t.path().empty() ? std::string() : " (" + t.path() + ")"));
        return nullptr;
    }
    GameObject* root = nullptr;
    build([&] {
        // The object is named after the last part of the path: "ui/panels/Score" gives "Score",
        // and a path without a slash is used whole.
        const std::size_t slash = t.path().rfind('/');
        root = &create_object(slash == std::string::npos ? t.path() : t.path().substr(slash + 1));
        (*t.m_builder)(*root);
        if (parent) root->m_transform.set_parent(parent, keep_world);
    });
    return root->is_alive() ? root : nullptr;
}

GameObject* Engine::instantiate(const Template& t, Vec3 position, Quat rotation,
                                Transform* parent) {
    // Hands an empty template to the other overload, which logs the error and returns nullptr.
    if (!t.valid()) return instantiate(t, parent, false);
    GameObject* root = nullptr;
    build([&] {
        const std::size_t slash = t.path().rfind('/');
        root = &create_object(slash == std::string::npos ? t.path() : t.path().substr(slash + 1));
        (*t.m_builder)(*root);
        if (parent) root->m_transform.set_parent(parent, true);
        // Set after parenting, so that set_parent cannot alter the requested placement, and inside
        // the build, so that on_create already sees it.
        root->m_transform.set_position_and_rotation(position, rotation);
    });
    return root->is_alive() ? root : nullptr;
}

// --- scenes ------------------------------------------------------------------------------

void Engine::register_scene(std::string name, SceneBuilder builder, Wiring wiring) {
    m_scenes[std::move(name)] = RegisteredScene{std::move(builder), wiring};
}

bool Engine::has_scene(std::string_view name) const {
    return m_scenes.find(name) != m_scenes.end();
}

// Only records the name; the swap happens at the start of the next step(), so the calling object
// is not destroyed under its own feet. A second request before then replaces the first.
bool Engine::load_scene(std::string_view name) {
    if (!has_scene(name)) {
        m_log.error("Scene '" + std::string(name) + "' cannot be loaded: no scene has that name");
        return false;
    }
    m_pending_scene = std::string(name);
    return true;
}

std::shared_ptr<SceneLoad> Engine::load_scene_async(std::string_view name) {
    auto load = std::make_shared<SceneLoad>(std::string(name));
    if (!has_scene(name)) {
        m_log.error("Scene '" + std::string(name) + "' cannot be loaded: no scene has that name");
        // A failed load is returned but never queued, so it makes no progress.
        load->m_failed = true;
        return load;
    }
    m_loads.push_back(load);
    return load;
}

void Engine::advance_scene_loads(float real_dt) {
    if (!m_pending_scene.empty()) {
        std::string name;
        // Emptied before the swap, so a load_scene() made by the new scene's builder or callbacks
        // is kept for the next step.
        name.swap(m_pending_scene);
        replace_scene(name);
    }
    if (m_loads.empty()) return;
    const double duration = static_cast<double>(m_settings.scene_load_seconds);
    bool activated = false;
    for (std::size_t i = 0; i < m_loads.size(); ++i) {
        // A copy of the shared pointer, because replace_scene may run code that queues another
        // load and reallocates m_loads.
        auto load = m_loads[i];
        if (load->m_cancelled || load->m_done) continue;
        load->m_elapsed += static_cast<double>(real_dt);
        if (load->m_elapsed < duration) {
            // With a load time of 2 seconds, 1 second elapsed reads 0.45. The cap of 0.89 keeps a
            // running load below the 0.9 that means loaded. A load time of zero never gets here,
            // so there is no division by zero.
            load->m_progress =
                std::min(0.89f, static_cast<float>(0.9 * load->m_elapsed / duration));
            continue;
        }
        // Loaded: held loads read exactly 0.9 until activation is allowed.
        load->m_progress = 0.9f;
        // At most one scene is activated in a step; other finished loads stay at 0.9 until a later
        // one.
        if (load->m_allow && !activated) {
            activated = true;
            replace_scene(load->m_name);
            load->m_progress = 1.0f;
            load->m_done = true;
        }
    }
    m_loads.erase(std::remove_if(m_loads.begin(), m_loads.end(),
                                 [](const std::shared_ptr<SceneLoad>& l) {
                                     return l->m_done || l->m_cancelled;
                                 }),
                  m_loads.end());
}

void Engine::replace_scene(const std::string& name) {
    auto it = m_scenes.find(name);
    if (it == m_scenes.end()) return;
    // Systems are told while the old objects still exist.
    for (auto& s : m_systems)
        s->on_scene_unloading();
    for (auto& o : m_objects)
        if (!o->m_transform.m_parent && !o->m_persistent && !o->m_marked) mark_tree(*o);
    // Done at once and not at the end of the frame, so the old scene's on_destroy runs before the
    // new builder creates anything.
    destroy_marked();
    m_active_scene = name;
    m_scene_fresh = true;
    ++m_scene_generation;
    m_current_scene_id = m_scene_generation;
    // Copy the builder: a builder may register scenes and invalidate nothing, but be safe.
    const SceneBuilder builder = it->second.builder;
    const bool check = it->second.wiring == Wiring::Checked;
    build([&] {
        // Components are appended as they register and removed only in destroy_marked, so from
        // this index on the list holds just what the builder made. Persistent components from
        // before are not checked again.
        const std::size_t first = m_components.size();
        builder(*this);
        if (!check) return;
        // A reference the scene must wire and did not is the builder's mistake: it fails here,
        // in the first test that loads the scene, not in a handler a player reaches later.
        for (std::size_t i = first; i < m_components.size(); ++i)
            if (m_components[i]->is_alive()) m_components[i]->check_wiring();
    });
}

// --- routines and delayed calls ----------------------------------------------------------

std::uint64_t Engine::start_routine(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return 0;
    if (!owner.is_alive() || !owner.game_object().active_in_hierarchy()) {
        m_log.warning("A routine cannot start on the inactive object '" +
                      owner.game_object().name() + "'");
        return 0;
    }
    auto task = std::make_unique<RoutineTask>();
    task->top = routine.release();
    task->current = task->top;
    task->clock = &m_clock;
    task->id = m_next_routine_id++;
    task->owner = &owner;
    task->owner_object = &owner.game_object();
    task->top.promise().task = task.get();
    RoutineTask& ref = *task;
    // Listed before the first run, so that a routine which destroys its own object is found by
    // stop_routines_of. `ref` stays valid if the list grows, since the task itself is on the heap.
    m_routines.push_back(std::move(task));
    resume(ref);
    return ref.finished() || ref.stopped ? 0 : ref.id;
}

void Engine::resume(RoutineTask& task) {
    task.running = true;
    // Cleared before resuming; a routine that suspends without setting a wait kind is due again at
    // the next ordinary pass.
    task.wait = WaitKind::None;
    task.current.resume();
    task.running = false;
    if (task.stopped || task.finished()) finish_task(task);
}

// A coroutine must not be destroyed while it executes, so a running one is only flagged and
// resume() finishes the job when it yields. The entry stays in m_routines until run_routines
// sweeps it, which keeps indexes valid in loops under way.
void Engine::finish_task(RoutineTask& task) {
    task.stopped = true;
    if (task.running) return; // destroyed once it yields
    if (task.top) task.top.destroy();
    task.top = {};
    task.current = {};
    task.predicate = nullptr;
}

void Engine::stop_routine(const Behaviour& owner, std::uint64_t id) {
    for (auto& t : m_routines)
        if (t->id == id && t->owner == &owner) finish_task(*t);
}

// Matches by behaviour or by object; a null argument switches that test off.
void Engine::stop_routines_of(const void* owner_behaviour, const void* owner_object) {
    for (auto& t : m_routines) {
        if (t->stopped) continue;
        if ((owner_behaviour && t->owner == owner_behaviour) ||
            (owner_object && t->owner_object == owner_object))
            finish_task(*t);
    }
}

void Engine::run_routines(bool end_of_frame) {
    // Fixed before the loop: routines started during this pass have already run to their first
    // wait and are not looked at again until a later pass.
    const std::size_t n = m_routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineTask& t = *m_routines[i];
        if (t.stopped || t.finished()) continue;
        bool due = false;
        if (end_of_frame) {
            due = t.wait == WaitKind::EndOfFrame;
        } else {
            switch (t.wait) {
            case WaitKind::GameSeconds:
                due = m_clock.game_time >= t.until;
                break;
            case WaitKind::RealSeconds:
                due = m_clock.real_time >= t.until;
                break;
            case WaitKind::NextFrame:
                // Strictly later: a wait recorded in frame 7 is due once the clock shows frame 8.
                due = m_clock.frame > t.wait_frame;
                break;
            case WaitKind::Until:
                due = !t.predicate || t.predicate();
                break;
            case WaitKind::EndOfFrame:
                break;
            case WaitKind::None:
                due = true;
                break;
            }
        }
        if (due) resume(t);
    }
    // Routines that end in the end-of-frame pass are skipped by their stopped flag and removed in
    // the next frame's ordinary pass.
    if (!end_of_frame)
        m_routines.erase(std::remove_if(m_routines.begin(), m_routines.end(),
                                        [](const std::unique_ptr<RoutineTask>& t) {
                                            return t->stopped && !t->running;
                                        }),
                         m_routines.end());
}

// A negative period marks a one-shot call. A period of zero repeats once every frame.
void Engine::schedule_call(Behaviour& owner, Behaviour::Method method, float delay, float period) {
    m_calls.push_back({Ref<Behaviour>(owner), method,
                       m_time.time + static_cast<double>(std::max(0.0f, delay)), period});
}

void Engine::cancel_calls(const Behaviour& owner, Behaviour::Method method, bool match) {
    // Only flags the entries, because a delayed call may cancel others, or itself, while
    // run_delayed_calls walks the list.
    for (auto& c : m_calls)
        if (c.owner.get() == &owner && (!match || c.method == method)) c.cancelled = true;
}

bool Engine::has_calls(const Behaviour& owner, Behaviour::Method method) const {
    for (const auto& c : m_calls)
        if (!c.cancelled && c.owner.get() == &owner && c.method == method) return true;
    return false;
}

void Engine::run_delayed_calls() {
    // Calls scheduled by the calls below wait for the next frame, even with no delay.
    const std::size_t n = m_calls.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_calls[i].cancelled) continue;
        Behaviour* b = m_calls[i].owner.get();
        if (!b) {
            m_calls[i].cancelled = true;
            continue;
        }
        if (m_time.time < m_calls[i].due) continue;
        const Behaviour::Method method = m_calls[i].method;
        if (m_calls[i].period < 0.0f)
            m_calls[i].cancelled = true;
        else
            m_calls[i].due += static_cast<double>(m_calls[i].period);
        (b->*method)(); // may append to m_calls: touch no reference into it afterwards
    }
    m_calls.erase(std::remove_if(m_calls.begin(), m_calls.end(),
                                 [](const DelayedCall& c) { return c.cancelled; }),
                  m_calls.end());

    if (!m_timed_destroys.empty()) {
        for (auto& d : m_timed_destroys)
            if (d.object && m_time.time >= d.due) destroy(*d.object);
        m_timed_destroys.erase(std::remove_if(m_timed_destroys.begin(), m_timed_destroys.end(),
                                              [](const TimedDestroy& d) { return !d.object; }),
                               m_timed_destroys.end());
    }
}

// --- the frame ---------------------------------------------------------------------------

void Engine::run_start_phase() {
    constexpr auto by_creation = [](const Component* a, const Component* b) {
        return a->m_id < b->m_id;
    };
    bool started = false;
    // Starts may create behaviours that start in this same phase.
    for (std::size_t i = 0; i < m_pending_start.size(); ++i) {
        Component* c = m_pending_start[i];
        if (c->m_started || !c->is_active_and_enabled()) continue;
        // Set before on_start, so a duplicate entry in the queue cannot start the component twice.
        c->m_started = true;
        started = true;
        // Joins all three hook lists; run_hook drops it from those whose hook it does not
        // override. This is the only place that adds to the lists, and it never runs inside
        // run_hook.
        for (auto& list : m_hooked)
            list.push_back(c);
        c->on_start();
    }
    // The per-frame hooks run in creation order, whatever order things started in.
    if (started)
        for (auto& list : m_hooked)
            if (!std::is_sorted(list.begin(), list.end(), by_creation))
                std::sort(list.begin(), list.end(), by_creation);
    // An entry disabled before it could start is dropped too; create_and_enable queues it again
    // when it is next enabled.
    m_pending_start.erase(
        std::remove_if(m_pending_start.begin(), m_pending_start.end(),
                       [](Component* c) { return c->m_started || !c->m_enable_called; }),
        m_pending_start.end());
}

template <class Call> void Engine::run_hook(int hook, std::uint8_t idle_bit, Call call) {
    // A component joins the lists when it starts (so the many that never start cost nothing);
    // one created by a hook starts in a later start phase, as before.
    const std::size_t n = m_hooked[hook].size();
    bool dropped = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = m_hooked[hook][i];
        if (!c->is_active_and_enabled()) continue;
        call(*c);
        // The bit is set by the default hook in Component, so an override that calls the base
        // version is dropped from the list as well. The removal waits until after the loop to keep
        // the indexes valid.
        dropped |= (c->m_idle_hooks & idle_bit) != 0;
    }
    if (!dropped) return;
    auto& list = m_hooked[hook];
    list.erase(std::remove_if(
                   list.begin(), list.end(),
                   [idle_bit](const Component* c) { return (c->m_idle_hooks & idle_bit) != 0; }),
               list.end());
}

void Engine::run_fixed_steps() {
    const float fixed = m_settings.fixed_delta_time;
    const float frame_delta = m_time.delta_time;
    // A scene replaced in this frame steps its physics from the next frame on, from an empty
    // accumulator: every behaviour of the scene has started before its first physics step, and
    // no time left over from the scene before decides how many steps come first, so a scene's
    // steps are the same at any frame rate. A frame of requested steps waits for that frame.
    if (m_scene_fresh) {
        m_scene_fresh = false;
        m_fixed_accumulator = 0.0;
        m_time.fixed_alpha = 0.0f;
        return;
    }
    const int requested = m_requested_steps;
    m_requested_steps = 0;
    // A requested frame adds its steps exactly, the part of a step already due kept.
    m_fixed_accumulator += requested > 0
                               ? static_cast<double>(requested) * static_cast<double>(fixed)
                               : static_cast<double>(m_time.delta_time);
    const int max_steps = requested > 0 ? requested : m_settings.max_fixed_steps;
    int steps = 0;
    // With a step of 0.02 and a frame of 0.05, two steps run and 0.01 is carried over, leaving
    // fixed_alpha at about 0.5. Requested steps are not held to max_fixed_steps.
    while (m_fixed_accumulator >= static_cast<double>(fixed) && steps < max_steps) {
        m_time.in_fixed_step = true;
        // Code that reads delta_time in a physics step sees the fixed step; the frame's own value
        // is put back after the loop.
        m_time.delta_time = fixed;
        run_hook(0, Component::kIdleFixedUpdate, [](Component& c) { c.on_fixed_update(); });
        for (auto& s : m_systems)
            s->on_fixed_step(fixed);
        m_fixed_accumulator -= static_cast<double>(fixed);
        ++steps;
    }
    // When the limit was reached and a whole step is still owed, the backlog is dropped: with at
    // most 4 steps of 0.02, a frame of 0.2 runs 0.08 and forgets the rest. Game physics slows down
    // instead of falling further behind each frame.
    if (m_fixed_accumulator >= static_cast<double>(fixed)) m_fixed_accumulator = 0.0;
    m_time.in_fixed_step = false;
    m_time.delta_time = frame_delta;
    m_time.fixed_alpha = static_cast<float>(m_fixed_accumulator / static_cast<double>(fixed));
}

void Engine::step(float real_dt) {
    if (!(real_dt >= 0.0f)) real_dt = 0.0f; // also rejects NaN
    real_dt = std::min(real_dt, m_settings.max_frame_delta);
    m_time.unscaled_delta_time = real_dt;
    // Requested steps decide the game time of the frame exactly, ignoring both real_dt and the
    // time scale.
    m_time.delta_time = m_requested_steps > 0
                            ? static_cast<float>(m_requested_steps) * m_settings.fixed_delta_time
                            : real_dt * m_time.time_scale;
    m_time.time += static_cast<double>(m_time.delta_time);
    m_time.unscaled_time += static_cast<double>(real_dt);
    // Routines read time through m_clock, so it is updated before anything in the frame can resume
    // one.
    m_clock.game_time = m_time.time;
    m_clock.real_time = m_time.unscaled_time;
    m_clock.frame = m_time.frame_count;

    advance_scene_loads(real_dt);
    for (auto& s : m_systems)
        s->on_frame_begin();
    run_fixed_steps();
    run_start_phase();

    run_hook(1, Component::kIdleUpdate, [](Component& c) { c.on_update(); });
    run_delayed_calls();
    run_routines(false);
    run_hook(2, Component::kIdleLateUpdate, [](Component& c) { c.on_late_update(); });
    for (auto& s : m_systems)
        s->on_render();
    run_routines(true);
    // Objects destroyed during the frame have stayed in memory until here, after the last hook and
    // routine that could hold a pointer to them.
    if (m_has_marked) destroy_marked();
    for (auto& s : m_systems)
        s->on_end_of_frame();
    ++m_time.frame_count;
}

void Engine::simulate(float seconds, float dt) {
    if (!(dt > 0.0f)) return;
    // Rounds to the nearest whole number of frames: 1 second at 0.3 gives 3 frames, or 0.9
    // seconds. step() also caps dt at max_frame_delta, so a larger dt covers less time than asked.
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i)
        step(dt);
}

} // namespace siren
