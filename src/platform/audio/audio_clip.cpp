/*
 * Handles the resource path behind an audio clip: its short name, the rules a path must meet, and
 * reading it from JSON scene data.
 */
#include "platform/audio/audio_clip.h"

#include <nlohmann/json.hpp>

namespace platform {

// "Music/Se/GE" gives "GE", and a path without a slash is returned whole. The result is a view
// into path_, so it must not outlive the clip.
std::string_view AudioClip::name() const {
    const std::string_view path = path_;
    const std::size_t slash = path.rfind('/');
    return slash == path.npos ? path : path.substr(slash + 1);
}

Result<void> checkResourcePath(std::string_view path) {
    if (path.empty()) {
        return Error{"the path is empty"};
    }
    if (path.front() == '/') {
        return Error{"an absolute path is not a resource path"};
    }
    if (path.find('\\') != path.npos) {
        return Error{"resource paths separate folders with '/'"};
    }
    // "C:" would be a drive on some systems; no resource name needs a colon.
    if (path.find(':') != path.npos) {
        return Error{"resource paths hold no ':'"};
    }
    std::size_t begin = 0;
    // The <= lets the loop see the empty segment after a trailing slash: for "Music/" begin
    // reaches 6, the path's size, and the path is refused.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view segment = path.substr(begin, end - begin);
        if (segment.empty() || segment == "." || segment == "..") {
            return Error{
                "the path must stay inside the content folder (no empty, \".\" or \"..\" "
                "segment)"};
        }
        begin = end + 1;
    }
    return {};
}

Result<AudioClip> FieldTraits<AudioClip>::read(const nlohmann::json& v, const FieldContext&) {
    if (v.is_null()) {
        return AudioClip();
    }
    Result<std::string> path = field_io::read<std::string>(v);
    if (!path) {
        return Error{path.error()};
    }
    // An empty string is accepted as a clip without a path, like null, so it must bypass
    // checkResourcePath, which refuses it.
    if (!path->empty()) {
        if (Result<void> checked = checkResourcePath(*path); !checked) {
            return errorIn("clip \"" + *path + "\"", checked);
        }
    }
    return AudioClip(std::move(*path));
}

}  // namespace platform
