#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_app.h"
#include "platform/prefs/pref_store.h"

using namespace siren;

namespace {

int prefs_dump(const CommandLine& cl) {
    Log log;
    log.add_sink(Log::stderr_sink(LogLevel::Warning));
    const std::string dir = cl.data_dir.empty() ? default_data_dir() : cl.data_dir;
    PrefStore store = PrefStore::open(dir, log);
    const std::string text = store.dump();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = parse_command_line(args, error);
    if (!cl) {
        std::fprintf(stderr, "siren-stunts: %s\n\n%s", error.c_str(), usage_text());
        return 2;
    }
    if (cl->command == Command::Help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (cl->command == Command::PrefsDump) return prefs_dump(*cl);

    GameApp app(*cl);
    app.boot();
    if (cl->headless) return app.run_headless(cl->seconds);
    std::fprintf(stderr, "siren-stunts: the window is not available in this build; use --headless\n");
    return 2;
}
