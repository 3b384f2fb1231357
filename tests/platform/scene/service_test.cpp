/*
 * Looks up services by their type: objects lent by the caller and systems the engine creates
 * itself.
 */
#include "platform/scene/engine.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

struct Odometer {
    int metres = 0;
};

struct Counter final : EngineSystem {
    int frames = 0;
    void on_end_of_frame() override { ++frames; }
};

TEST(EngineServices, InstalledServicesAreFoundAndAMissingOneIsNamedWhenAsked) {
    Engine engine;
    EXPECT_EQ(engine.find_service<Odometer>(), nullptr);
    Odometer odometer;
    // The engine hands back this very object, not a copy, so the caller must keep it alive until
    // it is withdrawn.
    engine.provide_service(odometer);
    EXPECT_EQ(&engine.service<Odometer>(), &odometer);
    Counter& counter = engine.add_system<Counter>();
    engine.step(0.02f);
    EXPECT_EQ(engine.service<Counter>().frames, 1);
    EXPECT_EQ(&engine.service<Counter>(), &counter);

    // Withdrawing another object of the type leaves the installed one in place.
    Odometer other;
    engine.withdraw_service(other);
    EXPECT_EQ(&engine.service<Odometer>(), &odometer);
    engine.withdraw_service(odometer);
    EXPECT_EQ(engine.find_service<Odometer>(), nullptr);
    // The statement runs in a child process, so the abort does not end the test. The pattern is a
    // regular expression, hence the escaped parentheses.
    EXPECT_DEATH(engine.service<Odometer>(),
                 "no siren::\\(anonymous namespace\\)::Odometer service is installed");
}

} // namespace
} // namespace siren
