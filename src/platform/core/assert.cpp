/*
 * Reports a failed check on standard error and ends the process.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace siren {

void assert_failed(const char* condition, std::string_view message, const char* file, int line) {
    // The explicit length is needed because string_view data may lack a terminator.
    std::fprintf(stderr, "%s:%d: check failed: %s: %.*s\n", file, line, condition,
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace siren
