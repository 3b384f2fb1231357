/*
 * Checks how level JSON text becomes a LevelData, and which exact words come back when it does
 * not. Most tests take one valid fixture, change a piece of its text and pass the result to
 * parse_level, then compare the returned error or the warnings collected on the level. Two tests
 * build a LevelData by hand instead, to try the star thresholds and the bounds of a rotated piece
 * without the parser. The last one writes files into a temporary folder and goes through
 * load_level, which adds the path and file-size checks in front of the same parsing.
 */
#include "content/levels/level_data.h"
#include "support/temp_folder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace siren {
namespace {

// A small level that uses every field; each bad fixture below changes one piece of its text.
constexpr std::string_view kGoodLevel = R"({
  "format": 1, "family": "ramp", "index": 3, "name": "Test Run", "par_time": 40,
  "notes": "fixture", "world_look": "desert",
  "spawn": {"position": [0, 0.5, 0], "yaw": 0},
  "pieces": [
    {"type": "road", "position": [0, -0.5, 40], "size": [8, 0.5, 100]},
    {"type": "ramp", "position": [0, 0, 60], "size": [8, 2, 10], "material": "metal", "colour": "FF8000"},
    {"type": "wall", "position": [4, 0, 40], "rotation": [0, 90, 0], "size": [0.5, 1, 20]},
    {"type": "plank", "position": [0, 0, 70], "yaw": -45, "size": [3, 0.3, 10], "material": "gold"}
  ],
  "checkpoints": [{"position": [0, 0, 30], "size": [8, 4, 2]}],
  "fail_volumes": [{"position": [0, -30, 40], "size": [100, 10, 200]}],
  "finish": {"position": [0, 0, 85], "size": [8, 4, 4], "yaw": 0},
  "end_zones": [{"position": [0, 0, 88], "size": [8, 2, 2]}],
  "obstacle_markers": [{"position": [3, 0, 20], "yaw": 90, "kind": "big"}, {"position": [-3, 0, 20]}],
  "hurdles": [{"position": [2, 0, 50], "size": [1.5, 1, 0.5], "yaw": 10}],
  "driving_line": [{"position": [0, 0, 0], "speed": 50}, {"position": [0, 0, 85], "speed": 80}]
})";

// Returns a copy of the fixture with the first match of `find` replaced; later matches stay as
// they are. Which object an edit hits therefore depends on the order of the fixture: `"yaw": 0},`
// also ends the finish, but the spawn comes first, so the spawn is what changes. Each call starts
// again from kGoodLevel, so edits made by separate calls do not add up.
std::string with(std::string_view find, std::string_view replace) {
    std::string text(kGoodLevel);
    const auto at = text.find(find);
    // An ASSERT macro needs a function that returns void, so a missing text is recorded with
    // EXPECT and the guard on the next line skips the replacement, which would throw
    // std::out_of_range at npos.
    EXPECT_NE(at, std::string::npos) << "fixture text not found: " << find;
    if (at != std::string::npos) text.replace(at, find.size(), replace);
    return text;
}

