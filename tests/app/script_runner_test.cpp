/*
 * Tests the script language itself: object paths, steps, error messages and limits. The fixture
 * has a bare scene without widgets and starts with empty hooks, so a test supplies just the hooks
 * it needs and can also see what a step does without one. Scripts go through run() to run_script,
 * and the result carries success, the failing line and a message. Engine, store and output live as
 * long as one test, so later scripts in a test see what earlier ones left.
 */
#include "app/script/object_path.h"
#include "app/script/script_runner.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace siren {
namespace {

struct ScriptTest : ::testing::Test {
    Engine engine;
    PrefStore store{engine.log()};
    ScriptHooks hooks;
    std::ostringstream out;

    void SetUp() override {
        // The order of creation fixes the child indexes the path tests use: Play is #0 and Panel
        // is #1.
        engine.register_scene("Menu", [](Engine& e) {
            auto& canvas = e.create_object("Canvas");
            e.create_object("Play", &canvas.transform());
            e.create_object("Panel", &canvas.transform()).set_active(false);
        });
        engine.load_scene("Menu");
        // One frame, so that a test starts with the scene built and current.
        engine.step(0.02f);
    }
    ScriptResult run(const std::string& text) {
        return run_script(text, engine, store, hooks, out);
    }
};

// Indexes count from 0 and can stand at any level, the root included. A path that leads nowhere
// gives null, both for an index out of range and for an unknown name.
TEST_F(ScriptTest, PathsTakeNamesOrChildIndexes) {
    EXPECT_EQ(find_by_path(engine, "Canvas/Play"), engine.find("Play"));
    EXPECT_EQ(find_by_path(engine, "Canvas/#1")->name(), "Panel"); // inactive objects count
    EXPECT_EQ(find_by_path(engine, "#0/#0")->name(), "Play");
    EXPECT_EQ(find_by_path(engine, "Canvas/#9"), nullptr);
    EXPECT_EQ(find_by_path(engine, "Nope/Play"), nullptr);
    EXPECT_EQ(path_of(*engine.find("Play")), "Canvas/Play");
}

// The passing script covers values that are easy to misread: a string with a space, which runs to
// the end of its line, and a negative float that must compare equal to "-20".
TEST_F(ScriptTest, StepsRunInOrderAndTheFirstFailingLineIsNamed) {
    const auto ok = run("# setup\n"
                        "set-pref money int 250\n"
                        "set-pref name string Player 42\n"
                        "set-pref vol float -20\n"
                        "wait 0.5\n"
                        "frames 3\n"
                        "expect-pref money 250\n"
                        "expect-pref name Player 42\n"
                        "expect-pref vol -20\n"
                        "expect-scene Menu\n"
                        "expect-active Canvas/Play true\n"
                        "expect-active Canvas/Panel false\n"
                        "dump-tree\n");
    EXPECT_TRUE(ok.ok) << ok.message;
    EXPECT_GE(engine.time().unscaled_time, 0.5);
    EXPECT_NE(out.str().find("  Panel (inactive)"), std::string::npos);

    const struct {
        const char* script;
        int line;
        const char* fragment;
    } failures[] = {
        {"expect-pref coins 1\n", 1, "the key is missing"},
        {"set-pref money int 5\n\nexpect-pref money 6\n", 3, "found 5"},
        {"expect-scene Garage\n", 1, "found Menu"},
        {"expect-active Canvas/Panel true\n", 1, "to be active"},
        {"click Canvas/Missing\n", 1, "no scene object"},
        {"click Canvas/Play\n", 1, "not available"},
        {"fly away\n", 1, "unknown step"},
        {"wait -1\n", 1, "seconds from 0"},
        {"set-pref x int 99999999999\n", 1, "32-bit"},
        {"drive 2 0 0\n", 1, "throttle 0..1"},
        {"load-scene Nowhere\n", 1, "no scene is named 'Nowhere'"},
    };
    for (const auto& f : failures) {
        const auto r = run(f.script);
        EXPECT_FALSE(r.ok) << f.script;
        EXPECT_EQ(r.line, f.line) << f.script;
        EXPECT_NE(r.message.find(f.fragment), std::string::npos) << r.message;
    }
}

// A frame is stepped after the load, before the new scene is looked for.
TEST_F(ScriptTest, ASceneIsLoadedByItsName) {
    engine.register_scene("Map", [](Engine& e) { e.create_object("Road"); });
    const auto r = run("load-scene Map\nframes 1\nexpect-scene Map\nexpect-active Road true\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(ScriptTest, HooksCarryClicksAndTexts) {
    std::vector<std::string> clicked;
    // Returning true reports the click as done; the string is for the reason when it is not.
    hooks.click = [&](GameObject& o, std::string&) {
        clicked.push_back(o.name());
        return true;
    };
    // An empty optional means that the object has no text, which the runner must report
    // differently from a wrong text.
    hooks.text_of = [](GameObject& o) -> std::optional<std::string> {
        if (o.name() == "Play") return std::string("PLAY NOW");
        return std::nullopt;
    };
    EXPECT_TRUE(run("click Canvas/Play\nexpect-text Canvas/Play PLAY NOW\n").ok);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Play"}));
    const auto r = run("expect-text Canvas/Panel anything\n");
    EXPECT_NE(r.message.find("no text widget"), std::string::npos);
}

TEST_F(ScriptTest, FailingLinesAreQuotedShortAndEscaped) {
    // A 10 MB line with terminal escapes in it: the message quotes at most 200 bytes of it, with
    // every control byte escaped, and says how long the line was.
    std::string line = "expect-text Canvas/Play \x1b[2J\x1b]0;owned\x07";
    // Appended separately because a hex escape takes in every hex digit after it: an A written
    // directly behind \x07 in the literal would become part of the escape.
    line += std::string(10 * 1024 * 1024, 'A');
    const auto r = run(line + "\n");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.line, 1);
    // 200 quoted bytes with three escapes, each growing from one character to four, make 209
    // characters. That leaves ample room for the rest of the message and is far below the 10 MB.
    EXPECT_LT(r.message.size(), 600u) << "the line is not echoed whole";
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken for
    // control characters.
    for (const char c : r.message)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << r.message;
    EXPECT_NE(r.message.find("expect-text Canvas/Play \\x1B[2J\\x1B]0;owned\\x07AAA"),
              std::string::npos)
        << r.message;
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on a literal prepended to a temporary.
    std::string total = "(";
    total += std::to_string(line.size());
    total += " bytes in all)";
    EXPECT_NE(r.message.find(total), std::string::npos) << r.message;

    // The bad word appears twice, in the quoted line and in the reason, and must be escaped in
    // both places.
    const auto bad = run("unknown\x01step\n");
    EXPECT_EQ(bad.message, "line 1: unknown\\x01step: unknown step 'unknown\\x01step'");
}

// One frame more than the limit is asked for. The limit comes in through the settings argument,
// which the fixture's run() does not pass, so run_script is called directly.
TEST_F(ScriptTest, AScriptCannotRunForever) {
    ScriptSettings s;
    s.max_frames = 10;
    const auto r = run_script("frames 11\n", engine, store, hooks, out, s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("limit"), std::string::npos);
}

// `run` plays frames as the game does (through the real-time hook when there is one) for a
// stretch of real time; `mark` reaches the frame log's hook and is harmless without one.
TEST_F(ScriptTest, RunPlaysRealTimeFramesAndMarksReachTheirHook) {
    int paced = 0;
    std::vector<std::string> marks;
    // This hook replaces the engine's own stepping and does not advance it, so `run` has to end by
    // the real clock.
    hooks.real_time_step = [&] {
        ++paced;
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // as a paced frame would
    };
    hooks.mark = [&](const std::string& name) { marks.push_back(name); };
    ASSERT_TRUE(run("mark start\nrun 0.05\nmark end\n").ok);
    EXPECT_GT(paced, 0);
    EXPECT_EQ(marks, (std::vector<std::string>{"start", "end"}));

    // Clears both hooks, so the same two steps now take their fallback paths.
    hooks = ScriptHooks{};
    const double before = engine.time().unscaled_time;
    ASSERT_TRUE(run("mark ignored\nrun 0.05\n").ok);
    EXPECT_GT(engine.time().unscaled_time, before)
        << "without a hook the engine steps by the real time";
    EXPECT_FALSE(run("run -1\n").ok);
    // A mark needs a name, with or without a hook to receive it.
    EXPECT_FALSE(run("mark\n").ok);
}

} // namespace
} // namespace siren
