#pragma once
// The engine: scene objects, their behaviours and lifecycle, time, scenes and templates.
//
// A frame (`step`) runs, in order:
//   scene loads advance -> systems' frame begin -> physics steps (each: behaviours'
//   on_fixed_update, then the systems' fixed step: world step and contact events) -> start of
//   behaviours not yet started -> on_update -> due delayed calls and routines -> on_late_update ->
//   systems' render -> end-of-frame routines -> destruction of marked objects -> systems' end of
//   frame (the preference store commits there).
// The engine is an ordinary object: tests make one, step it with a fixed delta and drop it.

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/quality.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene_load.h"
#include "platform/scene/time.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace siren {

struct EngineSettings {
    float fixed_delta_time = 0.02f;  ///< seconds per physics step
    int max_fixed_steps = 5;         ///< physics steps per frame at most; the rest is dropped
    float max_frame_delta = 0.25f;   ///< real seconds; longer frames are clamped
    float scene_load_seconds = 0.2f; ///< real seconds a background scene load takes
    std::uint64_t seed = 1;          ///< seed of the engine's random numbers
};

/// A service that hooks into the frame: physics, rendering, audio, the preference store.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// At the start of each frame, after scene loads advanced and before the physics steps.
    virtual void on_frame_begin() {}
    /// After the behaviours' on_fixed_update of each physics step.
    virtual void on_fixed_step(float /*dt*/) {}
    /// After on_late_update: draw the frame.
    virtual void on_render() {}
    /// At the very end of the frame, after destruction.
    virtual void on_end_of_frame() {}
    /// Right before the objects of a scene are destroyed by a scene change.
    virtual void on_scene_unloading() {}
};

using SceneBuilder = std::function<void(Engine&)>;
using TemplateBuilder = std::function<void(GameObject& root)>;

/// An object template registered by path. Instantiating it runs its builder on a fresh root.
class Template {
public:
    Template() = default;
    const std::string& path() const { return m_path; }
    bool valid() const { return m_builder != nullptr; }
    explicit operator bool() const { return valid(); }

private:
    friend class Engine;
    std::string m_path;
    const TemplateBuilder* m_builder = nullptr;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    /// Calls shutdown().
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Ends every routine, destroys every object (their disable and destroy steps run) and then
    /// every system. The log stays usable. Called by the destructor; call it earlier when
    /// something the behaviours use (the preference store) must outlive their destruction.
    void shutdown();

    // --- frame ---------------------------------------------------------------------------
    /// Runs one frame of `real_dt` real seconds (clamped to max_frame_delta).
    void step(float real_dt);
    /// Runs frames of `dt` until `seconds` of real time have passed.
    void simulate(float seconds, float dt = 1.0f / 60.0f);
    /// Makes the next frame a fast one: it runs exactly `steps` physics steps (1 to 1000) and
    /// `steps` fixed steps of game time, whatever its real time and the time scale, as one
    /// long frame would (a replay skipping ahead). 0 cancels the request.
    void request_fixed_steps(int steps) {
        m_requested_steps = steps < 0 ? 0 : steps > 1000 ? 1000 : steps;
    }
    int requested_fixed_steps() const { return m_requested_steps; }

    FrameTime& time() { return m_time; }
    const FrameTime& time() const { return m_time; }
    void set_time_scale(float scale) { m_time.time_scale = scale < 0.0f ? 0.0f : scale; }
    float time_scale() const { return m_time.time_scale; }
    int target_frame_rate() const { return m_target_frame_rate; }
    void set_target_frame_rate(int fps) { m_target_frame_rate = fps; }
    /// Graphics quality level, kQualityLowest to kQualityHighest (quality.h); other values are
    /// clamped.
    int quality_level() const { return m_quality_level; }
    void set_quality_level(int level);
    Log& log() { return m_log; }
    Random& random() { return m_random; }
    const EngineSettings& settings() const { return m_settings; }

    // --- objects -------------------------------------------------------------------------
    /// Creates an active object under `parent` (nullptr: a root of the active scene).
    GameObject& create_object(std::string name, Transform* parent = nullptr);
    /// Marks the object and everything below it for destruction at the end of the frame.
    /// References read empty from now on.
    void destroy(GameObject& object);
    void destroy(Component& component);
    /// Destroys after `delay` game seconds.
    void destroy(GameObject& object, float delay);
    /// Marks a root object (or the root of the given object) to survive scene loads.
    void dont_destroy_on_load(GameObject& object);