TEST(LevelData, ReadsEveryField) {
    // The second argument is only a label here, no file is opened: it becomes file_name and the
    // prefix of every message checked in these tests.
    const LevelParseResult result = parse_level(kGoodLevel, "good.json");
    // Stops the test on a failed parse, since the next line dereferences the level.
    ASSERT_TRUE(result.ok()) << result.error;
    const LevelData& level = *result.level;
    EXPECT_EQ(level.file_name, "good.json");
    EXPECT_EQ(level.family, LevelFamily::Ramp);
    EXPECT_EQ(level.index, 3);
    EXPECT_EQ(level.name, "Test Run");
    EXPECT_EQ(level.par_time, 40.0f);
    EXPECT_EQ(level.world_look, "desert");
    EXPECT_EQ(level.spawn.position, Vec3(0.0f, 0.5f, 0.0f));

    ASSERT_EQ(level.pieces.size(), 4u);
    EXPECT_EQ(level.pieces[0].type, PieceType::Road);
    EXPECT_EQ(level.pieces[0].material, "asphalt"); // the type's default
    // Colour is optional and stays empty when the file gives none, so a piece without one can be
    // told from a piece that is painted black.
    EXPECT_FALSE(level.pieces[0].colour.has_value());
    EXPECT_EQ(level.pieces[1].type, PieceType::Ramp);
    EXPECT_EQ(level.pieces[1].size, Vec3(8.0f, 2.0f, 10.0f));
    EXPECT_EQ(level.pieces[1].material, "metal");
    ASSERT_TRUE(level.pieces[1].colour.has_value());
    // FF8000 read as pairs of digits: FF is 255, so 1.0; 80 is 128, so 128/255; 00 is 0.
    EXPECT_EQ(*level.pieces[1].colour, Color::rgb(1.0f, 128.0f / 255.0f, 0.0f));
    EXPECT_EQ(level.pieces[2].rotation, Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(level.pieces[3].rotation, Vec3(0.0f, -45.0f, 0.0f)); // "yaw" alone
    EXPECT_EQ(level.pieces[3].material, "wood"); // unknown "gold" falls back, with a warning

    ASSERT_EQ(level.checkpoints.size(), 1u);
    // The fixture's checkpoint gives no yaw, so this is the default.
    EXPECT_EQ(level.checkpoints[0].yaw, 0.0f);
    ASSERT_TRUE(level.finish.has_value());
    EXPECT_EQ(level.finish->position, Vec3(0.0f, 0.0f, 85.0f));
    EXPECT_EQ(level.end_zones.size(), 1u);
    EXPECT_EQ(level.fail_volumes.size(), 1u);
    ASSERT_EQ(level.obstacle_markers.size(), 2u);
    EXPECT_TRUE(level.obstacle_markers[0].big);
    EXPECT_EQ(level.obstacle_markers[0].yaw, 90.0f);
    // The second marker has no "kind" at all, which counts as normal.
    EXPECT_FALSE(level.obstacle_markers[1].big);
    ASSERT_EQ(level.hurdles.size(), 1u);
    EXPECT_EQ(level.hurdles[0].yaw, 10.0f);
    ASSERT_EQ(level.driving_line.size(), 2u);
    EXPECT_EQ(level.driving_line[1].speed_kmh, 80.0f);
    // The two points lie at z 0 and z 85 on a straight line, so the length is 85 m. The speeds
    // play no part in it.
    EXPECT_EQ(level.driving_line_length(), 85.0f);

    // "notes" is never a warning; the unknown material is.
    ASSERT_EQ(level.warnings.size(), 1u);
    EXPECT_EQ(level.warnings[0],
              "good.json: pieces[3].material: unknown material \"gold\", using wood");
}

TEST(LevelData, UnknownFieldsAreWarningsNotErrors) {
    // One edit sets up two cases: an unknown key, and "index" given twice with different values, 3
    // and then 4, so that the result shows which one was kept.
    std::string text = with(R"("index": 3,)", R"("index": 3, "weather": "rain", "index": 4,)");
    // A second edit on text that is already changed, which with() cannot do because it starts from
    // the fixture. The 13 is the length of `"kind": "big"` and must change together with that
    // text.
    text = text.replace(text.find(R"("kind": "big")"), 13, R"("kind": "big", "glow": true)");
    const LevelParseResult result = parse_level(text, "new.json");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.level->index, 4); // a repeated key: the last one counts
    const auto& w = result.level->warnings;
    ASSERT_EQ(w.size(), 4u);
    // The order is part of the check: the warnings for top-level keys come first, then those found
    // inside the pieces, then those inside the markers.
    EXPECT_EQ(w[0], "new.json: weather: unknown field, ignored");
    EXPECT_EQ(w[1], "new.json: index: given more than once; the last one counts");
    EXPECT_EQ(w[2], "new.json: pieces[3].material: unknown material \"gold\", using wood");
    EXPECT_EQ(w[3], "new.json: obstacle_markers[0].glow: unknown field, ignored");
}

