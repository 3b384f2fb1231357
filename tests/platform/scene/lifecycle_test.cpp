#include "platform/scene/engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

using Events = std::vector<std::string>;

// Records every lifecycle call with its own label.
class Recorder : public Behaviour {
public:
    Events* events = nullptr;
    std::string label;
    void on_create() override { add("create"); }
    void on_enable() override { add("enable"); }
    void on_start() override { add("start"); }
    void on_fixed_update() override { add("fixed"); }
    void on_update() override { add("update"); }
    void on_late_update() override { add("late"); }
    void on_disable() override { add("disable"); }
    void on_destroy() override { add("destroy"); }

private:
    void add(const char* what) { events->push_back(label + ":" + what); }
};

Recorder& add_recorder(GameObject& o, Events& events, std::string label) {
    auto& r = o.add<Recorder>();
    r.events = &events;
    r.label = std::move(label);
    return r;
}

TEST(Lifecycle, FirstFrameRunsCreateEnableStartThenTheSteps) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    engine.build([&] {
        auto& o = engine.create_object("A");
        add_recorder(o, ev, "a");
        add_recorder(o, ev, "b");
    });
    // Creation and enable run together at the end of the build, per component in order.
    EXPECT_EQ(ev, (Events{"a:create", "a:enable", "b:create", "b:enable"}));
    ev.clear();
    engine.step(0.02f); // exactly one physics step
    EXPECT_EQ(ev, (Events{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late"}));
    ev.clear();
    engine.step(0.02f);
    EXPECT_EQ(ev, (Events{"a:fixed", "b:fixed", "a:update", "b:update", "a:late", "b:late"}));
}

TEST(Lifecycle, DeactivationDisablesAndReactivationEnablesWithoutRestart) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    GameObject* parent = nullptr;
    engine.build([&] {
        parent = &engine.create_object("Parent");
        auto& child = engine.create_object("Child", &parent->transform());
        add_recorder(child, ev, "c");
    });
    engine.step(0.01f);
    ev.clear();
    parent->set_active(false);
    EXPECT_EQ(ev, (Events{"c:disable"}));
    engine.step(0.01f);
    EXPECT_EQ(ev, (Events{"c:disable"})); // no steps while inactive
    parent->set_active(true);
    engine.step(0.01f);
    EXPECT_EQ(ev, (Events{"c:disable", "c:enable", "c:update", "c:late"}));
}

TEST(Lifecycle, ObjectBuiltInactiveIsCreatedAndStartedOnlyWhenActivated) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    GameObject* level = nullptr;
    engine.build([&] {
        level = &engine.create_object("Level");
        add_recorder(engine.create_object("Marker", &level->transform()), ev, "m");
        level->set_active(false);
    });
    engine.simulate(0.5f);
    EXPECT_TRUE(ev.empty());
    level->set_active(true);
    EXPECT_EQ(ev, (Events{"m:create", "m:enable"}));
    engine.step(0.01f);
    EXPECT_EQ(ev, (Events{"m:create", "m:enable", "m:start", "m:update", "m:late"}));
}

TEST(Lifecycle, DisabledComponentIsCreatedButNotEnabledOrStarted) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    Recorder* r = nullptr;
    engine.build([&] {
        r = &add_recorder(engine.create_object("A"), ev, "r");
        r->set_enabled(false);
    });
    engine.step(0.01f);
    EXPECT_EQ(ev, (Events{"r:create"}));
    r->set_enabled(true);
    engine.step(0.01f);
    EXPECT_EQ(ev, (Events{"r:create", "r:enable", "r:start", "r:update", "r:late"}));
}

// Uses the update hook alone; the engine learns the other two are empty and skips them.
class UpdateOnly : public Behaviour {
public:
    Events* events = nullptr;
    void on_update() override { events->push_back("u:update"); }
};

