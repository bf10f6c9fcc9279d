#include "platform/audio/wav_writer.h"

#include <array>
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

constexpr std::uint16_t kIeeeFloat = 3;

}  // namespace

FloatWavWriter::FloatWavWriter(const std::filesystem::path& file, int channels, int sampleRate)
    : out_(file, std::ios::binary | std::ios::trunc), channels_(channels), sampleRate_(sampleRate) {
    if (out_) {
        writeHeader();
    }
}

FloatWavWriter::~FloatWavWriter() {
    if (out_) {
        out_.seekp(0);
        writeHeader();
    }
}

void FloatWavWriter::write(std::span<const float> samples) {
    if (!out_) {
        return;
    }
    // Little-endian whatever the machine, in one write a call.
    std::vector<char> bytes(samples.size() * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            bytes[i * 4 + std::size_t(b)] = char(bits >> (8 * b) & 0xff);
        }
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    samples_ += samples.size();
}

void FloatWavWriter::writeHeader() {
    // A WAV file's sizes are 32-bit: a file past 4 GiB says so by its largest size. A float
    // format takes the 18-byte format chunk and a fact chunk with the frame count.
    const std::uint64_t bytes = samples_ * 4;
    const auto data = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max() - 50));
    out_.write("RIFF", 4);
    put32(out_, 50 + data);
    out_.write("WAVEfmt ", 8);
    put32(out_, 18);
    put16(out_, kIeeeFloat);
    put16(out_, static_cast<std::uint16_t>(channels_));
    put32(out_, static_cast<std::uint32_t>(sampleRate_));
    put32(out_, static_cast<std::uint32_t>(sampleRate_ * channels_ * 4));
    put16(out_, static_cast<std::uint16_t>(channels_ * 4));
    put16(out_, 32);
    put16(out_, 0);
    out_.write("fact", 4);
    put32(out_, 4);
    put32(out_, static_cast<std::uint32_t>(samples_ / std::uint64_t(channels_)));
    out_.write("data", 4);
    put32(out_, data);
}

}  // namespace platform
