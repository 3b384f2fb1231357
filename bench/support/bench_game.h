#pragma once
// The whole game headless in a temporary data folder of its own, booted past the start-up
// scene: the fixture of the benchmarks that measure the game. The folder goes with it.

#include "app/game_app.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace siren {

struct BenchGame {
    std::filesystem::path dir;
    std::unique_ptr<GameApp> app;

    /// `tag` names the folder (with the process id); `autopilot` lets the autopilot drive the
    /// level scenes; `seed` fixes the engine's random numbers.
    BenchGame(const std::string& tag, bool autopilot, std::optional<std::uint64_t> seed = {}) {
        dir = std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        CommandLine cl;
        cl.headless = true;
        cl.autoplay = autopilot;
        cl.seed = seed;
        cl.data_dir = dir.string();
        app = std::make_unique<GameApp>(cl);
        app->boot();
        app->engine().simulate(3.5f);
    }
    ~BenchGame() {
        app.reset();
        std::filesystem::remove_all(dir);
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;
    Engine& engine() { return app->engine(); }
};

} // namespace siren
