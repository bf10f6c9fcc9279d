#include "platform/audio/audio_clip.h"

#include <nlohmann/json.hpp>

namespace platform {

std::string_view AudioClip::name() const {
    const std::string_view path = path_;
    const std::size_t slash = path.rfind('/');
    return slash == path.npos ? path : path.substr(slash + 1);
}

std::string resourcePathError(std::string_view path) {
    if (path.empty()) {
        return "the path is empty";
    }
    if (path.front() == '/') {
        return "an absolute path is not a resource path";
    }
    if (path.find('\\') != path.npos) {
        return "resource paths separate folders with '/'";
    }
    // "C:" would be a drive on some systems; no resource name needs a colon.
    if (path.find(':') != path.npos) {
        return "resource paths hold no ':'";
    }
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view segment = path.substr(begin, end - begin);
        if (segment.empty() || segment == "." || segment == "..") {
            return "the path must stay inside the content folder (no empty, \".\" or \"..\" "
                   "segment)";
        }
        begin = end + 1;
    }
    return {};
}

std::string FieldTraits<AudioClip>::read(const nlohmann::json& v, const FieldContext&,
                                         AudioClip& out) {
    if (v.is_null()) {
        out = AudioClip();
        return {};
    }
    std::string path;
    if (std::string error = field_io::read(v, path); !error.empty()) {
        return error;
    }
    if (!path.empty()) {
        if (std::string error = resourcePathError(path); !error.empty()) {
            return "clip \"" + path + "\": " + error;
        }
    }
    out = AudioClip(std::move(path));
    return {};
}

}  // namespace platform