TEST(Lifecycle, FrameHooksRunInCreationOrderWhateverOrderThingsStartedIn) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    GameObject* early = nullptr;
    engine.build([&] {
        early = &engine.create_object("Early");
        add_recorder(*early, ev, "e");
        early->set_active(false);
        add_recorder(engine.create_object("Late"), ev, "l");
        engine.create_object("Partial").add<UpdateOnly>().events = &ev;
    });
    engine.step(0.02f);
    engine.step(0.02f);
    ev.clear();
    // Started after the others, created before them: it still runs first.
    early->set_active(true);
    engine.step(0.02f);
    EXPECT_EQ(ev, (Events{"e:create", "e:enable", "l:fixed", "e:start", "e:update", "l:update",
                          "u:update", "e:late", "l:late"}));
    ev.clear();
    engine.step(0.02f);
    EXPECT_EQ(
        ev, (Events{"e:fixed", "l:fixed", "e:update", "l:update", "u:update", "e:late", "l:late"}));
    // Deactivated and back: it keeps its place.
    early->set_active(false);
    early->set_active(true);
    ev.clear();
    engine.step(0.02f);
    EXPECT_EQ(
        ev, (Events{"e:fixed", "l:fixed", "e:update", "l:update", "u:update", "e:late", "l:late"}));
}

// Destroys another object from its frame step, and checks what it sees right after.
class Destroyer : public Behaviour {
public:
    Ref<GameObject> target;
    bool ref_empty_after = false;
    bool found_after = true;
    void on_update() override {
        if (!target) return;
        engine().destroy(*target);
        ref_empty_after = !target;
        found_after = engine().find("Target") != nullptr;
    }
};

TEST(Lifecycle, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadEmptyAtOnce) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    Destroyer* d = nullptr;
    Ref<Recorder> child_ref;
    engine.build([&] {
        d = &engine.create_object("Killer").add<Destroyer>();
        auto& target = engine.create_object("Target");
        add_recorder(target, ev, "t");
        child_ref = &add_recorder(engine.create_object("Child", &target.transform()), ev, "child");
        d->target = &target;
    });
    // The killer was created first, so it runs its frame step before the target's.
    engine.step(0.01f);
    EXPECT_TRUE(d->ref_empty_after);
    EXPECT_FALSE(d->found_after);
    EXPECT_FALSE(child_ref); // children go with their parent
    // Marked objects got no more steps; disable and destroy came at the end of the frame.
    const Events tail(ev.end() - 4, ev.end());
    EXPECT_EQ(tail, (Events{"t:disable", "t:destroy", "child:disable", "child:destroy"}));
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "t:update"), 0);
    EXPECT_EQ(engine.object_count(), 1u);
}

TEST(Lifecycle, StaticInstanceStyleRefsReadEmptyAfterTheEngineIsGone) {
    Ref<GameObject> kept;
    {
        Engine engine;
        kept = &engine.create_object("X");
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
}

TEST(Lifecycle, FindsByNameTagTypeAndPath) {
    Events ev; // outlives the engine, whose teardown still reports disable and destroy
    Engine engine;
    engine.build([&] {
        auto& root = engine.create_object("Root");
        auto& a = engine.create_object("A", &root.transform());
        auto& b = engine.create_object("B", &a.transform());
        b.set_tag("Player");
        add_recorder(b, ev, "b");
        auto& hidden = engine.create_object("Hidden", &root.transform());
        hidden.set_active(false);
    });
    GameObject* b = engine.find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine.find("Root/A/B"), b);
    EXPECT_EQ(engine.find_with_tag("Player"), b);
    EXPECT_EQ(engine.find_object_of_type<Recorder>(), b->get<Recorder>());
    EXPECT_EQ(engine.find("Hidden"), nullptr); // only active objects are found
    GameObject* root = engine.find("Root");
    ASSERT_NE(root, nullptr);
    // A child lookup finds inactive children too.
    ASSERT_NE(root->transform().find("Hidden"), nullptr);
    EXPECT_EQ(root->transform().find("A/B"), &b->transform());
    EXPECT_EQ(root->get_in_children<Recorder>(), b->get<Recorder>());
    EXPECT_EQ(b->get_in_parent<Recorder>(), b->get<Recorder>());
}

