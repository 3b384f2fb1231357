// The settings table: the rows themselves, settings.ini as people write it (comments, quotes,
// values out of range, unknown keys), the README's examples, and --help, the man page and the
// default settings.ini, which must all say what the rows say.

#include "content/settings_table.h"
#include "platform/scene/quality.h"
#include "vehicle/player_driver.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace siren {
namespace {

// Applies the text to the caller's settings and hands back only the problems. The settings are not
// reset first, so a test can preload values and see what the text does to them.
std::vector<std::string> parse(std::string_view text, GameSettings& s) {
    std::vector<std::string> problems;
    parse_game_settings(text, s, problems);
    return problems;
}

// Used only in failure messages, so that a wrong count of problems prints the problems themselves.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// Walks the whole table once, so a new row is covered without touching this test. The two sets
// live outside the loop because a clash of names or flags only shows across rows.
TEST(SettingsTable, EveryRowIsWholeAndItsDefaultIsWithinItsRange) {
    std::set<std::string> names;
    std::set<std::string_view> flags;
    for (const SettingRow& row : setting_rows()) {
        const std::string name = setting_name(row);
        SCOPED_TRACE(name);
        EXPECT_FALSE(row.help.empty());
        // insert().second is false when the name was already there, which is how a duplicate row
        // is caught.
        EXPECT_TRUE(names.insert(name).second) << "two rows for one setting";
        if (!row.flag.empty()) {
            EXPECT_TRUE(row.flag.starts_with("--"));
            EXPECT_TRUE(flags.insert(row.flag).second);
        }
        EXPECT_TRUE(!row.section.empty() || !row.flag.empty()) << "a row nobody can set";
        // An action row is not asked for a field, a range or a default, so the checks from here on
        // are for rows that store a value.
        if (row.type == SettingType::Action) continue;
        // A monostate field means the row has no target to write to. Being an ASSERT, this ends
        // the whole test and not just this row, because applying the default below needs a field.
        ASSERT_FALSE(std::holds_alternative<std::monostate>(row.field)) << "lands nowhere";
        if (row.type == SettingType::Int || row.type == SettingType::Float) {
            EXPECT_LE(row.min, row.max);
        }
        // Switches and bindings do not go through the round trip of the default text.
        if (row.type == SettingType::Switch || row.type == SettingType::Bindings) continue;
        // The default, written back through the row, is accepted as it stands.
        const std::string def = setting_default_text(row);
        // Tells a described default from a literal one by its first character: "until closed"
        // starts with 'u' and is skipped, while "0.25" starts with '0', which sorts before 'a',
        // and is applied. A literal default starting with a lower-case letter, such as "auto", is
        // skipped too.
        const bool described = !row.default_text.empty() && row.default_text.front() >= 'a';
        if (described) continue; // "until closed", "the system's"...
        GameSettings game;
        RunOptions run;
        std::string why;
        // Only the outcome Set passes; a default that gives another outcome fails with its reason.
        // The settings and run options are fresh for this row, so nothing carries over from the
        // row before.
        EXPECT_EQ(apply_setting(row, def, SettingsTarget{&game, &run}, false, why),
                  SettingOutcome::Set)
            << def << ": " << why;
    }
    // The steering rows show the steering's own rates, and --quality the first run's level.
    const SettingRow* up = find_setting("controls", "steer_ramp_up");
    const SettingRow* back = find_setting("controls", "steer_ramp_back");
    // Both pointers are dereferenced below, so a renamed or removed row must stop the test here.
    ASSERT_TRUE(up && back);
    // The comparison is exact: the text in the row has to read back as the very float in
    // SteeringSettings. Changing a rate there means changing the row's text as well, and the text
    // must stay a plain number for std::stof.
    EXPECT_EQ(std::stof(std::string(up->default_text)), SteeringSettings{}.ramp_up_per_second);
    EXPECT_EQ(std::stof(std::string(back->default_text)), SteeringSettings{}.ramp_back_per_second);
    const SettingRow* quality = find_flag("--quality");
    ASSERT_TRUE(quality);
    // Ties the range of the flag to the constants of the quality levels, so adding a level without
    // widening the row fails here.
    EXPECT_EQ(quality->min, kQualityLowest);
    EXPECT_EQ(quality->max, kQualityHighest);
    EXPECT_EQ(setting_default_text(*quality), std::to_string(kQualityFirstRun));
}

// Runs small settings texts one by one against fresh settings and checks both the report and the
// value that ends up stored. A number out of range is clamped and reported (1.5 becomes 1, -4
// becomes 0), while a value that cannot be read is reported and leaves the default (12.5 for a
// whole number keeps 50).
TEST(SettingsTable, ValuesAreCheckedClampedAndReportedInTheRowsWords) {
    const struct {
        const char* text;
        // Part of the expected message, not necessarily all of it.
        const char* problem; ///< "" for none
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // judge by the settings passed in.
        bool (*holds)(const GameSettings&);
    } cases[] = {
        {"[ads]\nfill_rate = 0.25\n", "",
         [](const GameSettings& s) { return s.ads.fill_rate == 0.25f; }},
        {"[ads]\nfill_rate = 1.5\n", "line 2: fill_rate is 1.5, outside 0 to 1: 1 used",
         [](const GameSettings& s) { return s.ads.fill_rate == 1.0f; }},
        {"[ads]\nfill_rate = lots\n", "line 2: fill_rate must be a number from 0 to 1, got 'lots'",
         [](const GameSettings& s) { return s.ads.fill_rate == GameSettings{}.ads.fill_rate; }},
        {"[ads]\nfill_rate = nan\n", "must be a number from 0 to 1",
         [](const GameSettings& s) { return s.ads.fill_rate == GameSettings{}.ads.fill_rate; }},
        {"[crosspromotion]\npercentage = -4\n",
         "line 2: percentage is -4, outside 0 to 100: 0 used",
         [](const GameSettings& s) { return s.cross_promotion.percentage == 0; }},
        {"[crosspromotion]\npercentage = 12.5\n",
         "percentage must be a whole number from 0 to 100, got '12.5'",
         [](const GameSettings& s) { return s.cross_promotion.percentage == 50; }},
        {"[crosspromotion]\nfeed_max_bytes = 99999999999999999999999\n",
         "feed_max_bytes must be a whole number from 1024 to 16777216",
         [](const GameSettings& s) { return s.cross_promotion.net.max_text_bytes == 256u * 1024; }},
        {"[crosspromotion]\ngameID = -2147483648\n", "",
         [](const GameSettings& s) { return s.cross_promotion.gameID == -2147483647 - 1; }},
        {"[crosspromotion]\njsonRawURL = file:///etc/passwd\n",
         "jsonRawURL must be an http:// or https:// address",
         [](const GameSettings& s) { return s.cross_promotion.jsonRawURL.empty(); }},
        {"[controls]\ntouch_buttons = sometimes\n", "touch_buttons must be 'auto' or 'always'",
         [](const GameSettings& s) { return !s.controls.always_show_touch; }},
        {"[controls]\nsteer_ramp_back = 99\n", "steer_ramp_back is 99, outside 0.5 to 50: 50 used",
         [](const GameSettings& s) { return s.controls.steer_ramp_back == 50.0f; }},
        {"[ads]\ninterstitial_after_first_finish = no\ninterstitial_gap_seconds = 30\n", "",
         [](const GameSettings& s) {
             // Two keys under one section header, to show that the section holds until the next
             // header.
             return !s.ads.interstitial_after_first_finish && s.ads.interstitial_gap_seconds == 30;
         }},
        {"[ads]\ninterstitial_after_first_finish = maybe\n", "must be true or false",
         [](const GameSettings& s) { return s.ads.interstitial_after_first_finish; }},
        {"[ads]\nfill_rat = 1\n", "line 2: unknown setting 'fill_rat' in [ads]",
         [](const GameSettings&) { return true; }},
        {"fill_rate = 1\n", "line 1: unknown setting 'fill_rate'",
         [](const GameSettings&) { return true; }},
        {"[adds]\n", "line 1: unknown section [adds]", [](const GameSettings&) { return true; }},
        {"[promo]\nfeed_url = file:assets/promo/feed.json\n", "",
         [](const GameSettings& s) { return s.cross_promotion.jsonRawURL.empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GameSettings s;
        const std::vector<std::string> problems = parse(c.text, s);
        // An empty text stands for a case that must parse without a report.
        if (*c.problem == '\0') {
            EXPECT_TRUE(problems.empty()) << joined(problems);
        } else {
            // Exactly one problem is wanted, so a second message caused by the same line fails
            // too. The ASSERT also protects the access to problems[0].
            ASSERT_EQ(problems.size(), 1u) << joined(problems);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
        // Checked for the reported cases as well, since the stored value matters as much as the
        // message.
        EXPECT_TRUE(c.holds(s));
    }
}

TEST(SettingsTable, CommentsAfterAValueAndQuotedValues) {
    GameSettings s;
    const auto problems = parse("[crosspromotion]   # the feed\n"
                                "percentage = 80   # chance in %\n"
                                "gameID = 12;no blank: part of the value\n"
                                "max_redirects = 2 ; the other comment sign\n"
                                "jsonRawURL = \"https://a.example/feed.json#top\"  # quoted\n"
                                "[gifts]\n"
                                "website = https://b.example/page#anchor\n"
                                "social = \"say ; hi\"\n"
                                "video = \"\"\n"
                                "rating = \"unterminated\n"
                                "[bindings]\n"
                                "throttle = W, Up   # forward\n",
                                s);
    EXPECT_EQ(s.cross_promotion.percentage, 80);
    EXPECT_EQ(s.cross_promotion.net.max_redirects, 2);
    EXPECT_EQ(s.cross_promotion.jsonRawURL, "https://a.example/feed.json#top");
    EXPECT_EQ(s.gift_website, "https://b.example/page#anchor"); // '#' without a blank stays
    // Inside quotes a comment sign is part of the value even with a blank before it, and the
    // quotes themselves are dropped.
    EXPECT_EQ(s.gift_social, "say ; hi");
    EXPECT_EQ(s.gift_video, "");
    // A quote that is never closed makes the line a problem, and the setting keeps its default.
    EXPECT_EQ(s.gift_rating, GameSettings{}.gift_rating);
    // Bindings are kept as text, one line with its line break, after the comment and the blanks
    // before it are cut off.
    EXPECT_EQ(s.bindings, "throttle = W, Up\n");
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_EQ(problems[0], "line 3: gameID must be a whole number from -2147483648 to "
                           "2147483647, got '12;no blank: part of the value'");
    EXPECT_EQ(problems[1], "line 10: rating: a quoted value must end with '\"'");
}

// Every settings example of the README, as printed, parses without a problem.
TEST(SettingsTable, TheReadmesExamplesParseAsPrinted) {
    const char* source = std::getenv("SIREN_SOURCE_DIR");
    // Must come before the path is built, because a std::string cannot be made from a null
    // pointer.
    ASSERT_NE(source, nullptr) << "SIREN_SOURCE_DIR names the source tree";
    std::ifstream in(std::string(source) + "/README.md");
    ASSERT_TRUE(in);
    // An example is an indented block whose first line is a [section].
    std::vector<std::string> blocks;
    std::string line, block;
    bool in_block = false;
    // Stores the block if one is open and resets the state either way, so calling it for several
    // unindented lines in a row adds nothing.
    auto close = [&] {
        if (in_block) blocks.push_back(block);
        in_block = false;
        block.clear();
    };
    while (std::getline(in, line)) {
        const bool indented = line.starts_with("    ");
        // An empty line is not indented either, so it ends the block, and what follows counts as
        // an example only from the next line that starts with '['.
        if (!indented) {
            close();
            continue;
        }
        const std::string body = line.substr(4);
        // Indented lines before the first '[' are passed over, which keeps shell commands and the
        // like out. The lines "    [ads]" and "    fill_rate = 0.25" give the block
        // "[ads]\nfill_rate = 0.25\n".
        if (!in_block && body.starts_with("[")) in_block = true;
        if (in_block) block += body + "\n";
    }
    // Takes in an example that runs to the end of the file, where no unindented line closes it.
    close();
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(blocks.empty()) << "no settings example found in README.md";
    for (const std::string& b : blocks) {
        GameSettings s;
        // The second parse is evaluated only when the expectation fails, to print the problems.
        EXPECT_TRUE(parse(b, s).empty()) << b << "\n" << joined(parse(b, s));
    }
}

// Looks for each row in the three generated texts, so that a row cannot be added to the table and
// stay out of one of them.
TEST(SettingsTable, HelpManPageAndDefaultFileTellEveryRow) {
    const std::string help = settings_help_text();
    // Made-up build values that cannot be mistaken for real ones; the version line is looked up
    // further down.
    const std::string man = settings_man_page(BuildInfo{.version = "9.8.7", .commit = "c0ffee"});
    const std::string ini = default_settings_ini();
    // Writes text the way the man page has it, where '-' is escaped: "--quality" becomes
    // "\-\-quality". Without it no flag would be found in the page.
    auto troff = [](std::string_view s) {
        std::string out;
        for (const char c : s)
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    for (const SettingRow& row : setting_rows()) {
        SCOPED_TRACE(setting_name(row));
        if (!row.flag.empty()) {
            // The blanks on both sides keep a flag from being found inside a longer one.
            EXPECT_NE(help.find(" " + std::string(row.flag) + " "), std::string::npos);
            EXPECT_NE(man.find(troff(row.flag)), std::string::npos);
        }
        if (!row.section.empty()) {
            EXPECT_NE(help.find("[" + std::string(row.section) + "]"), std::string::npos);
            if (!row.key.empty()) {
                // Four blanks before the key and one after it, so a key that is only the start or
                // the end of another does not count.
                EXPECT_NE(help.find("    " + std::string(row.key) + " "), std::string::npos);
                EXPECT_NE(man.find(".B " + troff(row.key) + "\n"), std::string::npos);
            }
        }
        // Compares the first 30 characters of the help, so a difference further on is not noticed
        // here. A shorter help text is compared whole.
        EXPECT_NE(help.find(row.help.substr(0, 30)), std::string::npos);
        EXPECT_NE(man.find(troff(row.help.substr(0, 30))), std::string::npos);
        // Rows marked with an old name are left out of this check, so the default file need not
        // show them.
        if (!row.section.empty() && !row.key.empty() && !row.old_name) {
            // Set, or shown as a comment when the default is "unset" (the steering's rates).
            EXPECT_NE(ini.find(std::string(row.key) + " ="), std::string::npos);
        }
    }
    // The page has to open with a troff comment, which is written .\" at the start of a line.
    EXPECT_TRUE(man.starts_with(".\\\""));
    EXPECT_NE(man.find(".TH SIREN-STUNTS 6"), std::string::npos);
    EXPECT_NE(man.find("9.8.7 (commit c0ffee)"), std::string::npos);
    // No line of the page starts a request by accident.
    std::istringstream lines(man);
    // To troff an apostrophe at the start of a line begins a request just as a full stop does.
    // Full stops are not checked, since the page uses them on purpose for .TH and .B.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] == '\'') ADD_FAILURE() << l;
}

// Closes the circle: the generated file is parsed and must give the values of a fresh
// GameSettings, without a single problem.
TEST(SettingsTable, TheDefaultFileParsesBackToTheDefaults) {
    GameSettings s;
    s.ads.fill_rate = 0.5f; // the file sets every value, so this goes back to the default
    s.cross_promotion.jsonRawURL = "https://x.example/";
    const auto problems = parse(default_settings_ini(), s);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    GameSettings defaults;
    for (const SettingRow& row : setting_rows()) {
        // Rows without a section cannot be set from the file, and bindings are checked on their
        // own below.
        if (row.section.empty() || row.type == SettingType::Bindings) continue;
        // Comparing through the row's own text covers all types alike and needs no code per
        // setting. The target has no run options, as only game settings are compared.
        EXPECT_EQ(setting_value_text(row, SettingsTarget{&s, nullptr}),
                  setting_value_text(row, SettingsTarget{&defaults, nullptr}))
            << setting_name(row);
    }
    EXPECT_TRUE(s.bindings.empty()) << "the default bindings are shown as comments only";
}

} // namespace
} // namespace siren
