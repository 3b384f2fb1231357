// The drivability checks catch what they are meant to catch: a small good level passes, and each
// broken copy of it is reported for its fault.

#include "content/levels/level_lint.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace siren {
namespace {

// Straight road, a 10.2 degree ramp (10 m long, 1.8 m high) ending at z = 130, a 5 m gap, road on.
constexpr std::string_view kJumpLevel = R"({
  "family": "ramp", "index": 0, "name": "Lint", "par_time": 20,
  "spawn": {"position": [0, 0.5, 0]},
  "pieces": [
    {"type": "road", "position": [0, -0.5, 60], "size": [8, 0.5, 140]},
    {"type": "ramp", "position": [0, 0, 125], "size": [8, 1.8, 10]},
    {"type": "road", "position": [0, -0.5, 200], "size": [8, 0.5, 130]}
  ],
  "checkpoints": [{"position": [0, 0, 160], "size": [8, 4, 2]}],
  "fail_volumes": [{"position": [0, -30, 130], "size": [100, 10, 400]}],
  "finish": {"position": [0, 0, 250], "size": [8, 4, 4]},
  "hurdles": [{"position": [3, 0, 200], "size": [1, 1, 1]}],
  "driving_line": [
    {"position": [0, 0, 0], "speed": 40}, {"position": [0, 0, 120], "speed": 80},
    {"position": [0, 1.71, 129.5], "speed": 80}, {"position": [0, 0, 136], "speed": 80},
    {"position": [0, 0, 250], "speed": 60}
  ]
})";

LevelData level_from(std::string_view find = {}, std::string_view replace = {}) {
    std::string text(kJumpLevel);
    if (!find.empty()) {
        const auto at = text.find(find);
        EXPECT_NE(at, std::string::npos) << find;
        // Every occurrence: a finish moved takes the end of the driving line with it.
        for (auto from = at; from != std::string::npos;
             from = text.find(find, from + replace.size()))
            text.replace(from, find.size(), replace);
    }
    LevelParseResult result = parse_level(text, "lint.json");
    EXPECT_TRUE(result.ok()) << result.error;
    return result.ok() ? *result.level : LevelData{};
}

// A fragment is enough, and other problems in the report don't matter: one edit may well cause
// several.
bool mentions(const lint::LintReport& report, std::string_view fragment) {
    for (const std::string& problem : report.problems)
        if (problem.find(fragment) != std::string::npos) return true;
    return false;
}

TEST(LevelLint, TheGoodLevelPassesAndItsJumpIsMeasured) {
    const lint::LintReport report = lint::lint_level(level_from());
    for (const std::string& problem : report.problems)
        ADD_FAILURE() << problem;
    ASSERT_EQ(report.jumps.size(), 1u);
    // The ramp ends at 125 + 5 = 130 and the second road starts at 200 - 65 = 135.
    EXPECT_NEAR(report.jumps[0].gap, 5.0f, 0.05f);
    EXPECT_NEAR(report.jumps[0].degrees, 10.2f, 0.05f);
    // 80 km/h at 10.2 degrees under the ramp levels' 1.9 g:
    // (22.2 m/s)^2 * sin(20.4 degrees) / (1.9 * 9.81 m/s^2).
    EXPECT_NEAR(report.jumps[0].range, 9.24f, 0.05f);
    // Measured along the slopes, the climb to the lip and the drop after it add about 0.4 m to the
    // 250 m, which the tolerance covers.
    EXPECT_NEAR(report.line_length, 250.0f, 0.5f);
}

