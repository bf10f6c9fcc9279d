#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/bitmap.h"
#include "platform/render/picture_atlas.h"
#include "platform/render/picture_loader.h"
#include "platform/render/render_device.h"
#include "platform/render/sprite.h"

namespace platform {

class Log;

/// A picture's alpha channel, all that tap tests need of it.
struct AlphaMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    std::uint8_t at(int x, int y) const { return alpha[std::size_t(y) * width + x]; }
};

/// Sprites by resource path. A picture is held once: as its texture once drawn (the pixels
/// are let go after the upload), and as an alpha mask when a tap test asks for one. On a device
/// that joins draws of one texture, small pictures share atlas pages (`PictureAtlas`). Pictures
/// no live object uses are released (`keepOnly`), and within a scene the ones drawn longest
/// ago give way when the textures pass the budget. Components reach it as a world service.
/// A missing or unreadable file is logged once and then reads as none.
class TextureCache {
public:
    /// What textures may take before pictures not drawn lately are released.
    static constexpr std::size_t kDefaultBudget = std::size_t{160} << 20;

    /// `resources` is the content's resource folder. Without a device only masks are loaded
    /// (taps work, drawing does not).
    TextureCache(std::filesystem::path resources, Log& log, RenderDevice* device = nullptr);
    ~TextureCache();

    /// The sprite's texture on the device; none when it has no path, cannot be read, or there
    /// is no device.
    Texture* texture(const Sprite& sprite);
    /// The sprite's alpha, for tap tests; none when it has no path or cannot be read.
    const AlphaMask* alphaMask(const Sprite& sprite);
    /// A 1x1 white texture: the picture of an image without a sprite.
    Texture* white();

    /// Draws on `device` from now on; textures made for the previous one are dropped.
    void setDevice(RenderDevice* device);
    /// Adds a picture under a path without a file (generated pictures, tests); it is kept
    /// for good, since it cannot be read again.
    void put(std::string path, Bitmap pixels);
    RenderDevice* device() const { return device_; }
    Log& log() const { return log_; }

    /// Starts decoding these sprites' files off this thread, in this order (those not held
    /// and, by their files' headers, of at most `mostPixels`), while these sprites' textures,
    /// held and coming, take at most `room` bytes. Where one would not fit, those of them that
    /// were drawn but not within the last `shownBefore` drawn frames (views the story has moved
    /// on from) give way to it, drawn longest ago first. Returns the paths released.
    std::vector<std::string> prefetch(
        const std::vector<Sprite>& sprites,
        std::size_t mostPixels = std::numeric_limits<std::size_t>::max(),
        std::size_t room = std::numeric_limits<std::size_t>::max(),
        std::uint64_t shownBefore = std::numeric_limits<std::uint64_t>::max());
    /// Turns decoded prefetches into textures, in order, until `budget` is spent. A picture
    /// goes up a band of rows at a time (at least one band a call), so a large one is spread
    /// over several calls; it is ready once its last band is up.
    void uploadPrefetched(std::chrono::microseconds budget);
    /// Whether prefetched pictures are still being decoded or waiting to be uploaded.
    bool prefetching() const { return !loader_.idle() || uploading_.has_value(); }
    /// Whether the sprite's texture is made whole (or its file is known to be unreadable).
    bool ready(const Sprite& sprite) const;
    /// Releases every picture whose path is not in `used`, and cancels their prefetches. A
    /// released texture the size of a prefetched picture not yet up is kept for that picture
    /// (one texture at most) instead of making another: a large texture takes a software GL driver
    /// tens of milliseconds to make. Call it after the scene's prefetches.
    void keepOnly(const std::set<std::string, std::less<>>& used);
    /// Of these sprites (pictures only objects not shown use), releases the ones drawn (or
    /// prefetched) longest ago, none within the last `recentFrames` drawn frames, until their
    /// textures take at most `room` bytes. Returns the paths released.
    std::vector<std::string> releaseUndrawn(const std::vector<Sprite>& sprites,
                                            std::uint64_t recentFrames, std::size_t room);

    /// Marks the start of a drawn frame; textures remember the frame they were last drawn in.
    void beginFrame() { ++frame_; }
    void setBudget(std::size_t bytes) { budget_ = bytes; }
    /// Pixels in one band of a prefetched picture's upload (whole rows, at least one).
    void setUploadBand(std::size_t pixels) { uploadBand_ = std::max<std::size_t>(pixels, 1); }
    /// Memory the held pictures take: textures (atlas pages whole) at 4 bytes a pixel, masks and
    /// kept pixels.
    std::size_t heldBytes() const;
    /// The pictures on the device as textures: path and bytes (4 a pixel), largest first.
    std::vector<std::pair<std::string, std::size_t>> textures() const;

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        std::optional<AlphaMask> mask;
        std::optional<Bitmap> kept;  // pictures put() without a file
        bool missing = false;
        bool drawn = false;  // a prefetch sets `drawnIn` too, as if drawn then
        std::uint64_t drawnIn = 0;
    };

    /// A prefetched picture going up in bands: its texture is made, rows from `rowsDone` wait.
    struct Upload {
        std::string path;
        std::shared_ptr<Texture> texture;
        Bitmap pixels;
        int rowsDone = 0;
        bool opaque = true;
    };

    Entry& entry(const std::string& path);
    using Size = std::pair<int, int>;

    /// A released texture of `size` kept for a prefetch on its way, or a new one.
    std::shared_ptr<Texture> textureOfSize(Size size);
    /// Keeps a released texture as a spare for a prefetch of its size (see `trimSpares`).
    void spareOrRelease(std::shared_ptr<Texture>& texture);
    /// Lets go of kept textures that no prefetch on its way can take, keeping one at most.
    void trimSpares();
    void endUpload();
    /// Starts uploading the next decoded prefetch; false when none is waiting.
    bool startUpload();
    /// Uploads the next band of `uploading_`, and hands the texture over after the last one.
    void uploadBand();
    std::filesystem::path fileOf(std::string_view path) const;
    /// Whether a picture of this size goes on an atlas page.
    bool packs(int width, int height) const;
    /// Reads the sprite's pixels: kept ones, a prefetch, or the file. None (logged) if unreadable.
    std::optional<Bitmap> pixelsOf(const std::string& path, Entry& e);
    Texture* upload(const std::string& path, Entry& e, const Bitmap& pixels);
    /// The device could not take the picture: logged, and read as missing from now on.
    void deviceFailed(const std::string& path, Entry& e);
    void keepWithinBudget();

    std::filesystem::path resources_;
    Log& log_;
    RenderDevice* device_;
    std::map<std::string, Entry, std::less<>> sprites_;
    std::shared_ptr<Texture> white_;
    PictureLoader loader_;
    std::optional<Upload> uploading_;
    // Sizes of prefetched pictures not yet up, from their files' headers.
    std::map<std::string, Size, std::less<>> prefetchSizes_;
    std::vector<std::shared_ptr<Texture>> spares_;
    PictureAtlas atlas_;
    std::size_t budget_ = kDefaultBudget;
    // About 1 MiB: a band takes a millisecond or two even on a software GL driver.
    std::size_t uploadBand_ = std::size_t{1} << 18;
    std::uint64_t frame_ = 0;
};

}  // namespace platform
