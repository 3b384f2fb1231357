#include "replay/replay.h"

namespace siren::replay {

ReadResult read_run_file(std::string_view, const RunFileLimits&) {
    return {std::nullopt, "not read yet"};
}
std::string write_run_file(const RunFile&) {
    return {};
}

} // namespace siren::replay
