/*
 * Streams samples to disk behind a header that is written twice. The constructor writes it with
 * zero sizes to reserve its space, each write appends bytes and adds to the sample count, and the
 * destructor goes back to the start and writes it again with the final sizes. This works because
 * the header's length depends only on the sample kind, which stays the same for the writer's life.
 * Until the writer is destroyed, the sizes in the file say it is empty.
 */
#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {
namespace {

void put32(std::ofstream& out, std::uint32_t v) {
    const std::array<char, 4> b = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff),
                                   char(v >> 24 & 0xff)};
    out.write(b.data(), b.size());
}

void put16(std::ofstream& out, std::uint16_t v) {
    const std::array<char, 2> b = {char(v & 0xff), char(v >> 8 & 0xff)};
    out.write(b.data(), b.size());
}

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;

// Clamps first, so loud samples flatten instead of wrapping: 1.5 gives 32767, -1.0 gives -32767
// and 0.5 gives 16384.
std::int16_t toInt16(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

// Little-endian whatever the machine.
template <class Sample, class Bits>
std::vector<std::uint8_t> littleEndian(std::span<const Sample> samples) {
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(Bits));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Bits bits = 0;
        // Copies the sample's bit pattern into an integer of the same size, so the shifts below
        // work on floats too and give the same order on any machine: 0x1234 becomes 34 12.
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (std::size_t b = 0; b < sizeof(Bits); ++b) {
            bytes[i * sizeof(Bits) + b] = std::uint8_t(bits >> (8 * b) & 0xff);
        }
    }
    return bytes;
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& file, int channels, int sampleRate,
                     WavSamples samples)
    : out_(file, std::ios::binary | std::ios::trunc),
      channels_(channels),
      sampleRate_(sampleRate),
      kind_(samples) {
    // Takes up 44 bytes for 16-bit files and 58 for float ones, so the first samples land right
    // after it.
    if (out_) {
        writeHeader();
    }
}

WavWriter::~WavWriter() {
    if (out_) {
        // Overwrites the first header in place; the samples behind it are not touched.
        out_.seekp(0);
        writeHeader();
    }
}

void WavWriter::write(std::span<const float> samples) {
    if (kind_ == WavSamples::Float32) {
        const auto bytes = littleEndian<float, std::uint32_t>(samples);
        writeBytes(bytes.data(), bytes.size(), samples.size());
        return;
    }
    std::vector<std::int16_t> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(), toInt16);
    // The converted samples match the file's kind, so the other overload writes them directly and
    // does not call back here.
    write(std::span<const std::int16_t>(converted));
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    if (kind_ == WavSamples::Int16) {
        const auto bytes = littleEndian<std::int16_t, std::uint16_t>(samples);
        writeBytes(bytes.data(), bytes.size(), samples.size());
        return;
    }
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    std::vector<float> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(),
                   [](std::int16_t s) { return float(s) / 32768.0f; });
    write(std::span<const float>(converted));
}

void WavWriter::writeBytes(const std::uint8_t* bytes, std::size_t count, std::size_t samples) {
    if (!out_) {
        return;
    }
    out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    // Counts single samples over all channels, not frames; the header's sizes are derived from
    // this.
    samples_ += samples;
}

void WavWriter::writeHeader() {
    // A WAV file's sizes are 32-bit: a file past 4 GiB says so by its largest size. A float
    // format takes the 18-byte format chunk and a fact chunk with the frame count.
    const bool floats = kind_ == WavSamples::Float32;
    const std::uint32_t sampleBytes = floats ? 4 : 2;
    // The bytes after the RIFF size field, without the samples: 4 for "WAVE", 8 + 16 for the
    // format chunk and 8 for the data chunk's head make 36. Float adds 2 to the format chunk and
    // 12 for the fact chunk, giving 50.
    const std::uint32_t headerAfterRiff = floats ? 50 : 36;
    const std::uint64_t bytes = samples_ * sampleBytes;
    // The cap leaves room for the header bytes, so the sum written as the RIFF size cannot wrap
    // past 32 bits.
    const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        bytes, std::numeric_limits<std::uint32_t>::max() - headerAfterRiff));
    const auto channels = static_cast<std::uint32_t>(channels_);
    out_.write("RIFF", 4);
    put32(out_, headerAfterRiff + data);
    out_.write("WAVEfmt ", 8);
    put32(out_, floats ? 18 : 16);
    put16(out_, floats ? kIeeeFloat : kPcm);
    put16(out_, static_cast<std::uint16_t>(channels));
    put32(out_, static_cast<std::uint32_t>(sampleRate_));
    // Bytes per second, then bytes per frame: float stereo at 48000 Hz gives 384000 and 8.
    put32(out_, static_cast<std::uint32_t>(sampleRate_) * channels * sampleBytes);
    put16(out_, static_cast<std::uint16_t>(channels * sampleBytes));
    put16(out_, static_cast<std::uint16_t>(8 * sampleBytes));
    if (floats) {
        // The size of the format chunk's extension, which is empty; these two bytes make 16 into
        // 18.
        put16(out_, 0);
        out_.write("fact", 4);
        put32(out_, 4);
        // Per channel, so 96000 stereo samples are recorded as 48000.
        put32(out_, static_cast<std::uint32_t>(samples_ / std::uint64_t(channels_)));
    }
    out_.write("data", 4);
    put32(out_, data);
}

}  // namespace platform
