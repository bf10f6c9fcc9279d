#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

/// An 8-bit colour, straight (not premultiplied) alpha.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba8, Rgba8) = default;
};

/// Pixels in memory, rows top to bottom, each pixel r, g, b, a.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;

    Bitmap() = default;
    Bitmap(int w, int h, Rgba8 fill = {}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgba8& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    Rgba8 at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
};

/// A PNG file read into memory; none when it is missing or not a readable image.
std::optional<Bitmap> loadPng(const std::filesystem::path& file);
/// A PNG file's size in pixels from its header, without decoding it; none when the file is
/// missing or does not start as a PNG does.
std::optional<std::pair<int, int>> pngSize(const std::filesystem::path& file);
/// Frees what the decoder keeps for the calling thread; a thread of our own that called
/// `loadPng` calls this before it ends.
void releaseDecoderThreadState();
/// Writes a PNG file; false when it cannot be written.
bool savePng(const Bitmap& image, const std::filesystem::path& file);

/// How far two images are apart: the share of pixels whose largest channel difference exceeds
/// `channelTolerance`, and the largest difference seen. With `reach` > 0 a pixel also matches a
/// pixel of the other image up to `reach` pixels away (both ways), so that edges placed a pixel
/// apart, as renderers do, do not count. Images of different sizes differ fully.
struct BitmapDifference {
    double differingShare = 1;
    int largestChannelDifference = 255;
};
BitmapDifference compareBitmaps(const Bitmap& a, const Bitmap& b, int channelTolerance,
                                int reach = 0);

}  // namespace platform
