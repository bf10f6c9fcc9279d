#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/bitmap.h"
#include "platform/render/render_device.h"
#include "platform/render/sprite.h"

namespace platform {

class Log;

/// A sprite's pixels, kept in memory for tap tests, and its texture once it has been drawn.
struct SpriteImage {
    Bitmap pixels;
    std::shared_ptr<Texture> texture;
};

/// Sprites by resource path, each file read once. Components reach it as a world service.
/// A missing or unreadable file is logged once and then reads as none.
class TextureCache {
public:
    /// `resources` is the content's resource folder. Without a device only pixels are loaded
    /// (taps work, drawing does not).
    TextureCache(std::filesystem::path resources, Log& log, RenderDevice* device = nullptr);
    ~TextureCache();

    /// The sprite's pixels; none when it has no path or cannot be read.
    const SpriteImage* image(const Sprite& sprite);
    /// The sprite's texture on the device; none as for `image`, or without a device.
    Texture* texture(const Sprite& sprite);
    /// A 1x1 white texture: the picture of an image without a sprite.
    Texture* white();

    /// Draws on `device` from now on; textures made for the previous one are dropped.
    void setDevice(RenderDevice* device);
    /// Adds a picture under a path without a file (generated pictures, tests).
    void put(std::string path, Bitmap pixels);
    RenderDevice* device() const { return device_; }
    Log& log() const { return log_; }

private:
    std::filesystem::path resources_;
    Log& log_;
    RenderDevice* device_;
    std::map<std::string, std::unique_ptr<SpriteImage>, std::less<>> sprites_;
    std::shared_ptr<Texture> white_;
};

}  // namespace platform
