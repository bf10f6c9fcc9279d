#pragma once

#include <string_view>

namespace platform {

/// Reports a programming error and aborts. Bad data is never reported this way.
[[noreturn]] void assertFailed(const char* condition, std::string_view message, const char* file,
                               int line);

}  // namespace platform

/// Checked in every build: a broken invariant must stop the program, not corrupt a run.
#define PLATFORM_ASSERT(condition, message)                                      \
    do {                                                                         \
        if (!(condition)) {                                                      \
            ::platform::assertFailed(#condition, (message), __FILE__, __LINE__); \
        }                                                                        \
    } while (false)