TEST(LevelData, WarningsAreBoundedAndPrintable) {
    // 50000 unknown fields (under the 1 MiB limit): the level loads, the list stops at 100.
    std::string fields;
    // Each field takes at most 13 bytes, as in `"x49999": 0, `, so all of them come to less than
    // 650000 bytes and the size limit is not what this case meets.
    for (int i = 0; i < 50000; ++i)
        fields += "\"x" + std::to_string(i) + "\": 0, ";
    const LevelParseResult many =
        parse_level(with(R"("index": 3,)", fields + R"("index": 3,)"), "many.json");
    ASSERT_TRUE(many.ok()) << many.error;
    // There are 50001 warnings in all, the 50000 fields and the fixture's own "gold" material. The
    // first 100 are listed and one closing line counts the other 49901, which makes 101 entries.
    ASSERT_EQ(many.level->warnings.size(), 101u);
    EXPECT_EQ(many.level->warnings.back(), "many.json: 49901 more warnings not listed");

    const LevelParseResult odd =
        parse_level(with(R"("index": 3,)", R"("\u0007bell\u00e9": 1, "index": 3,)"), "odd.json");
    ASSERT_TRUE(odd.ok()) << odd.error;
    EXPECT_EQ(odd.level->warnings.front(), "odd.json: ?bell??: unknown field, ignored");
}