    /// Runs `build` with lifecycle deferred: objects and components created inside get their
    /// creation and enable steps together when it returns, after their fields were set.
    void build(const std::function<void()>& build);

    /// The first active object with this name; a name with '/' is a path from a root.
    GameObject* find(std::string_view name_or_path);
    GameObject* find_with_tag(std::string_view tag);
    void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out);
    template <class T> T* find_object_of_type(bool include_inactive = false) {
        for (auto& o : m_objects) {
            if (!o->is_alive() || (!include_inactive && !o->active_in_hierarchy())) continue;
            if (T* t = o->get<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    void find_objects_of_type(std::vector<T*>& out, bool include_inactive = false) {
        for (auto& o : m_objects) {
            if (!o->is_alive() || (!include_inactive && !o->active_in_hierarchy())) continue;
            o->get_all<T>(out);
        }
    }
    /// The live root objects, in creation order (persistent ones included).
    void roots(std::vector<GameObject*>& out) const;
    std::size_t object_count() const { return m_objects.size(); }

    // --- templates -----------------------------------------------------------------------
    void register_template(std::string path, TemplateBuilder builder);
    /// The template at `path`; an invalid template (and an error line) when none is registered.
    Template load_template(std::string_view path);
    /// Builds a new object tree from the template under `parent`. With keep_world the template's
    /// own placement is a world placement; otherwise it is local to the parent.
    /// Returns nullptr (and logs) for an invalid template.
    GameObject* instantiate(const Template& t, Transform* parent = nullptr,
                            bool keep_world = false);
    GameObject* instantiate(const Template& t, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);

    // --- scenes --------------------------------------------------------------------------
    /// Whether a scene's builder must wire every reference its behaviours require
    /// (Component::check_wiring runs when it returns). The game's scenes are checked; a test's
    /// small stand-in scenes, which wire only what they exercise, are not.
    enum class Wiring { Unchecked, Checked };
    void register_scene(std::string name, SceneBuilder builder, Wiring wiring = Wiring::Unchecked);
    bool has_scene(std::string_view name) const;
    /// Replaces the current scene with `name` at the next frame's load phase. Returns false
    /// (and logs an error) when no such scene is registered.
    bool load_scene(std::string_view name);
    /// Starts loading `name` in the background (real time). See SceneLoad.
    std::shared_ptr<SceneLoad> load_scene_async(std::string_view name);
    const std::string& active_scene_name() const { return m_active_scene; }
    /// How many scenes have been activated so far.
    int scene_generation() const { return m_scene_generation; }

    // --- services ------------------------------------------------------------------------
    // The platform's and the game's services (the preference store, physics, input, the
    // loader...) are installed explicitly, at start-up or by a test, and reached with
    // service<T>(). Nothing installs a service as a side effect of looking it up.

    /// Installs an engine system (owned by the engine, hooked into the frame) as the service T.
    template <class T, class... Args> T& add_system(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        m_systems.push_back(std::move(s));
        service_entry(service_slot<T>()) = &ref;
        return ref;
    }
    /// Installs `service`, owned elsewhere, as the service T (replacing an earlier one). It must
    /// stay alive until withdrawn or until the engine shuts down.
    template <class T> void provide_service(T& service) {
        service_entry(service_slot<T>()) = &service;
    }
    /// Withdraws `service` when it is the installed service T (an owner that goes away first).
    template <class T> void withdraw_service(const T& service) {
        const std::size_t slot = service_slot<T>();
        if (slot < m_services.size() && m_services[slot] == &service) m_services[slot] = nullptr;
    }
    /// The installed service T. Asking for a service nobody installed is a programmer error:
    /// it aborts with a message naming the service.
    template <class T> T& service() const {
        T* found = find_service<T>();
        if (!found) missing_service(typeid(T));
        return *found;
    }
    /// The installed service T or nullptr, for a caller whose dependency is optional (a scene
    /// without a renderer, a test without audio); such a caller says why.
    template <class T> T* find_service() const {
        const std::size_t slot = service_slot<T>();
        return slot < m_services.size() ? static_cast<T*>(m_services[slot]) : nullptr;
    }

    // --- used by behaviours --------------------------------------------------------------
    std::uint64_t start_routine(Behaviour& owner, Routine routine);
    void stop_routine(const Behaviour& owner, std::uint64_t id);
    void stop_routines_of(const void* owner_behaviour, const void* owner_object);
    void schedule_call(Behaviour& owner, Behaviour::Method method, float delay, float period);
    void cancel_calls(const Behaviour& owner, Behaviour::Method method, bool match);
    bool has_calls(const Behaviour& owner, Behaviour::Method method) const;
    /// Visits every live component on an object that is active and enabled, for contact events.
    template <class F> void for_each_live_component(GameObject& object, F&& f) {
        for (std::size_t i = 0; i < object.components().size(); ++i) {
            Component* c = object.components()[i].get();
            if (c->is_active_and_enabled()) f(*c);
        }
    }

private:
    friend class GameObject;
    friend class Component;

    struct DelayedCall {
        Ref<Behaviour> owner;
        Behaviour::Method method;
        double due;
        float period; // < 0: once
        bool cancelled = false;
    };
    struct TimedDestroy {
        Ref<GameObject> object;
        double due;
    };

    void register_component(Component& c);
    void activate_tree(GameObject& root);
    void deactivate_tree(GameObject& root);
    void create_and_enable(Component& c);
    void disable(Component& c);
    void mark_tree(GameObject& object);
    void run_start_phase();
    void run_fixed_steps();
    void run_routines(bool end_of_frame);
    void run_delayed_calls();
    void advance_scene_loads(float real_dt);
    void replace_scene(const std::string& name);
    void destroy_marked();
    void resume(RoutineTask& task);
    void finish_task(RoutineTask& task);

    EngineSettings m_settings;
    FrameTime m_time;
    RoutineClock m_clock;
    Log m_log;
    Random m_random;
    int m_target_frame_rate = 60;
    int m_quality_level = kQualityFirstRun;
    double m_fixed_accumulator = 0.0;
    bool m_scene_fresh = false; // a scene was replaced and has not had a frame of steps yet
    int m_requested_steps = 0;  // the next frame's physics steps when above 0
    std::uint64_t m_next_id = 1;

    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<Component*> m_components; // creation order; compacted at the end of frame
    // The started components whose fixed update, update and late update may still do
    // something, in creation order: a hook left as the base class has it drops its component.
    std::array<std::vector<Component*>, 3> m_hooked;
    /// Runs one per-frame hook of every component that may use it, then drops from its list
    /// those that turned out not to.
    template <class Call> void run_hook(int hook, std::uint8_t idle_bit, Call call);
    std::vector<Component*> m_pending_start;
    std::vector<std::unique_ptr<RoutineTask>> m_routines;
    std::vector<DelayedCall> m_calls;
    std::vector<TimedDestroy> m_timed_destroys;
    std::uint64_t m_next_routine_id = 1;
    bool m_has_marked = false;
    int m_build_depth = 0;
    std::vector<GameObject*> m_built_objects;

    struct RegisteredScene {
        SceneBuilder builder;
        Wiring wiring = Wiring::Unchecked;
    };
    std::map<std::string, RegisteredScene, std::less<>> m_scenes;
    std::map<std::string, TemplateBuilder, std::less<>> m_templates;
    std::string m_active_scene;
    std::string m_pending_scene;
    std::vector<std::shared_ptr<SceneLoad>> m_loads;
    int m_scene_generation = 0;
    int m_current_scene_id = 0;

    [[noreturn]] static void missing_service(const std::type_info& type);

    std::vector<std::unique_ptr<EngineSystem>> m_systems;
    // The services by type: each type gets a small number of its own on first use, so a look-up
    // (many a frame) is an index, not a search by the type's name.
    static std::size_t next_service_slot();
    template <class T> static std::size_t service_slot() {
        static const std::size_t slot = next_service_slot();
        return slot;
    }
    void*& service_entry(std::size_t slot) {
        if (slot >= m_services.size()) m_services.resize(slot + 1, nullptr);
        return m_services[slot];
    }
    std::vector<void*> m_services;

    // Scratch buffers reused every frame so steady-state frames do not allocate.
    std::vector<GameObject*> m_scratch_objects;
};

} // namespace siren
