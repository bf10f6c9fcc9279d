#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace platform {

/// Writes interleaved 32-bit float samples into a WAV file as they come; the header's sizes are
/// written when the writer closes. Float keeps what a fixed-point output would clip, so the file
/// can be measured for it.
class FloatWavWriter {
public:
    FloatWavWriter(const std::filesystem::path& file, int channels, int sampleRate);
    ~FloatWavWriter();
    FloatWavWriter(const FloatWavWriter&) = delete;
    FloatWavWriter& operator=(const FloatWavWriter&) = delete;

    /// The file could be opened and every write so far succeeded.
    bool ok() const { return static_cast<bool>(out_); }
    void write(std::span<const float> samples);

private:
    void writeHeader();

    std::ofstream out_;
    int channels_;
    int sampleRate_;
    std::uint64_t samples_ = 0;
};

}  // namespace platform