TEST(LevelData, BadFilesNameTheFileAndTheField) {
    // Rows that take "pieces" away move the old array under another key ("old", "was"), so the
    // text stays valid JSON and the unknown key is only a warning. The span in the "outside the
    // track" row comes from the fixture: the wall at x 4 is 20 m long and turned by 90 degrees, so
    // it covers x -6 to 14, while the road at z 40 is 100 m long and covers z -10 to 90. Changing
    // those pieces changes the expected text.
    const struct {
        std::string text;
        // The complete message, label and field path included, as it is compared for equality.
        std::string error;
    } cases[] = {
        {"[1, 2]", "bad.json: expected a JSON object at the top level, found array"},
        {with(R"("family": "ramp",)", ""), "bad.json: family: missing"},
        {with(R"("family": "ramp")", R"("family": "rampp")"),
         "bad.json: family: unknown family \"rampp\" (ramp or bump)"},
        {with(R"("family": "ramp")", R"("family": 0)"),
         "bad.json: family: expected a string, found number"},
        {with(R"("index": 3)", R"("index": 2.5)"), "bad.json: index: expected a whole number"},
        {with(R"("index": 3)", R"("index": -1)"), "bad.json: index: must be between 0 and 999"},
        {with(R"("index": 3)", R"("index": "3")"),
         "bad.json: index: expected a whole number, found string"},
        {with(R"("name": "Test Run")", R"("name": "")"), "bad.json: name: must be 1 to 64 bytes"},
        {with(R"("par_time": 40)", R"("par_time": "fast")"),
         "bad.json: par_time: expected a number, found string"},
        {with(R"("par_time": 40)", R"("par_time": 0)"),
         "bad.json: par_time: must be more than 0 s"},
        {with(R"("par_time": 40)", R"("par_time": 1e9)"),
         "bad.json: par_time: must be between 0 and 3600 s"},
        {with(R"("format": 1)", R"("format": 2)"),
         "bad.json: format: version 2 is newer than this game reads (1)"},
        {with(R"("world_look": "desert")", R"("world_look": "moon")"),
         "bad.json: world_look: unknown look \"moon\" (city, desert or snow)"},
        {with(R"("spawn": {"position": [0, 0.5, 0], "yaw": 0},)", ""), "bad.json: spawn: missing"},
        {with("[0, 0.5, 0]", "[0, 0.5]"), "bad.json: spawn.position: expected 3 numbers"},
        {with("[0, 0.5, 0]", "[0, \"up\", 0]"), "bad.json: spawn.position: expected 3 numbers"},
        {with("[0, 0.5, 0]", "[500, 0.5, 0]"),
         "bad.json: spawn.position: outside the track (the pieces span x -6 to 14, z -10 to 90)"},
        {with(R"("yaw": 0},)", R"("yaw": 720},)"),
         "bad.json: spawn.yaw: must be between -360 and 360 degrees"},
        {with(R"("pieces": [)", R"("pieces": "road", "old": [)"),
         "bad.json: pieces: expected an array, found string"},
        {with(R"("size": [8, 2, 10])", R"("size": [8, 2])"),
         "bad.json: pieces[1].size: expected 3 numbers"},
        {with(R"("size": [8, 2, 10])", R"("size": [8, 2, 0])"),
         "bad.json: pieces[1].size[2]: must be more than 0 and at most 2000 m"},
        {with(R"("size": [8, 2, 10])", R"("size": [5000, 2, 10])"),
         "bad.json: pieces[1].size[0]: must be more than 0 and at most 2000 m"},
        {with(R"([0, -0.5, 40])", R"([0, -0.5, 1e5])"),
         "bad.json: pieces[0].position[2]: must be between -10000 and 10000 m"},
        {with(R"("type": "wall")", R"("type": "bridge")"),
         "bad.json: pieces[2].type: unknown piece type \"bridge\" (road, ramp, platform, plank or "
         "wall)"},
        {with(R"("type": "wall", )", ""), "bad.json: pieces[2].type: missing"},
        {with(R"("rotation": [0, 90, 0])", R"("rotation": [0, 90, 0], "yaw": 90)"),
         "bad.json: pieces[2].rotation: give either rotation or yaw, not both"},
        {with(R"("rotation": [0, 90, 0])", R"("rotation": [0, 400, 0])"),
         "bad.json: pieces[2].rotation[1]: must be between -360 and 360 degrees"},
        {with(R"("colour": "FF8000")", R"("colour": "#FF8000")"),
         "bad.json: pieces[1].colour: expected six hexadecimal digits RRGGBB"},
        {with(R"("colour": "FF8000")", R"("colour": "FF80GG")"),
         "bad.json: pieces[1].colour: expected six hexadecimal digits RRGGBB"},
        {with(R"("material": "metal")", R"("material": 7)"),
         "bad.json: pieces[1].material: expected a string, found number"},
        {with(R"("checkpoints": [{"position": [0, 0, 30], "size": [8, 4, 2]}])",
              R"("checkpoints": [7])"),
         "bad.json: checkpoints[0]: expected an object, found number"},
        {with(R"("size": [100, 10, 200])", R"("size": [100, -10, 200])"),
         "bad.json: fail_volumes[0].size[1]: must be more than 0 and at most 2000 m"},
        {with(R"("size": [1.5, 1, 0.5], "yaw": 10)", R"("size": [1.5, 1, 0.5], "yaw": "left")"),
         "bad.json: hurdles[0].yaw: expected a number, found string"},
        {with(R"("kind": "big")", R"("kind": "huge")"),
         "bad.json: obstacle_markers[0].kind: expected \"normal\" or \"big\", found \"huge\""},
        {with(R"("finish": {"position": [0, 0, 85], "size": [8, 4, 4], "yaw": 0},)",
              R"("finish": {"position": [0, 0, 85]},)"),
         "bad.json: finish.size: missing"},
        {with(R"("speed": 80)", R"("speed": 400)"),
         "bad.json: driving_line[1].speed: must be between 0 and 300 km/h"},
        {with(R"(, "speed": 50)", ""), "bad.json: driving_line[0].speed: missing"},
        {with(R"(, {"position": [0, 0, 85], "speed": 80}])", "]"),
         "bad.json: driving_line: needs at least 2 points"},
        {with(R"("driving_line")", R"("drive_line")"), "bad.json: driving_line: missing"},
        {with(R"("pieces": [)", R"("pieces": [], "was": [)"),
         "bad.json: pieces: needs at least one piece"},
        {with(R"("finish": {"position": [0, 0, 85], "size": [8, 4, 4], "yaw": 0},
  "end_zones": [{"position": [0, 0, 88], "size": [8, 2, 2]}],)",
              ""),
         "bad.json: finish: a level needs a finish volume or at least one end zone"},
    };
    for (const auto& c : cases) {
        const LevelParseResult result = parse_level(c.text, "bad.json");
        // The expected message is streamed out to tell which row failed; the loop then goes on
        // with the remaining rows.
        EXPECT_FALSE(result.ok()) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
}

// Levels that cannot be played: one that ends where it starts (it paid "finished in 0.00 s:
// 3 stars"), slivers of track, a line that never reaches the finish.
TEST(LevelData, LevelsThatCannotBePlayedAreRefused) {
    // Distances count to the near face of a volume, not its centre. The finish is 4 m deep, so at
    // z 19 it begins at 17 and is refused, while at z 22 it begins at 20 and passes. An end zone
    // is measured straight from the spawn: the one at x 9, z 3 has its nearest corner at x 5, z 2,
    // about 5.4 m away and printed as 5. In the last row the line ends at z 85, but the end zone
    // begins only at 87.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {with(R"("finish": {"position": [0, 0, 85])", R"("finish": {"position": [0, 0, 0])"),
         "bad.json: finish: 0 m from the spawn along the driving line: a finish must be at least "
         "20 m away"},
        {with(R"("finish": {"position": [0, 0, 85])", R"("finish": {"position": [0, 0, 19])"),
         "bad.json: finish: 17 m from the spawn along the driving line: a finish must be at least "
         "20 m away"},
        {with(R"("end_zones": [{"position": [0, 0, 88])",
              R"("end_zones": [{"position": [0, 0, 5])"),
         "bad.json: end_zones[0]: 4 m from the spawn: an end zone must be at least 20 m away"},
        {with(R"("end_zones": [{"position": [0, 0, 88])",
              R"("end_zones": [{"position": [9, 0, 3])"),
         "bad.json: end_zones[0]: 5 m from the spawn: an end zone must be at least 20 m away"},
        {with(R"("size": [3, 0.3, 10])", R"("size": [3, 0.000001, 10])"),
         "bad.json: pieces[3].size: smaller than 5 cm on a side"},
        {with(R"({"position": [0, 0, 85], "speed": 80})",
              R"({"position": [0, 0, 70], "speed": 80})"),
         "bad.json: driving_line: does not reach the finish"},
        {with(R"("finish": {"position": [0, 0, 85], "size": [8, 4, 4], "yaw": 0},)", ""),
         "bad.json: driving_line: does not reach an end zone"},
    };
    for (const auto& c : cases) {
        const LevelParseResult result = parse_level(c.text, "bad.json");
        EXPECT_FALSE(result.ok()) << c.error;
        EXPECT_EQ(result.error, c.error);
    }
    // A finish 20 m along the line and a piece of 5 cm are fine.
    EXPECT_TRUE(parse_level(with(R"("finish": {"position": [0, 0, 85])",
                                 R"("finish": {"position": [0, 0, 22])"),
                            "ok.json")
                    .ok());
    // The plank's thickness sits exactly on the limit, so the 5 cm bound is inclusive.
    EXPECT_TRUE(
        parse_level(with(R"("size": [3, 0.3, 10])", R"("size": [3, 0.05, 10])"), "ok.json").ok());
}

