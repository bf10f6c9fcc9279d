/*
 * Holds the parts of RenderDevice that need no graphics library, and picture arithmetic beside
 * them. Clips form a stack whose entries are already cut by those below, so the top one alone is
 * the limit handed to the derived class's applyClip. The free functions keep no state between
 * calls.
 */
#include "platform/render/render_device.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/render/window.h"

namespace platform {

std::shared_ptr<Texture> RenderDevice::createTexture(const Bitmap& image, bool linear) {
    std::shared_ptr<Texture> t =
        createTexture(image.width, image.height, TextureUse::Static, linear);
    if (t &&
        !updateTexture(*t, {0, 0, image.width, image.height}, image.pixels.data(), image.width)) {
        return nullptr;
    }
    return t;
}

bool RenderDevice::drawAll(Texture& texture, const std::vector<TextureDraw>& draws) {
    bool ok = true;
    for (const TextureDraw& d : draws) {
        // The draw comes before the test of ok, so one failure does not stop the draws after it.
        ok = draw(texture, d) && ok;
    }
    return ok;
}

namespace {

PixelRect intersect(PixelRect a, PixelRect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // An empty overlap keeps its corner with no size, and cutting it again stays empty. {0, 0,
    // 100, 100} with {80, 50, 40, 40} gives {80, 50, 20, 40}.
    return x1 > x0 && y1 > y0 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{x0, y0, 0, 0};
}

}  // namespace

bool RenderDevice::pushClip(PixelRect area) {
    area.w = std::max(area.w, 0);
    area.h = std::max(area.h, 0);
    clips_.push_back(clips_.empty() ? area : intersect(clips_.back(), area));
    const PixelRect& c = clips_.back();
    const PixelRect nowhere{-2, -2, 1, 1};
    return applyClip(c.w > 0 && c.h > 0 ? &c : &nowhere);
}

bool RenderDevice::popClip() {
    if (clips_.empty()) {
        return fail("popClip without a pushClip");
    }
    clips_.pop_back();
    if (clips_.empty()) {
        return applyClip(nullptr);
    }
    const PixelRect& c = clips_.back();
    const PixelRect nowhere{-2, -2, 1, 1};
    return applyClip(c.w > 0 && c.h > 0 ? &c : &nowhere);
}

std::optional<PixelRect> RenderDevice::clip() const {
    if (clips_.empty()) {
        return std::nullopt;
    }
    return clips_.back();
}

PixelRect letterbox(PixelRect output) {
    // Integer maths so that 1280x720 and friends map exactly, with no one-pixel bars.
    int w = output.w, h = output.h;
    // True when the output is wider than 16:9. 2560x1080 compares 23040 with 17280 and becomes
    // 1920x1080 at x 320; 1920x1200 compares 17280 with 19200 and becomes 1920x1080 at y 60.
    if (std::int64_t(w) * 9 > std::int64_t(h) * 16) {
        w = int(std::int64_t(h) * 16 / 9);
    } else {
        h = int(std::int64_t(w) * 9 / 16);
    }
    return {output.x + (output.w - w) / 2, output.y + (output.h - h) / 2, w, h};
}

namespace {

int channelDifference(Rgba8 p, Rgba8 q) {
    return std::max(
        {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
}

// The smallest difference between a's pixel at (x, y) and b's pixels within `reach` of it.
int nearestDifference(const Bitmap& a, const Bitmap& b, int x, int y, int reach) {
    // 255 is the largest difference a channel can have, so the first neighbour inside b replaces
    // or equals it.
    int best = 255;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int bx = x + dx, by = y + dy;
            if (bx >= 0 && by >= 0 && bx < b.width && by < b.height) {
                best = std::min(best, channelDifference(a.at(x, y), b.at(bx, by)));
            }
        }
    }
    return best;
}

}  // namespace

std::optional<std::pair<int, int>> pngSize(const std::filesystem::path& file) {
    // The signature, then the IHDR chunk: length, type, width and height, big-endian.
    static constexpr unsigned char kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    unsigned char head[24] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) ||
        !std::equal(std::begin(kStart), std::end(kStart), head)) {
        return std::nullopt;
    }
    const auto word = [&](int at) {
        // The bytes are widened to unsigned first, so that shifting the top one cannot overflow an
        // int. 00 00 05 00 gives 1280.
        return int(std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
                   std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]));
    };
    return std::pair{word(16), word(20)};
}

BitmapDifference compareBitmaps(const Bitmap& a, const Bitmap& b, int channelTolerance, int reach) {
    if (a.width != b.width || a.height != b.height || a.empty()) {
        return {};
    }
    std::size_t differing = 0;
    int largest = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int d = channelDifference(a.at(x, y), b.at(x, y));
            if (d > channelTolerance && reach > 0) {
                // Both directions are needed: a dot found only in b goes unnoticed from a, whose
                // plain pixel finds a plain neighbour in b, but the dot itself finds no match in
                // a.
                d = std::max(nearestDifference(a, b, x, y, reach),
                             nearestDifference(b, a, x, y, reach));
            }
            largest = std::max(largest, d);
            if (d > channelTolerance) {
                ++differing;
            }
        }
    }
    return {double(differing) / double(a.pixels.size()), largest};
}

bool softwareScreenFits(std::int64_t width, std::int64_t height) {
    // The sides are checked before they are multiplied, so the product cannot overflow.
    // 32768x16384 is one pixel over the limit and is refused.
    return width > 0 && height > 0 && width <= kMaxSoftwareScreenSide &&
           height <= kMaxSoftwareScreenSide && width * height <= kMaxSoftwareScreenPixels;
}

}  // namespace platform
