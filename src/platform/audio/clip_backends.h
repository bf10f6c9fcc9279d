#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/clip_stream.h"

// What the decoding backends share; the game sees only clip_stream.h.
namespace platform {

/// Fails, naming `where`, for a clip the players cannot take: more than two channels, no
/// frames, or longer than an hour.
Result<void> checkClipFormat(const std::string& where, const ClipFormat& format);

/// Float samples (full scale at +-1) as 16-bit ones: rounded, and clamped where they overshoot.
void toSamples(const float* in, std::size_t count, std::int16_t* out);

/// Whether `file` begins with an Ogg page carrying an Opus stream's header.
bool holdsOggOpus(const std::filesystem::path& file);

/// Opens an Ogg Opus file; it decodes at 48 kHz whatever rate it was made from.
Result<std::unique_ptr<ClipStream>> openOggOpus(const std::filesystem::path& file);

}  // namespace platform
