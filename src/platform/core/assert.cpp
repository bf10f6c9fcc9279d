/*
 * Prints a failed check's place, message and condition to stderr, then aborts.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void assertFailed(const char* condition, std::string_view message, const char* file, int line) {
    // The explicit length is needed because a string_view need not end in a null.
    std::fprintf(stderr, "%s:%d: programming error: %.*s (%s)\n", file, line,
                 static_cast<int>(message.size()), message.data(), condition);
    std::abort();
}

}  // namespace platform