// Counts its calls; schedules itself from on_start.
class Caller : public Behaviour {
public:
    int once = 0;
    int repeats = 0;
    void on_start() override {
        invoke(&Caller::once_call, 1.0f);
        invoke_repeating(&Caller::repeat_call, 0.0f, 0.5f);
    }
    void once_call() { ++once; }
    void repeat_call() { ++repeats; }
};

TEST(DelayedCalls, RunOnGameTimeSurviveDeactivationAndEndWithDestruction) {
    Engine engine;
    Caller* c = nullptr;
    engine.build([&] { c = &engine.create_object("C").add<Caller>(); });
    engine.step(0.1f);
    EXPECT_EQ(c->repeats, 1); // a zero delay runs in the same frame it was scheduled in
    engine.simulate(1.0f, 0.1f);
    EXPECT_EQ(c->once, 1);
    EXPECT_EQ(c->repeats, 3); // scheduled at 0.1 s: runs at 0.1, 0.6 and 1.1
    engine.set_time_scale(0.0f);
    engine.simulate(5.0f, 0.1f);
    EXPECT_EQ(c->repeats, 3); // held while time stands still
    engine.set_time_scale(1.0f);
    c->game_object().set_active(false);
    engine.simulate(0.5f, 0.1f);
    EXPECT_EQ(c->repeats, 4);
    EXPECT_TRUE(c->is_invoking(&Caller::repeat_call));
    c->cancel_invoke(&Caller::repeat_call);
    EXPECT_FALSE(c->is_invoking(&Caller::repeat_call));
    engine.simulate(1.0f, 0.1f);
    EXPECT_EQ(c->repeats, 4);
}

TEST(Templates, InstantiateKeepsLocalOrWorldPlacement) {
    Engine engine;
    engine.register_template("Props/Cone", [](GameObject& root) {
        root.transform().set_local_position({1, 0, 0});
        root.engine()
            .create_object("Tip", &root.transform())
            .transform()
            .set_local_position({0, 1, 0});
    });
    GameObject& parent = engine.create_object("Parent");
    parent.transform().set_position({10, 0, 0});
    const Template t = engine.load_template("Props/Cone");
    ASSERT_TRUE(t.valid());
    GameObject* local = engine.instantiate(t, &parent.transform(), false);
    GameObject* world = engine.instantiate(t, &parent.transform(), true);
    ASSERT_TRUE(local && world);
    EXPECT_EQ(local->name(), "Cone");
    EXPECT_FLOAT_EQ(local->transform().position().x, 11.0f);
    EXPECT_FLOAT_EQ(world->transform().position().x, 1.0f);
    EXPECT_FLOAT_EQ(local->transform().find("Tip")->position().y, 1.0f);

    const Template missing = engine.load_template("Props/Nothing");
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(engine.instantiate(missing), nullptr);
    EXPECT_TRUE(engine.log().contains("Props/Nothing"));
}

} // namespace
} // namespace siren

namespace siren {
namespace {

class ParentWatcher : public Behaviour {
public:
    int changes = 0;
    void on_transform_parent_changed() override { ++changes; }
};

TEST(Lifecycle, ReparentingTellsEveryComponentBelow) {
    Engine engine;
    GameObject& a = engine.create_object("A");
    GameObject& b = engine.create_object("B");
    GameObject& child = engine.create_object("Child", &b.transform());
    auto& watcher = child.add<ParentWatcher>();
    b.transform().set_parent(&a.transform());
    EXPECT_EQ(watcher.changes, 1);
    b.transform().set_parent(&a.transform()); // the same parent: nothing changes
    EXPECT_EQ(watcher.changes, 1);
}

} // namespace
} // namespace siren
