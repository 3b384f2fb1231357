#include "platform/ui/system_fonts.h"

namespace siren::ui {

std::optional<SystemFont> find_system_font(std::string_view, bool) {
    return std::nullopt;
}

} // namespace siren::ui
