#pragma once
// The game as a process: the engine with its services (saved state, ads, system services),
// the game's content, and the frame loop headless or in a window.

#include "app/command_line.h"
#include "app/game_folders.h"
#include "content/game_content.h"
#include "content/game_settings.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/engine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace siren {

class GameApp {
public:
    /// Opens the game's folders (created when missing), the saved state and the settings file
    /// (a commented one with every default is written when there is none), and registers the
    /// game's scenes. Nothing runs until a run_ call.
    explicit GameApp(const CommandLine& command_line);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    Engine& engine() { return *m_engine; }
    PrefStore& store() { return *m_prefs; }
    const GameSettings& settings() const { return m_settings; }
    const std::filesystem::path& data_dir() const { return m_folders.data; }
    const GameFolders& folders() const { return m_folders; }
    /// The folders whose gamecontrollerdb.txt the window reads, a later one's mapping of a pad
    /// winning: the assets (a distribution's), then the player's data folder. A config folder
    /// of the player's goes last (the data folder alone with --data-dir).
    std::vector<std::filesystem::path> gamepad_mapping_folders() const;
    const LevelCatalog& levels() const { return *m_catalog; }

    /// Loads the start-up scene.
    void boot();
    /// Runs frames of a fixed delta until `seconds` of game time have passed (or forever when
    /// empty) or the game asks to quit. Returns the process exit code.
    int run_headless(std::optional<float> seconds, float frame_delta = 1.0f / 60.0f);
    /// A frame of the window, paced like play: events, the engine's step of the real time since
    /// the last frame (the argument is not used), rendering.
    using WindowFrame = std::function<void(float)>;
    using WindowBody =
        std::function<int(const WindowFrame& frame, const std::function<bool()>& closed)>;
    /// Opens the window and plays until it is closed or the game quits; with a script, runs the
    /// script in the window instead (0 when every step held), or with a body, the body (see
    /// run_window_with). Returns the exit code.
    int run_window(const std::string* script = nullptr, const WindowBody* body = nullptr);
    /// Opens the window and runs `body` with its frame and a test of whether the player closed
    /// the window; returns the body's exit code (1 when no window could be opened).
    int run_window_with(const WindowBody& body) { return run_window(nullptr, &body); }
    /// Loads `scene` (after the start-up when it is another scene), runs `after` seconds and
    /// writes one frame to `file`. Returns the exit code.
    int run_screenshot(const std::string& file, const std::string& scene, float after);
    /// Renders the current frame to a PNG; false (and why) when no GL context can be had.
    bool screenshot(const std::string& file, std::string& why);
    /// True once the game asked to quit.
    bool quit_requested();

    /// The window played frame by frame, for a loop that is not ours (the browser's frame
    /// callback); run_window's loop is made of the same calls.
    struct WindowRun;
    struct WindowRunDeleter {
        void operator()(WindowRun* run) const;
    };
    using WindowRunPtr = std::unique_ptr<WindowRun, WindowRunDeleter>;
    /// Opens the window, its renderer and sound; nullptr (the reason printed) when it cannot.
    WindowRunPtr open_window();
    /// Plays one frame paced like play; false once the window or the game asks to quit (or
    /// --seconds have passed), when no frame was played.
    bool play_window_frame(WindowRun& run);
    /// Lets the renderer go and saves; returns the exit code.
    int close_window(WindowRunPtr run);

private:
    CommandLine m_command_line;
    GameFolders m_folders;
    GameSettings m_settings;
    std::unique_ptr<Engine> m_engine;
    std::optional<PrefStore> m_prefs;
    std::shared_ptr<const LevelCatalog> m_catalog;
};

} // namespace siren
