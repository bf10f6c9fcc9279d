#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace platform {

/// OpenAL Soft on the default output device, or mixing offline into `mixFile` when one is
/// given. None, with the reason in `whyNot`, when no device, context or source can be had.
std::unique_ptr<AudioDevice> openOpenAlAudioDevice(const AudioDeviceConfig& config,
                                                   std::string& whyNot,
                                                   const std::filesystem::path& mixFile = {});

}  // namespace platform
