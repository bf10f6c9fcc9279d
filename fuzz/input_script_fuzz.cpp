// Any bytes as an input script: entries or numbered errors, never a crash; what parses replays.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed =
        platform::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.ok()) {
        platform::ScriptedInput input(std::move(*parsed));
        std::vector<platform::InputEvent> events;
        for (double time = 0; time < 5 && !input.finished(); time += 0.25) {
            input.poll(time, events);
        }
    }
    return 0;
}
