#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace platform {

/// How a WAV file holds its samples: 32-bit float keeps what a fixed-point output would clip, so
/// a mix can be measured for it; 16-bit PCM is what every decoder reads sample for sample.
enum class WavSamples { Float32, Int16 };

/// Writes interleaved samples into a WAV file as they come; the header's sizes are written when
/// the writer closes. Samples of the other kind than the file's are converted.
class WavWriter {
public:
    WavWriter(const std::filesystem::path& file, int channels, int sampleRate,
              WavSamples samples = WavSamples::Float32);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// The file could be opened and every write so far succeeded.
    bool ok() const { return static_cast<bool>(out_); }
    void write(std::span<const float> samples);
    void write(std::span<const std::int16_t> samples);

private:
    void writeHeader();
    void writeBytes(const std::uint8_t* bytes, std::size_t count, std::size_t samples);

    std::ofstream out_;
    int channels_;
    int sampleRate_;
    WavSamples kind_;
    std::uint64_t samples_ = 0;
};

}  // namespace platform