TEST(LevelLint, EachBrokenCopyIsReportedForItsFault) {
    const struct {
        std::string_view find, replace, problem;
    } cases[] = {
        // Landing road moved 8 m on: a 13 m gap is beyond 70 % of the 9.2 m range.
        {R"([0, -0.5, 200], "size": [8, 0.5, 130])", R"([0, -0.5, 208], "size": [8, 0.5, 130])",
         "a gap of 13.0 m"},
        {R"({"position": [0, 1.71, 129.5], "speed": 80})",
         R"({"position": [0, 1.71, 129.5], "speed": 40})", "is more than 70 % of the 2.7 m range"},
        // A lip only 4 m before the gap is not where the line leaves the track.
        {R"({"type": "ramp", "position": [0, 0, 125])",
         R"({"type": "platform", "position": [0, 0, 125])", "away from a ramp's lip"},
        {R"("fail_volumes": [{"position": [0, -30, 130])",
         R"("fail_volumes": [{"position": [0, -1, 130])", "a fail volume is in the car's way"},
        {"[0, 0, 250]", "[0, 0, 270]", "the finish is not on solid road"},
        {R"("hurdles": [{"position": [3, 0, 200])", R"("hurdles": [{"position": [1, 0, 200])",
         "hurdles[0]: 0.5 m from the driving line"},
        {R"("checkpoints": [{"position": [0, 0, 160])",
         R"("checkpoints": [{"position": [0, 0, 110])", "reaches only"},
        {R"("checkpoints": [{"position": [0, 0, 160], "size": [8, 4, 2]}])",
         R"("checkpoints": [{"position": [0, 0, 160], "size": [8, 4, 2], "yaw": 90}])",
         "does not face along the driving line"},
        {R"("family": "ramp")", R"("family": "bump")", "leaves the track on a bump level"},
        {R"("par_time": 20)", R"("par_time": 12)", "par time 12 s"},
        {R"({"position": [0, 0, 250], "speed": 60})",
         R"({"position": [0, 0, 180], "speed": 60}, {"position": [6, 0, 215], "speed": 60}, )"
         R"({"position": [0, 0, 250], "speed": 60})",
         "less than 1.2 m of track beside the line"},
        {R"({"position": [0, 0, 136], "speed": 80})",
         R"({"position": [0, 0, 136], "speed": 80}, {"position": [0, 0, 140], "speed": 20})",
         "harder braking"},
    };
    for (const auto& c : cases) {
        const lint::LintReport report = lint::lint_level(level_from(c.find, c.replace));
        EXPECT_TRUE(mentions(report, c.problem))
            << "wanted: " << c.problem
            << "\nfirst problem: " << (report.problems.empty() ? "none" : report.problems.front());
    }
}

TEST(LevelLint, TheGroundUnderTheTrackIsTheFailVolumeALevelNeedsNoOther) {
    const LevelData level =
        level_from(R"("fail_volumes": [{"position": [0, -30, 130], "size": [100, 10, 400]}])",
                   R"("fail_volumes": [])");
    const lint::LintReport report = lint::lint_level(level);
    for (const std::string& problem : report.problems)
        ADD_FAILURE() << problem;
}

TEST(LevelLint, TurnsFasterThanTheGripAllowAreReported) {
    // A quarter circle of radius 20 m on a wide pad: at most sqrt(0.8 * 9.81 * 20) = 12.5 m/s,
    // that is 45 km/h.
    LevelData level = level_from();
    TrackPiece pad;
    pad.type = PieceType::Platform;
    // The pad covers x from -10 to 30 and z from 120 to 160 with its top at 0, level with the
    // roads, so the whole bend has track under it.
    pad.position = Vec3(10.0f, -0.5f, 140.0f);
    pad.size = Vec3(40.0f, 0.5f, 40.0f);
    level.pieces.push_back(pad);
    // Each call replaces the whole driving line of the shared level, so the calls don't build on
    // each other.
    auto bend = [&](float speed_kmh) {
        level.driving_line = {{Vec3(0.0f, 0.0f, 130.0f), speed_kmh}};
        for (int i = 1; i <= 6; ++i) {
            // Six steps of 15 degrees turn the line from heading along +z at (0, 130) to heading
            // along +x at (20, 150), around the centre (20, 130).
            const float a = kPi / 12.0f * static_cast<float>(i);
            level.driving_line.push_back(
                {Vec3(20.0f - 20.0f * std::cos(a), 0.0f, 130.0f + 20.0f * std::sin(a)), speed_kmh});
        }
        return lint::lint_level(level);
    };
    EXPECT_FALSE(mentions(bend(44.0f), "in a turn of radius"));
    EXPECT_TRUE(mentions(bend(60.0f), "60 km/h in a turn of radius 20.0 m (at most 45 km/h)"));
}

TEST(LevelLint, SurfaceBelowFollowsTheRampSlope) {
    const LevelData level = level_from();
    const TrackPiece* hit = nullptr;
    // Halfway up the ramp: 0.9 m, on the ramp rather than the road under it.
    const auto mid = lint::surface_below(level, 0.0f, 125.0f, 5.0f, 10.0f, &hit);
    // Must stop the test on a miss: the lines below read the height and follow the hit pointer,
    // which is null until a piece is met.
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(*mid, 0.9f, 1e-3f);
    EXPECT_EQ(hit->type, PieceType::Ramp);
    EXPECT_NEAR(*lint::surface_below(level, 0.0f, 50.0f, 5.0f, 10.0f), 0.0f, 1e-4f);
    EXPECT_FALSE(lint::surface_below(level, 0.0f, 132.5f, 5.0f, 10.0f).has_value()); // the gap
    EXPECT_FALSE(lint::surface_below(level, 0.0f, 50.0f, 5.0f, 4.0f).has_value());   // too shallow
}

} // namespace
} // namespace siren