TEST(LevelData, JsonErrorsAndLimitsNameTheFile) {
    LevelParseResult result = parse_level(R"({"family": "ramp",)", "cut.json");
    // rfind with position 0 tests for a prefix, so the rest of the parser's message is left open.
    // The text is 18 characters long, and column 19 is the place just past its end.
    EXPECT_EQ(result.error.rfind("cut.json: line 1, column 19: syntax error", 0), 0u)
        << result.error;
    // Column 65 is the first bracket beyond the 64 allowed levels: the parser gives up there
    // instead of following all 100000.
    result = parse_level(std::string(100000, '[') + std::string(100000, ']'), "deep.json");
    EXPECT_EQ(result.error, "deep.json: line 1, column 65: nested deeper than 64 levels");

    LevelLimits limits;
    // One less than the fixture's four pieces.
    limits.max_pieces = 3;
    EXPECT_EQ(parse_level(kGoodLevel, "many.json", limits).error,
              "many.json: pieces: more than 3 entries");
    // Puts the defaults back, so that the byte limit is the only thing that differs in the next
    // case.
    limits = {};
    limits.json.max_bytes = 100;
    // Only the start is compared, because the message goes on after these words.
    EXPECT_EQ(parse_level(kGoodLevel, "big.json", limits).error.rfind("big.json: the text is ", 0),
              0u);
}

