/*
 * Answers each lookup with both weights empty, whatever the family.
 */
#include "platform/ui/system_fonts.h"

namespace siren::ui {

SystemFonts find_system_fonts(std::string_view) {
    return {};
}

} // namespace siren::ui
