#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/math/vec.h"
#include "platform/render/bitmap.h"

namespace platform {

/// The blend modes both SDL renderers implement; nothing else is used.
enum class BlendMode { None, Blend, Add, Mod, Mul };

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(PixelRect, PixelRect) = default;
};

struct FloatRect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(FloatRect, FloatRect) = default;
};

/// A picture on the device. Made by a `RenderDevice`; usable only with the device that made it.
/// It may be a part of another texture (an atlas page): devices draw it from that page.
class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    /// Every texel is fully opaque: such a picture can be drawn without blending.
    bool opaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    /// The texture the device draws: the page of a part, else this one.
    Texture& page() { return page_ ? *page_ : *this; }
    bool part() const { return page_ != nullptr; }
    /// `source` (texels of this texture; all of it when w is 0) as texels of `page()`.
    PixelRect onPage(PixelRect source) const {
        return source.w > 0
                   ? PixelRect{source.x + originX_, source.y + originY_, source.w, source.h}
                   : PixelRect{originX_, originY_, width_, height_};
    }

protected:
    Texture(int w, int h) : width_(w), height_(h) {}
    /// `area` of `page`, which the derived class keeps alive as long as this part.
    Texture(Texture& page, PixelRect area)
        : width_(area.w), height_(area.h), page_(&page), originX_(area.x), originY_(area.y) {}

private:
    int width_, height_;
    bool opaque_ = false;
    Texture* page_ = nullptr;
    int originX_ = 0, originY_ = 0;
};

enum class TextureUse {
    Static,  // uploaded, and updated in parts now and then (glyph atlas); no copy kept
    Target,  // drawn into
};

/// One textured rectangle: `source` (texels; all when w is 0) onto `dest` (pixels of the current
/// target), turned by `angleDegrees` clockwise on screen about `center` (relative to `dest`).
struct TextureDraw {
    PixelRect source;
    FloatRect dest;
    float angleDegrees = 0;
    Vec2 center;
    bool flipX = false;
    bool flipY = false;
    Rgba8 tint{255, 255, 255, 255};
    BlendMode blend = BlendMode::Blend;
};

/// A 2D drawing surface: a window's accelerated renderer or a software one drawing in memory.
/// Coordinates are pixels of the current target with the origin at its top left. Every call that
/// can fail returns false and keeps the reason in `lastError()`.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    /// Size in pixels of what the device draws into (the window or the software screen).
    virtual PixelRect outputSize() const = 0;
    virtual bool software() const = 0;

    /// None (with `lastError()`) when the device cannot make it. `linear` picks linear filtering.
    virtual std::shared_ptr<Texture> createTexture(int width, int height, TextureUse use,
                                                   bool linear) = 0;
    std::shared_ptr<Texture> createTexture(const Bitmap& image, bool linear);
    /// Replaces `area` of the texture with rows of `pixels`, `pixelsPerRow` apart (0: every
    /// row of the area is the same one).
    virtual bool updateTexture(Texture& texture, PixelRect area, const Rgba8* pixels,
                               int pixelsPerRow) = 0;

    /// Draws into `target` (made with TextureUse::Target) from now on; none: the output.
    virtual bool setTarget(Texture* target) = 0;
    /// Limits drawing to `area` of the current target and makes its top left the origin;
    /// an empty rect removes the limit.
    virtual bool setViewport(PixelRect area) = 0;
    /// Limits drawing to `area` (pixels of the current viewport), within every limit pushed
    /// before it, until the matching `popClip`. Push and pop in pairs while one target and
    /// viewport are set.
    bool pushClip(PixelRect area);
    bool popClip();
    /// The limit in force: the intersection of those pushed (possibly empty); none when none.
    std::optional<PixelRect> clip() const;
    virtual bool clear(Rgba8 color) = 0;
    virtual bool draw(Texture& texture, const TextureDraw& draw) = 0;
    /// The same as a `draw` of each in turn, in far fewer GPU calls on an accelerated device:
    /// for many small pictures of one texture (rain, particles).
    virtual bool drawAll(Texture& texture, const std::vector<TextureDraw>& draws);
    virtual bool fillRect(FloatRect area, Rgba8 color, BlendMode blend) = 0;
    /// The pixels of `area` of the current target.
    virtual bool readPixels(PixelRect area, Bitmap& out) = 0;
    /// Shows the frame (windows); a no-op for a software device.
    virtual void present() = 0;

    const std::string& lastError() const { return lastError_; }

protected:
    /// Applies the limit in force; none removes it. An empty limit is passed as a rect outside
    /// every viewport, since some renderers read an empty clip as no clip.
    virtual bool applyClip(const PixelRect* area) = 0;

    bool fail(std::string message) {
        lastError_ = std::move(message);
        return false;
    }

private:
    std::string lastError_;
    std::vector<PixelRect> clips_;
};

/// The largest screen a software device draws: sides of at most 32768 pixels, and its picture
/// (4 bytes a pixel) addressed with 32-bit signed offsets.
inline constexpr int kMaxSoftwareScreenSide = 32768;
inline constexpr std::int64_t kMaxSoftwareScreenPixels = 0x7fffffff / 4;
bool softwareScreenFits(std::int64_t width, std::int64_t height);

/// A software device drawing into memory, for headless runs, tests and screenshots. Its screen
/// of `width` x `height` is made when first drawn to, so that a run that draws nothing holds no
/// picture of that size. An error for a size that does not fit, or the SDL call that failed.
Result<std::unique_ptr<RenderDevice>> createSoftwareDevice(int width, int height);

}  // namespace platform
