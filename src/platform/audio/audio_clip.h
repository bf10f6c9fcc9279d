#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/core/component_registry.h"

namespace platform {

/// A sound named by its resource path ("Music/Se/Popup"). A plain value: the `AudioDevice`
/// loads the file `<content>/resources/<path>.ogg` (else `.wav`) the first time the clip is
/// used, and keeps it.
class AudioClip {
public:
    AudioClip() = default;
    explicit AudioClip(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    /// The last segment of the path ("Popup"): clips are told apart by name.
    std::string_view name() const;
    bool empty() const { return path_.empty(); }

    friend bool operator==(const AudioClip&, const AudioClip&) = default;

private:
    std::string path_;
};

/// Whether `path` can name a resource inside the content folder; if not, why (empty, absolute,
/// a backslash, an empty, "." or ".." segment).
Result<void> checkResourcePath(std::string_view path);

/// Scene data writes a clip as its resource path, or "" / null for none.
template <>
struct FieldTraits<AudioClip> {
    static Result<AudioClip> read(const nlohmann::json& v, const FieldContext& ctx);
};

}  // namespace platform
