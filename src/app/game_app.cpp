#include "app/game_app.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "content/game_content.h"
#include "platform/ads/ad_service.h"
#include "platform/prefs/prefs_system.h"
#include "platform/system/system_services.h"

namespace siren {

GameApp::GameApp(const CommandLine& cl)
    : m_command_line(cl), m_data_dir(cl.data_dir.empty() ? default_data_dir() : cl.data_dir) {
    EngineSettings es;
    es.seed = cl.seed;
    m_engine = std::make_unique<Engine>(es);
    Log& log = m_engine->log();
    log.add_sink(Log::stderr_sink(LogLevel::Warning));

    std::error_code ec;
    std::filesystem::create_directories(m_data_dir, ec);
    if (ec) log.error("Cannot create the data folder " + m_data_dir.string() + ": " + ec.message());
    // The log of the last run stays readable in the data folder.
    auto file = std::make_shared<std::ofstream>(m_data_dir / "siren-stunts.log", std::ios::trunc);
    if (*file)
        log.add_sink([file](LogLevel level, std::string_view text) {
            *file << '[' << log_level_name(level) << "] " << text << '\n';
            file->flush();
        });

    std::vector<std::string> problems;
    m_settings = load_game_settings((m_data_dir / "settings.ini").string(), problems);
    for (const auto& p : problems) log.warning("settings.ini " + p);
    if (cl.ad_fill) m_settings.ads.fill_rate = *cl.ad_fill;
    if (cl.ad_latency) m_settings.ads.latency_seconds = *cl.ad_latency;

    m_prefs.emplace(PrefStore::open(m_data_dir, log));
    attach_prefs(*m_engine, *m_prefs);
    m_engine->add_system<AdService>(
        *m_engine, AdServiceSettings{.fill_rate = m_settings.ads.fill_rate,
                                     .latency_seconds = m_settings.ads.latency_seconds,
                                     .close_at_once = cl.headless,
                                     .seed = cl.seed});
    m_engine->add_system<SystemServices>(log, SystemSettings{.record_only = cl.headless});
    register_game_content(*m_engine, m_settings);
}

GameApp::~GameApp() {
    // Behaviours may still write the saved state while they are destroyed: end them first,
    // then make the store's last commit.
    m_engine->shutdown();
    m_prefs.reset();
}

void GameApp::boot() { m_engine->load_scene(kBootScene); }

bool GameApp::quit_requested() {
    auto* sys = m_engine->system<SystemServices>();
    return sys && sys->quit_requested();
}

int GameApp::run_headless(std::optional<float> seconds, float frame_delta) {
    const double end = seconds ? static_cast<double>(*seconds) : -1.0;
    while (!quit_requested()) {
        if (seconds && m_engine->time().unscaled_time + 1e-9 >= end) break;
        m_engine->step(frame_delta);
    }
    return m_prefs->save() ? 0 : 1;
}

} // namespace siren
