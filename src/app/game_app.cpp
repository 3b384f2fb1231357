#include "app/game_app.h"

#include "app/frame_log.h"
#include "app/frame_pacer.h"
#include "app/game_hooks.h"
#include "app/memory_release.h"
#include "app/window/screenshot.h"
#include "app/window/ui_overlay.h"
#include "app/window/window.h"
#include "content/game_content.h"
#include "content/game_services.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/file_write.h"
#include "platform/input/gamepad_mappings.h"
#include "platform/input/input.h"
#include "platform/input/input_sdl.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs_system.h"
#include "platform/render/render_system.h"
#include "platform/social/social_sdk.h"
#include "platform/system/system_services.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"
#include "replay/replay.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#ifndef __EMSCRIPTEN__
#include <malloc.h>
#endif
#include <random>
#include <system_error>
#include <unistd.h>

namespace siren {

GameApp::GameApp(const CommandLine& cl)
    : m_command_line(cl), m_folders(resolve_game_folders(cl.data_dir)) {
    EngineSettings es;
    // Each run draws its own seed unless one is given, so names and obstacles differ per player.
    const std::uint64_t seed = cl.seed
                                   ? *cl.seed
                                   : (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                         static_cast<std::uint64_t>(std::random_device{}());
    es.seed = seed;
    // Scenes are built in code: a load has nothing to wait for.
    es.scene_load_seconds = 0.0f;
    m_engine = std::make_unique<Engine>(es);
    Log& log = m_engine->log();
    log.add_sink(Log::stderr_sink(LogLevel::Warning));

    std::error_code ec;
    for (const std::filesystem::path* dir :
         {&m_folders.data, &m_folders.config, &m_folders.state}) {
        std::filesystem::create_directories(*dir, ec);
        if (ec) log.error("Cannot create the folder " + dir->string() + ": " + ec.message());
    }
    // The log of the last run stays readable in the state folder. A link or a FIFO in its place
    // is refused (never followed, never waited on): the game plays on without a log file.
    std::string log_error;
    const int log_fd = open_file_for_writing(m_folders.state / "siren-stunts.log",
                                             FileWriteMode::Truncate, log_error);
    if (log_fd < 0) {
        log.warning("No log file: " + log_error);
    } else {
        auto fd = std::shared_ptr<int>(new int(log_fd), [](int* f) {
            ::close(*f);
            delete f;
        });
        log.add_sink([fd, line = std::string()](LogLevel level, std::string_view text) mutable {
            line.assign("[").append(log_level_name(level)).append("] ").append(text).append("\n");
            for (std::size_t done = 0; done < line.size();) {
                const ssize_t n = ::write(*fd, line.data() + done, line.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
        });
    }

    // settings.ini lived in the data folder before it had a config folder of its own.
    std::string move_error;
    if (const std::string moved = move_old_settings(m_folders, move_error); !moved.empty())
        log.info(moved);
    if (!move_error.empty()) log.warning("settings.ini stays in the data folder: " + move_error);
    const std::filesystem::path settings_file = m_folders.config / "settings.ini";
    std::vector<std::string> problems;
    m_settings = load_game_settings(settings_file.string(), problems);
    for (const auto& p : problems)
        log.warning("settings.ini " + p);
    if (!std::filesystem::exists(std::filesystem::symlink_status(settings_file, ec))) {
        // A first run: every setting with its help, to be changed by hand.
        bool written = false;
        std::string why;
        if (!write_new_file(settings_file, default_settings_ini(), written, why))
            log.info("No default settings.ini: " + why);
        else if (written)
            log.info("settings.ini written with every default: " + settings_file.string());
    }
    apply_setting_flags(cl, m_settings);

    m_prefs.emplace(PrefStore::open(m_folders.data, log));
    const Vec2 screen{static_cast<float>(cl.width), static_cast<float>(cl.height)};
    install_game_services(
        *m_engine, *m_prefs, m_settings,
        GameServiceOptions{.screen_size = screen,
                           .headless = cl.headless,
                           .seed = seed,
                           .social_events_file = (m_folders.data / "social-events.jsonl").string(),
                           // Headless, nobody listens: the null device still mixes
                           // every sound (voices start and end on time and tests
                           // can hear them), at the lowest rate that does.
                           .audio_sample_rate = cl.headless ? 8000 : 0});
    draw_ui_overlay(*m_engine);
    // Headless, nothing would show what is painted: the UI lays out and takes pointers, but
    // no draw lists are built until a picture is taken.
    m_engine->service<ui::UiSystem>().set_painting(!cl.headless);
    m_engine->service<RenderSystem>().set_drawing(!cl.headless);
    ContentOptions options;
    options.assets_dir = default_assets_dir();
    options.autopilot = cl.autoplay;
    m_catalog = register_game_content(*m_engine, m_settings, options);
    // Runs are kept in the data folder; a replay shown or checked records nothing.
    auto& replays = m_engine->service<replay::ReplaySystem>();
    replays.game_version = version_text();
    if (!replays.game_version.empty() && replays.game_version.back() == '\n')
        replays.game_version.pop_back();
    replays.record = cl.replay.empty() && cl.verify_replay.empty();
    if (replays.record) replays.data_folder = m_folders.data;
    // The engine keeps its quality level across runs, as the player last chose it.
    if (m_prefs->has_key(saved_state::kQualitySettings))
        m_engine->set_quality_level(m_prefs->get_int(saved_state::kQualitySettings));
    if (cl.quality) m_engine->set_quality_level(*cl.quality);
}

GameApp::~GameApp() {
    // Behaviours may still write the saved state while they are destroyed: end them first,
    // then make the store's last commit.
    m_engine->shutdown();
    detach_prefs(*m_engine);
    m_prefs.reset();
}

void GameApp::boot() {
    m_engine->load_scene(scene_names::kBoot);
}

bool GameApp::quit_requested() {
    return m_engine->service<SystemServices>().quit_requested();
}

bool GameApp::screenshot(const std::string& file, std::string& why) {
    if (auto& ui = m_engine->service<ui::UiSystem>(); !ui.painting()) ui.repaint();
    const ScreenshotResult r =
        render_scene_screenshot(*m_engine, file, m_command_line.width, m_command_line.height);
    if (!r.ok) why = r.error;
    return r.ok;
}

int GameApp::run_screenshot(const std::string& file, const std::string& scene, float after) {
    if (!m_engine->has_scene(scene)) {
        std::fprintf(stderr, "siren-stunts: no scene is named '%s'\n", scene.c_str());
        return 2;
    }
    if (scene != scene_names::kBoot) {
        // The persisting services come from the start-up scene: let it run first.
        m_engine->simulate(3.5f);
        m_engine->load_scene(scene);
    }
    m_engine->simulate(after);
    std::string why;
    if (!screenshot(file, why)) {
        std::fprintf(stderr, "siren-stunts: no screenshot: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

std::vector<std::filesystem::path> GameApp::gamepad_mapping_folders() const {
    std::vector<std::filesystem::path> folders{default_assets_dir(), m_folders.data};
    if (m_folders.config != m_folders.data) folders.push_back(m_folders.config);
    return folders;
}

// A window and what plays in it: the frame function the desktop loop and the browser's frame
// callback both call.
struct GameApp::WindowRun {
    using clock = std::chrono::steady_clock;

    GameApp& app;
    std::unique_ptr<Window> window;
    RenderSystem* render = nullptr;
    Input* input = nullptr;
    ui::UiSystem* ui = nullptr;
    FramePacer pacer;
    std::optional<FrameLog> frame_log;
    MemoryReleaser releaser;
    bool release_logged = false;
    clock::time_point last = clock::now();
    int paced_generation = 0;
    /// An idle loop's sleep ends at the player's first input: the events are taken at once (the
    /// hook marks input as activity), and the frame follows if the loop is idle no more.
    FramePacer::Sleeper sleeper = [this](clock::time_point until) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now());
            if (left.count() <= 0 || !window->wait_for_event(static_cast<int>(left.count())))
                return false;
            window->pump_events();
            pacer.set_in_sight(window->in_sight());
            if (window->quit_requested() || !pacer.idle(clock::now())) return true;
        }
    };

    WindowRun(GameApp& a, std::unique_ptr<Window> w, int display_rate)
        : app(a), window(std::move(w)), pacer(FramePacerSettings{.display_rate = display_rate}) {}

    void save_frame_log() {
        std::string why;
        if (frame_log && !frame_log->save(app.m_command_line.frame_log, &why))
            std::fprintf(stderr, "siren-stunts: %s\n", why.c_str());
    }

    /// One frame: events, the engine's step of `dt`, drawing and showing.
    void frame(float dt) {
        Engine& engine = *app.m_engine;
        window->begin_frame(*render);
        const Vec2 px{static_cast<float>(window->drawable_width()),
                      static_cast<float>(window->drawable_height())};
        input->set_screen_size(px);
        ui->set_screen_size(px);
        [[maybe_unused]] const int generation = engine.scene_generation();
        engine.step(dt);
        const bool swapped = window->end_frame(*render);
#ifndef __EMSCRIPTEN__
        // A scene change frees the old scene and the new one's build scratch: give the pages
        // back rather than keep them resident.
        if (engine.scene_generation() != generation) malloc_trim(0);
#endif
        const double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
        if (releaser.after_frame(engine.scene_generation(), swapped, now) && !release_logged) {
            release_logged = true;
            engine.log().info("memory: " + std::to_string(releaser.last_code_bytes() >> 20) +
                              " MiB of shader compiler code are dropped from the resident "
                              "set once a scene has settled");
        }
        if (frame_log) {
            frame_log->note_scene(engine.scene_generation(), engine.active_scene_name());
            if (swapped) frame_log->swap();
        }
    }

    /// A frame paced like play. On the desktop it sleeps until the frame is due; in the browser
    /// (called on every display refresh) it returns without a frame when none is due yet.
    void play_frame() {
        Engine& engine = *app.m_engine;
        // A new scene is something happening: its idle limit waits for the player again.
        if (engine.scene_generation() != paced_generation) {
            paced_generation = engine.scene_generation();
            pacer.note_activity(clock::now());
        }
        pacer.set_in_sight(window->in_sight());
        render->set_idle(pacer.idle(clock::now()));
        const int limit =
            pacer.frame_rate_limit(engine.target_frame_rate(), render->settings().frame_rate_limit,
                                   render->settings().idle_frame_rate_limit, clock::now());
#ifdef __EMSCRIPTEN__
        const std::optional<clock::time_point> due = pacer.due(limit, clock::now());
        if (!due) return;
        const auto now = *due;
#else
        const auto now = pacer.wait(limit, sleeper);
#endif
        // A race out of sight pauses, also for a look away between two frames (a browser tab
        // gets none while hidden): taken once a played frame, so no skipped one swallows it.
        input->feed_in_sight(window->take_sight());
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // Only drawn frames tell what a frame costs (a frame left out costs next to nothing).
        const double cpu_before = FrameLog::process_cpu_seconds();
        frame(dt);
        if (render->last_change() != FrameChange::Nothing)
            pacer.note_frame_cost(FrameLog::process_cpu_seconds() - cpu_before);
    }
};

GameApp::WindowRunPtr GameApp::open_window() {
    WindowSettings ws;
    ws.width = m_command_line.width;
    ws.height = m_command_line.height;
    ws.screenshot_dir = screenshot_folder(m_folders).string();
    std::string error;
    auto window = Window::create(ws, m_engine->log(), &error);
    if (!window) {
        std::fprintf(stderr, "siren-stunts: cannot open a window: %s\n(try --headless)\n",
                     error.c_str());
        return nullptr;
    }
    auto* render = &m_engine->service<RenderSystem>();
    auto gl = window->create_render_backend();
    if (!gl.backend) {
#ifdef __EMSCRIPTEN__
        std::fprintf(stderr, "siren-stunts: no WebGL2: %s\n", gl.error.c_str());
#else
        std::fprintf(stderr, "siren-stunts: no OpenGL 3.3: %s\n", gl.error.c_str());
#endif
        return nullptr;
    }
    render->set_backend(std::move(gl.backend));
    render->set_drawing(true);
    const int rate = m_command_line.display_rate.value_or(window->display_rate());
    WindowRunPtr run(new WindowRun(*this, std::move(window), rate));
    run->render = render;
    run->input = &m_engine->service<Input>();
    run->ui = &m_engine->service<ui::UiSystem>();
    run->ui->set_painting(true);
    run->paced_generation = m_engine->scene_generation();
    FramePacer& pacer = run->pacer;
    Input& input = *run->input;
    run->window->set_event_hook([&input, &pacer](const void* e) {
        if (feed_sdl_event(input, e)) pacer.note_activity(WindowRun::clock::now());
    });
    add_gamepad_mappings(gamepad_mapping_folders(), m_engine->log());
    AudioMixer& mixer = m_engine->service<AudioMixer>();
    if (auto device = create_sdl_audio_device(mixer, m_engine->log()))
        mixer.set_device(std::move(device));
    if (!m_command_line.frame_log.empty()) run->frame_log.emplace();
    return run;
}

void GameApp::WindowRunDeleter::operator()(WindowRun* run) const {
    delete run;
}

bool GameApp::play_window_frame(WindowRun& run) {
    if (run.window->quit_requested() || quit_requested()) return false;
    // A drawn frame waits until what it may show is saved (the browser build): no new frame.
    if (run.window->frame_waiting()) {
        run.window->show_waiting_frame(*run.render);
        return true;
    }
    if (const std::optional<float> seconds = m_command_line.seconds;
        seconds && m_engine->time().unscaled_time >= static_cast<double>(*seconds))
        return false;
    run.play_frame();
    return true;
}

int GameApp::close_window(WindowRunPtr run) {
    // The GL objects go while the window's context is still there.
    run->render->set_backend(nullptr);
    run->save_frame_log();
    run.reset();
    return m_prefs->save() ? kExitOk : kExitNotSaved;
}

int GameApp::run_window(const std::string* script, const WindowBody* body) {
    WindowRunPtr run = open_window();
    if (!run) return 1;
    if (body) {
        const int code = (*body)([&run](float) { run->play_frame(); },
                                 [&] { return run->window->quit_requested() || quit_requested(); });
        run->render->set_backend(nullptr);
        run->save_frame_log();
        return m_prefs->save() ? code : 1;
    }
    if (script) {
        WindowRun& r = *run;
        ScriptHooks hooks = make_game_hooks(
            *m_engine, [&r](float dt) { r.frame(dt); },
            [this](const std::string& file, std::string& why) { return screenshot(file, why); });
        hooks.real_time_step = [&r] { r.play_frame(); };
        hooks.mark = [&r](const std::string& name) {
            if (r.frame_log) r.frame_log->mark(name);
        };
        const ScriptResult res = run_script(*script, *m_engine, *m_prefs, hooks, std::cout);
        if (!res.ok) std::fprintf(stderr, "siren-stunts: %s\n", res.message.c_str());
        run->render->set_backend(nullptr);
        m_prefs->save();
        run->save_frame_log();
        return res.ok ? 0 : 1;
    }
    while (play_window_frame(*run)) {
    }
    return close_window(std::move(run));
}

int GameApp::run_headless(std::optional<float> seconds, float frame_delta) {
    const double end = seconds ? static_cast<double>(*seconds) : -1.0;
    while (!quit_requested()) {
        if (seconds && m_engine->time().unscaled_time + 1e-9 >= end) break;
        m_engine->step(frame_delta);
    }
    return m_prefs->save() ? kExitOk : kExitNotSaved;
}

} // namespace siren
