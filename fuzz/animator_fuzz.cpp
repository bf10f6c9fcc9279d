// Any bytes as an animator controller: a controller or an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/render/animator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)platform::parseAnimatorController(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    return 0;
}
