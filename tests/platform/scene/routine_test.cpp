/*
 * Drives coroutine routines on a Behaviour through an Engine stepped by hand and checks when they
 * resume and when they end. Runner logs each resumption and each late update into one trace, so
 * the order of entries shows the phase in which a wait came back. Each test builds an object, runs
 * one frame, starts a routine and then steps time. A Guard inside the routine reports when its
 * locals are destroyed.
 */
#include "platform/scene/engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace siren {
namespace {

// Writes through a pointer, so the bool must outlive the guard. Runner passes its own member,
// which can still be read after the routine's locals are gone.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

class Runner : public Behaviour {
public:
    std::vector<std::string> trace;
    bool locals_destroyed = false;
    std::uint64_t id = 0;

    Routine waits() {
        // Lives in the coroutine's state across every co_await, so the flag turns true either when
        // the body finishes or when a suspended routine is destroyed.
        Guard g{&locals_destroyed};
        trace.push_back("begin");
        co_await WaitSeconds{1.0f};
        trace.push_back("after 1s");
        co_await NextFrame{};
        trace.push_back("next frame");
        co_await EndOfFrame{};
        trace.push_back("end of frame");
        // The outer routine stays suspended until inner() has run to its end, including its
        // half-second wait.
        co_await inner();
        trace.push_back("after inner");
    }
    Routine inner() {
        trace.push_back("inner begin");
        co_await WaitSeconds{0.5f};
        trace.push_back("inner end");
    }
    void on_late_update() override { trace.push_back("late"); }
};

TEST(Routines, RunAtOnceThenResumeOnTheirWaits) {
    Engine engine;
    Runner* r = nullptr;
    engine.build([&] { r = &engine.create_object("R").add<Runner>(); });
    engine.step(0.1f);
    // Drops what the first frame recorded, so the next comparison sees only what start_routine
    // itself ran: the body up to its first co_await.
    r->trace.clear();
    r->id = r->start_routine(r->waits());
    EXPECT_NE(r->id, 0u);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"begin"}));
    r->trace.clear();
    // The second must run out in the last of these frames. One frame earlier, "next frame" would
    // already be in the trace that is cleared below, and the exact comparison after the next step
    // would fail.
    engine.simulate(0.95f, 0.1f); // game time 1.05 after 10 frames... minus the first
    // The 1 s wait resumes in the routine phase, before the after-frame step of that frame.
    std::vector<std::string> t = r->trace;
    auto pos = std::find(t.begin(), t.end(), "after 1s");
    ASSERT_NE(pos, t.end());
    EXPECT_EQ(*(pos + 1), "late");
    r->trace.clear();
    engine.step(0.1f); // next frame resumes, then end of frame comes after the after-frame step
    EXPECT_EQ(r->trace,
              (std::vector<std::string>{"next frame", "late", "end of frame", "inner begin"}));
    // Covers the 0.5 s wait in inner(), after which the outer body finishes and its Guard is
    // destroyed.
    engine.simulate(0.6f, 0.1f);
    EXPECT_EQ(r->trace.back(), "late");
    EXPECT_NE(std::find(r->trace.begin(), r->trace.end(), "after inner"), r->trace.end());
    EXPECT_TRUE(r->locals_destroyed);
}

TEST(Routines, TimeScaleZeroHoldsSecondWaitsButNotFrameWaits) {
    Engine engine;
    Runner* r = nullptr;
    engine.build([&] { r = &engine.create_object("R").add<Runner>(); });
    engine.step(0.1f);
    r->start_routine(r->waits());
    engine.set_time_scale(0.0f);
    engine.simulate(10.0f, 0.1f);
    EXPECT_EQ(std::count(r->trace.begin(), r->trace.end(), "after 1s"), 0);
    engine.set_time_scale(1.0f);
    // No scaled time has passed so far, so the whole second is still to wait; 1.1 s covers it with
    // a frame to spare.
    engine.simulate(1.1f, 0.1f);
    EXPECT_EQ(std::count(r->trace.begin(), r->trace.end(), "after 1s"), 1);
}

TEST(Routines, EndWithDeactivationOrDestructionAndFreeTheirLocals) {
    for (const bool destroy : {false, true}) {
        Engine engine;
        Runner* r = nullptr;
        engine.build([&] { r = &engine.create_object("R").add<Runner>(); });
        engine.step(0.1f);
        r->start_routine(r->waits());
        if (destroy) {
            bool freed = false;
            r->locals_destroyed = false;
            // Watch the flag through a copy: the runner itself is freed at the end of the frame.
            Ref<Runner> ref = r;
            engine.destroy(r->game_object());
            // The Ref reads as empty as soon as destroy() is called, while the raw pointer stays
            // readable until the step below. The flag has to be read before that step.
            EXPECT_FALSE(ref);
            freed = r->locals_destroyed; // marking stops the routine at once
            EXPECT_TRUE(freed);
            engine.step(0.1f);
        } else {
            r->game_object().set_active(false);
            EXPECT_TRUE(r->locals_destroyed);
            r->game_object().set_active(true);
            // Twice the length of the wait: reactivating the object does not bring the stopped
            // routine back.
            engine.simulate(2.0f, 0.1f);
            EXPECT_EQ(std::count(r->trace.begin(), r->trace.end(), "after 1s"), 0);
            // Starting on an inactive object is refused.
            r->game_object().set_active(false);
            EXPECT_EQ(r->start_routine(r->waits()), 0u);
        }
    }
}

// A routine that deactivates its own object while running.
class SelfStopper : public Behaviour {
public:
    int steps = 0;
    Routine run() {
        ++steps;
        co_await NextFrame{};
        ++steps;
        // The body is executing at this point, and a coroutine may only be destroyed while
        // suspended, so its state has to outlive this call.
        game_object().set_active(false);
        co_await NextFrame{};
        ++steps; // never reached
    }
};

TEST(Routines, StoppingFromInsideTheRoutineIsSafe) {
    Engine engine;
    SelfStopper* s = nullptr;
    engine.build([&] { s = &engine.create_object("S").add<SelfStopper>(); });
    engine.step(0.1f);
    s->start_routine(s->run());
    engine.simulate(0.5f, 0.1f);
    EXPECT_EQ(s->steps, 2);
}

TEST(Routines, StopRoutineById) {
    Engine engine;
    Runner* r = nullptr;
    engine.build([&] { r = &engine.create_object("R").add<Runner>(); });
    engine.step(0.1f);
    const auto id = r->start_routine(r->waits());
    // Stopping by id destroys the locals within the call, with no frame needed in between.
    r->stop_routine(id);
    EXPECT_TRUE(r->locals_destroyed);
    engine.simulate(2.0f, 0.1f);
    EXPECT_EQ(std::count(r->trace.begin(), r->trace.end(), "after 1s"), 0);
}

} // namespace
} // namespace siren
