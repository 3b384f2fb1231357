// Loads every level file in a folder and its world folders (default: the shipped assets/levels),
// checks that it loads and passes the drivability checks, and prints one row per level:
//
//   level_check [FOLDER | FILE...]
//
// Exit status 0 when every level passes, 1 otherwise. Level authors run it after each edit.

#include "content/levels/level_lint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) arguments.emplace_back("assets/levels");
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (fs::is_directory(argument, ec)) {
            for (const auto& entry : fs::recursive_directory_iterator(argument, ec))
                if (entry.path().extension() == ".json") files.push_back(entry.path());
        } else {
            files.emplace_back(argument);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no level files found\n");
        return 1;
    }

    std::vector<std::string> jumps;    // one line per jump, for tuning
    std::vector<std::string> problems; // load errors, failed checks, warnings
    std::printf("%-20s %-6s %5s  %-22s %8s %6s %7s %6s %5s %5s  %s\n", "file", "family", "index",
                "name", "line(m)", "par(s)", "est(s)", "pieces", "cps", "jumps", "status");
    for (const fs::path& file : files) {
        const siren::LevelParseResult result = siren::load_level(file);
        // The world folder and the file: "desert/ramp_03.json".
        const std::string short_name =
            file.parent_path().filename().string() + "/" + file.filename().string();
        if (!result.ok()) {
            std::printf("%-20s %s\n", short_name.c_str(), "does not load");
            problems.push_back(result.error);
            continue;
        }
        const siren::LevelData& level = *result.level;
        const siren::lint::LintReport report = siren::lint::lint_level(level);
        std::printf("%-20s %-6s %5d  %-22s %8.0f %6.0f %7.1f %6zu %5zu %5zu  %s\n",
                    short_name.c_str(), std::string(siren::level_family_name(level.family)).c_str(),
                    level.index, level.name.c_str(), double(report.line_length),
                    double(level.par_time), double(report.estimated_time), level.pieces.size(),
                    level.checkpoints.size(), report.jumps.size(),
                    report.problems.empty() ? "ok" : "PROBLEMS");
        for (const siren::lint::Jump& jump : report.jumps) {
            char text[160];
            std::snprintf(
                text, sizeof text,
                "%s: jump at %.0f m: gap %.1f m of a %.1f m range at %.0f km/h, ramp %.1f degrees",
                short_name.c_str(), double(jump.at), double(jump.gap), double(jump.range),
                double(jump.speed * 3.6f), double(jump.degrees));
            jumps.emplace_back(text);
        }
        problems.insert(problems.end(), report.problems.begin(), report.problems.end());
        problems.insert(problems.end(), level.warnings.begin(), level.warnings.end());
    }
    for (const std::string& line : jumps)
        std::printf("  %s\n", line.c_str());
    for (const std::string& line : problems)
        std::printf("  problem: %s\n", line.c_str());
    return problems.empty() ? 0 : 1;
}