// With a par of 40 s, three stars last up to and including 40 s and two up to and including 60 s,
// which is one and a half times par. Anything slower still earns one star, even 1000 s. Both
// thresholds are tried on the limit and just above it.
TEST(LevelData, RampStarsAgainstPar) {
    LevelData level;
    level.par_time = 40.0f;
    const struct {
        float seconds;
        int stars;
    } cases[] = {{10.0f, 3}, {40.0f, 3}, {40.01f, 2}, {60.0f, 2}, {60.01f, 1}, {1000.0f, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(level.ramp_stars(c.seconds), c.stars) << c.seconds;
}

// The piece is 2 m wide and 10 m long, centred on x 10, z 0. Turned by 90 degrees its length gives
// x 10 ± 5 and its width gives z 0 ± 1; bounds that ignored the rotation would give x 9 to 11 and
// z -5 to 5.
TEST(LevelData, TrackBoundsFollowRotation) {
    LevelData level;
    TrackPiece piece;
    piece.position = Vec3(10.0f, 1.0f, 0.0f);
    piece.size = Vec3(2.0f, 1.0f, 10.0f);
    piece.rotation = Vec3(0.0f, 90.0f, 0.0f); // its length now runs along +X
    level.pieces.push_back(piece);
    const LevelBounds b = track_bounds(level);
    // Compared with a tolerance because the sine and cosine of a right angle are not exact in
    // float.
    EXPECT_NEAR(b.min.x, 5.0f, 1e-4f);
    EXPECT_NEAR(b.max.x, 15.0f, 1e-4f);
    EXPECT_NEAR(b.min.z, -1.0f, 1e-4f);
    EXPECT_NEAR(b.max.z, 1.0f, 1e-4f);
    EXPECT_NEAR(b.min.y, 1.0f, 1e-4f); // the position is the bottom face
    EXPECT_NEAR(b.max.y, 2.0f, 1e-4f);
    // Positive yaw turns the piece's +Z toward +X.
    const Vec3 far_end(piece_transform(piece) * Vec4(0.0f, 0.0f, 5.0f, 1.0f));
    // The middle of the far end, 5 m along the piece's own +Z, lands at x 10 + 5. With the
    // opposite sign of yaw it would be at 5, which the symmetric bounds above could not show.
    EXPECT_NEAR(far_end.x, 15.0f, 1e-4f);
}

// Gives each test a temporary folder of its own, since googletest builds a new fixture object for
// every test.
class LevelFileTest : public ::testing::Test {
protected:
    // Writes the text and returns the full path. The stream is a temporary that is closed at the
    // end of its statement, so the content is on file before a test loads it. Binary mode keeps
    // line endings untranslated, which the tests that count bytes rely on.
    std::filesystem::path write(const std::string& name, std::string_view text) {
        const auto path = m_temp / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Must stay declared before m_folder, whose initialiser calls path() on it; members are
    // initialised in the order of declaration.
    testkit::TempFolder m_temp{"levels"};
    const std::filesystem::path& m_folder = m_temp.path();
};

TEST_F(LevelFileTest, LoadsFilesAndNamesMissingOrOversizedOnes) {
    const auto good = write("ramp_04.json", kGoodLevel);
    const LevelParseResult result = load_level(good);
    ASSERT_TRUE(result.ok()) << result.error;
    // The level carries the whole path it was loaded from, with forward slashes on every platform,
    // and not just the bare file name.
    EXPECT_EQ(result.level->file_name, good.generic_string());

    const auto missing = m_folder / "nope.json";
    EXPECT_EQ(load_level(missing).error, missing.generic_string() + ": not found or not a file");
    // A folder exists but is not a regular file, and gets the same message as a missing path.
    EXPECT_EQ(load_level(m_folder).error, m_folder.generic_string() + ": not found or not a file");

    LevelLimits limits;
    limits.json.max_bytes = 64;
    // One byte over the limit. The content is nothing but spaces, so the size message also shows
    // that the length is checked before any parsing.
    const auto big = write("big.json", std::string(65, ' '));
    EXPECT_EQ(load_level(big, limits).error, big.generic_string() + ": larger than 64 bytes");
    // 63 spaces and one digit make exactly 64 bytes. The limit is inclusive, so this text reaches
    // the parser and is refused for its content instead.
    const auto exact = write("exact.json", std::string(63, ' ') + "7");
    EXPECT_EQ(load_level(exact, limits).error,
              exact.generic_string() + ": expected a JSON object at the top level, found number");
}

} // namespace
} // namespace siren
