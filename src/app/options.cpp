/*
 * Turns the argument list into an Options value and a list of messages, carrying on after a
 * problem so that one run can report several. parseOptions walks the arguments once: options with
 * one value go through a table of setters, while the switches and the two-value --screenshot-at
 * have branches of their own. A setter both stores the value and says whether it is acceptable, so
 * the options can be relied on only when the error list is empty.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <type_traits>

#include "platform/math/number_text.h"

#include "platform/log/log.h"
#include "platform/render/render_device.h"

namespace zhuxi {

const char* const kUsage =
    "usage: zhuxi [--headless] [--scene NAME] [--data-dir DIR] [--content DIR] [--seed N]\n"
    "             [--frames N | --seconds S] [--input FILE] [--record FILE]\n"
    "             [--dump-store FILE] [--log FILE] [--screen WxH] [--mix-to FILE]\n"
    "             [--screenshot-at SECONDS FILE]... [--window WxH] [--fixed-step]\n";

namespace {

std::string quoted(const std::string& value) {
    return platform::quotedForLog(value);
}

// The whole text has to be the number. For integers "12" gives 12, while "12x" stops before `end`
// and fails, as do an empty text, a leading space and a value too large for T.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        return platform::parseDecimal(text, out) == platform::NumberParse::Ok;
    } else {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, out);
        return ec == std::errc{} && ptr == end;
    }
}

const std::string kScreenForm = " (WxH, each side 1 to " +
                                std::to_string(platform::kMaxSoftwareScreenSide) + ", at most " +
                                std::to_string(platform::kMaxSoftwareScreenPixels) + " pixels)";

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x2" fails because "720x2"
// is no number. `out` is written only on success.
bool parseScreen(const std::string& text, platform::Vec2& out) {
    const std::size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == text.npos || !parseNumber(text.substr(0, x), w) ||
        !parseNumber(text.substr(x + 1), h) || !platform::softwareScreenFits(w, h)) {
        return false;
    }
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args,
                           const std::filesystem::path& defaultContentDir) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.contentDir = defaultContentDir;
    auto& errors = parsed.errors;

    using Setter = std::function<bool(const std::string&)>;
    // The setters hold `o` by reference, so the table is good only within this call. Text and path
    // setters assign first and then test for emptiness, so a rejected empty value has already
    // replaced the default.
    const std::map<std::string, Setter> withValue = {
        {"--scene", [&](const std::string& v) { return !(o.scene = v).empty(); }},
        {"--data-dir", [&](const std::string& v) { return !(o.dataDir = v)->empty(); }},
        {"--content", [&](const std::string& v) { return !(o.contentDir = v).empty(); }},
        {"--seed", [&](const std::string& v) { return parseNumber(v, o.seed); }},
        {"--frames",
         [&](const std::string& v) {
             std::uint64_t n = 0;
             // Parsed into a local because the target is optional. The comma expression stores the
             // number and yields true, so a count of 0 is accepted as well.
             return parseNumber(v, n) && (o.frames = n, true);
         }},
        {"--seconds",
         [&](const std::string& v) {
             double seconds = 0;
             // The finite test keeps out infinities and NaN, which may parse as numbers but give
             // no usable length.
             return parseNumber(v, seconds) && std::isfinite(seconds) && seconds >= 0 &&
                    (o.seconds = seconds, true);
         }},
        {"--input", [&](const std::string& v) { return !(o.input = v)->empty(); }},
        {"--record", [&](const std::string& v) { return !(o.record = v)->empty(); }},
        {"--dump-store", [&](const std::string& v) { return !(o.dumpStore = v)->empty(); }},
        {"--log", [&](const std::string& v) { return !(o.logFile = v)->empty(); }},
        {"--mix-to", [&](const std::string& v) { return !(o.mixTo = v)->empty(); }},
        {"--screen", [&](const std::string& v) { return parseScreen(v, o.screen); }},
        {"--window",
         [&](const std::string& v) {
             platform::Vec2 size;
             return parseScreen(v, size) && (o.window = size, true);
         }},
    };

    bool sawFrames = false, sawSeconds = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fixed-step") {
            o.fixedStep = true;
        } else if (arg == "--screenshot-at") {
            double seconds = 0;
            if (i + 2 >= args.size()) {
                errors.push_back("--screenshot-at needs SECONDS and FILE");
                // Ends the loop, so a single leftover argument is not reported a second time as an
                // unknown option.
                i = args.size();
            } else if (!parseNumber(args[i + 1], seconds) || !std::isfinite(seconds) ||
                       seconds < 0 || args[i + 2].empty()) {
                errors.push_back("bad value for --screenshot-at: " + quoted(args[i + 1]) + " " +
                                 quoted(args[i + 2]));
                // Both values are skipped even when bad; otherwise they would be read as options
                // themselves.
                i += 2;
            } else {
                o.screenshots.emplace_back(seconds, args[i + 2]);
                i += 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (const auto it = withValue.find(arg); it != withValue.end()) {
            if (i + 1 >= args.size()) {
                errors.push_back(arg + " needs a value");
                continue;
            }
            // The next argument is taken as the value whatever it looks like, so only an option at
            // the very end counts as lacking one.
            const std::string& value = args[++i];
            if (!it->second(value)) {
                errors.push_back("bad value for " + arg + ": " + quoted(value) +
                                 (arg == "--screen" || arg == "--window" ? kScreenForm : ""));
            }
            // Noted by name, and even when the value was bad, so the clash below is still
            // reported. Repeating the same option is no clash.
            sawFrames |= arg == "--frames";
            sawSeconds |= arg == "--seconds";
        } else {
            errors.push_back("unknown option " + quoted(arg));
        }
    }
    if (sawFrames && sawSeconds) {
        errors.emplace_back("give --frames or --seconds, not both");
    }
    return parsed;
}

}  // namespace zhuxi
