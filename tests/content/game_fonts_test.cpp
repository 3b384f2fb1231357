/*
 * Checks the order in which find_game_fonts picks a font: DejaVu Sans from the desktop, then the
 * copy in the assets folder, then the face fontconfig offers in its place, then the defaults of
 * ui::FontSettings. Each test copies real fonts of the machine into its own folder, and skips when
 * they are not installed. To imitate a poorer desktop it then points FONTCONFIG_FILE at a
 * configuration written by the fixture. The real fonts must be looked up before that switch, since
 * they can't be found after it.
 */
#include "content/game_content.h"
#include "platform/ui/system_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace siren {
namespace {

namespace fs = std::filesystem;

// FONTCONFIG_FILE for the length of a test: fontconfig reads it at each lookup.
struct FontConfigFile {
    // Empty when the variable was not set, so that the destructor removes it again instead of
    // leaving an empty value.
    std::optional<std::string> before;
    explicit FontConfigFile(const fs::path& file) {
        // Copied into a string at once, because the setenv below may invalidate the pointer from
        // getenv.
        if (const char* v = std::getenv("FONTCONFIG_FILE")) before = v;
        setenv("FONTCONFIG_FILE", file.c_str(), 1);
    }
    ~FontConfigFile() {
        if (before)
            setenv("FONTCONFIG_FILE", before->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
};

struct GameFonts : ::testing::Test {
    // One folder per test: ctest runs the tests side by side.
    fs::path dir = fs::path(testing::TempDir()) /
                   ("game_fonts_" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        // Clears what a run that was cut short may have left, so old fonts can't be found.
        fs::remove_all(dir);
        fs::create_directories(dir / "fonts");
        fs::create_directories(dir / "cache");
    }
    void TearDown() override { fs::remove_all(dir); }
    // A font configuration that knows only `folder` (none: no font at all).
    fs::path config(const std::optional<fs::path>& folder) {
        // Each call rewrites the same fonts.conf, so a test can have one configuration at a time.
        // The cache is kept in the test's folder too, away from the user's own.
        const fs::path file = dir / "fonts.conf";
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<fontconfig>";
        if (folder) out << "<dir>" << folder->string() << "</dir>";
        out << "<cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
        return file;
    }
};

TEST_F(GameFonts, TheDesktopsDejaVuSansComesFirst) {
    const auto [regular, bold] = ui::find_system_fonts("DejaVu Sans");
    // fontconfig answers with the nearest face when a family is missing, so a result alone doesn't
    // prove that DejaVu Sans is there; the family name has to be compared.
    if (!regular || regular->family != "DejaVu Sans") GTEST_SKIP() << "no DejaVu Sans installed";
    ASSERT_TRUE(bold);
    EXPECT_NE(regular->path, bold->path);
    // Even with a copy in the assets, the desktop's own is used.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "fonts");
    fs::copy_file(regular->path, assets / "fonts" / "DejaVuSans.ttf");
    fs::copy_file(bold->path, assets / "fonts" / "DejaVuSans-Bold.ttf");
    const ui::FontSettings fonts = find_game_fonts(assets.string());
    EXPECT_EQ(fonts.regular_path, regular->path);
    EXPECT_EQ(fonts.bold_path, bold->path);
}

TEST_F(GameFonts, WithoutAnyFontTheAssetsCopyIsUsedAndWithNeitherTheUisDefault) {
    const auto [regular, bold] = ui::find_system_fonts("DejaVu Sans");
    // Any face will do here, since the copies get the DejaVu file names and only paths are
    // compared.
    if (!regular || !bold) GTEST_SKIP() << "no system font to copy";
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "fonts");
    fs::copy_file(regular->path, assets / "fonts" / "DejaVuSans.ttf");
    fs::copy_file(bold->path, assets / "fonts" / "DejaVuSans-Bold.ttf");
    // Needs a name: an unnamed temporary would restore the variable at the end of this line.
    const FontConfigFile no_fonts(config(std::nullopt));
    // Proves that the empty configuration is in force before find_game_fonts is judged by it.
    EXPECT_FALSE(ui::find_system_fonts("DejaVu Sans").regular);
    EXPECT_FALSE(ui::find_system_fonts("sans-serif").bold);
    const ui::FontSettings fonts = find_game_fonts(assets.string());
    EXPECT_EQ(fonts.regular_path, (assets / "fonts" / "DejaVuSans.ttf").string());
    EXPECT_EQ(fonts.bold_path, (assets / "fonts" / "DejaVuSans-Bold.ttf").string());

    // This folder is not created, so there is neither a system font nor a copy to find.
    const ui::FontSettings none = find_game_fonts((dir / "no_assets").string());
    EXPECT_EQ(none.regular_path, ui::FontSettings{}.regular_path);
    EXPECT_EQ(none.bold_path, ui::FontSettings{}.bold_path);
}

// A desktop without DejaVu Sans (here: one that has only DejaVu Sans Mono): the assets' copy
// comes before the face fontconfig offers in its place, which stands in when there is no copy.
TEST_F(GameFonts, ADesktopWithoutDejaVuSansOffersItsOwnFaceAfterTheAssetsCopy) {
    const auto [mono, mono_bold] = ui::find_system_fonts("DejaVu Sans Mono");
    const auto [regular, bold] = ui::find_system_fonts("DejaVu Sans");
    if (!mono || mono->family != "DejaVu Sans Mono" || !mono_bold || !regular || !bold)
        GTEST_SKIP() << "no DejaVu Sans and Sans Mono installed";
    const fs::path folder = dir / "fonts";
    // The new file names make the result's path show that the face came from this folder and not
    // from the desktop.
    fs::copy_file(mono->path, folder / "mono.ttf");
    fs::copy_file(mono_bold->path, folder / "mono-bold.ttf");
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "fonts");
    fs::copy_file(regular->path, assets / "fonts" / "DejaVuSans.ttf");
    fs::copy_file(bold->path, assets / "fonts" / "DejaVuSans-Bold.ttf");

    // From here on fontconfig knows only the two mono files, so a request for DejaVu Sans can only
    // be answered with one of them.
    const FontConfigFile only_mono(config(folder));
    const ui::FontSettings with_copy = find_game_fonts(assets.string());
    EXPECT_EQ(with_copy.regular_path, (assets / "fonts" / "DejaVuSans.ttf").string());
    const ui::FontSettings without = find_game_fonts((dir / "no_assets").string());
    EXPECT_EQ(without.regular_path, (folder / "mono.ttf").string());
    EXPECT_EQ(without.bold_path, (folder / "mono-bold.ttf").string());
}

} // namespace
} // namespace siren
