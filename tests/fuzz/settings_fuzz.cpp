// The settings file and its key bindings: any text parses without a crash, every number that
// comes out is within its range, and the list of problems stays bounded.

#include "content/game_settings.h"
#include "content/settings_table.h"
#include "platform/core/log.h"
#include "platform/input/input_bindings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    siren::GameSettings settings;
    std::vector<std::string> problems;
    siren::parse_game_settings(text, settings, problems);
    const auto& ads = settings.ads;
    if (!(ads.fill_rate >= 0.0f && ads.fill_rate <= 1.0f)) std::abort();
    if (!(ads.latency_seconds >= 0.0f && ads.latency_seconds <= 600.0f)) std::abort();
    // Every number is within its row's range, whatever the text.
    siren::SettingsTarget target{&settings, nullptr};
    for (const siren::SettingRow& row : siren::setting_rows()) {
        if (row.section.empty() || row.type != siren::SettingType::Float) continue;
        if (const auto* f = std::get_if<float* (*)(siren::SettingsTarget&)>(&row.field)) {
            const float v = *(*f)(target);
            if (!(v >= static_cast<float>(row.min) && v <= static_cast<float>(row.max)))
                std::abort();
        }
    }
    if (problems.size() > 100) std::abort();
    siren::Log log(64);
    siren::InputBindings bindings = siren::InputBindings::defaults();
    bindings.parse(settings.bindings, log);
    bindings.parse(text, log);
    for (std::size_t a = 0; a < siren::kDrivingActionCount; ++a)
        if (bindings.of(static_cast<siren::DrivingAction>(a)).count >
            siren::InputBindings::kMaxSources)
            std::abort();
    return 0;
}
