#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/bitmap.h"
#include "platform/render/render_device.h"

namespace platform {

/// Small pictures packed into shared textures (pages), so that sprites of different pictures
/// drawn one after another are one texture to the device, which then draws them in one call.
/// Each picture's edge texels are repeated around it, so that linear filtering at its edges
/// reads its own texels, as from a texture of its own. A picture's place is free again when its
/// texture goes, and a page goes with its last picture.
class PictureAtlas {
public:
    explicit PictureAtlas(int pageSize = 1024, int border = 2);

    /// Whether a picture of this size is packed: at most a quarter of a page, borders and all
    /// within one. Larger ones gain little from sharing and would leave pages half empty.
    bool packs(int width, int height) const;
    /// The picture (one it `packs`) as a part of a page, a new page when none has room; none
    /// (with the device's `lastError()`) when the device fails.
    std::shared_ptr<Texture> place(RenderDevice& device, const Bitmap& pixels);
    /// Memory the live pages take, 4 bytes a texel, free places and all.
    std::size_t bytes() const;
    std::size_t pageCount() const;

    struct Page;

private:
    int pageSize_;
    int border_;
    std::vector<std::weak_ptr<Page>> pages_;
    Bitmap scratch_;
};

/// Free places of one page: rectangles that do not overlap, split as pictures take them and
/// joined again along whole edges as they are freed.
class FreePlaces {
public:
    explicit FreePlaces(int side);
    /// A `w` x `h` place taken from the free rectangle it fits best; none when none is large
    /// enough.
    std::optional<PixelRect> take(int w, int h);
    void give(PixelRect place);
    const std::vector<PixelRect>& free() const { return free_; }

private:
    int side_;
    std::vector<PixelRect> free_;
    int taken_ = 0;
};

}  // namespace platform
