// The content check: loads every level file in a folder and its world folders (default: the
// shipped assets/levels), checks that it loads and passes the drivability checks, and prints one
// row per level; then reads the garage's cars.json and the career's worlds.json beside the level
// folder (or in the assets folder given) and prints a row for each:
//
//   level_check [ASSETS_FOLDER | LEVEL_FOLDER | FILE...]
//
// A FILE named cars.json or worlds.json is checked as that table, any other as a level. A table
// with a fault or a warning fails the check (the game would run it on its fallback), as does a
// world whose level folder is missing. Exit status 0 when everything passes, 1 otherwise.
// Content authors run it after each edit.

#include "content/levels/car_table.h"
#include "content/levels/level_lint.h"
#include "content/levels/world_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::vector<fs::path> car_tables, world_tables;
    std::vector<fs::path> level_roots; // where the worlds' level folders must be
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) arguments.emplace_back("assets/levels");
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (fs::is_directory(argument, ec)) {
            // The assets folder holds levels/ and the tables; a level folder has them beside it.
            fs::path levels = argument;
            fs::path tables = fs::path(argument).parent_path();
            if (fs::is_directory(levels / "levels", ec)) {
                tables = levels;
                levels /= "levels";
            }
            for (const auto& entry : fs::recursive_directory_iterator(levels, ec))
                if (entry.path().extension() == ".json") files.push_back(entry.path());
            if (fs::exists(tables / "cars.json", ec)) car_tables.push_back(tables / "cars.json");
            if (fs::exists(tables / "worlds.json", ec)) {
                world_tables.push_back(tables / "worlds.json");
                level_roots.push_back(levels);
            }
        } else if (fs::path(argument).filename() == "cars.json") {
            car_tables.emplace_back(argument);
        } else if (fs::path(argument).filename() == "worlds.json") {
            world_tables.emplace_back(argument);
            level_roots.emplace_back();
        } else {
            files.emplace_back(argument);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty() && car_tables.empty() && world_tables.empty()) {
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
    for (const fs::path& file : car_tables) {
        const siren::CarTableResult r = siren::car_table::load(file.string());
        std::printf("%-20s %zu cars, %zu paints, %zu wheel sets  %s\n", "cars.json",
                    r.ok() ? r.table.cars.size() : 0, r.ok() ? r.table.paints.size() : 0,
                    r.ok() ? r.table.wheel_sets.size() : 0,
                    r.ok() && r.warnings.empty() ? "ok" : "PROBLEMS");
        problems.insert(problems.end(), r.errors.begin(), r.errors.end());
        problems.insert(problems.end(), r.warnings.begin(), r.warnings.end());
    }
    for (std::size_t t = 0; t < world_tables.size(); ++t) {
        const siren::WorldTableResult r = siren::world_table::load(world_tables[t].string());
        bool folders = true;
        for (const siren::WorldInfo& w : r.table.worlds) {
            std::error_code ec;
            if (!r.ok() || level_roots[t].empty() ||
                fs::is_directory(level_roots[t] / w.levels, ec))
                continue;
            problems.push_back(world_tables[t].string() + ": world \"" + w.id +
                               "\": no level folder " + (level_roots[t] / w.levels).string());
            folders = false;
        }
        std::printf("%-20s", "worlds.json");
        if (r.ok())
            for (const siren::WorldInfo& w : r.table.worlds)
                std::printf(" %s (%d stars)", w.id.c_str(), w.stars_needed);
        std::printf(", city map %d stars  %s\n", r.table.city_map_stars,
                    r.ok() && r.warnings.empty() && folders ? "ok" : "PROBLEMS");
        problems.insert(problems.end(), r.errors.begin(), r.errors.end());
        problems.insert(problems.end(), r.warnings.begin(), r.warnings.end());
    }
    for (const std::string& line : jumps)
        std::printf("  %s\n", line.c_str());
    for (const std::string& line : problems)
        std::printf("  problem: %s\n", line.c_str());
    return problems.empty() ? 0 : 1;
}
