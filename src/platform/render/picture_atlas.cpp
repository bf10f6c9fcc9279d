/*
 * Packs small pictures with a repeated border into shared page textures and hands each out as a
 * texture of its own. `place` tries the live pages in order, opens a new one when none has room,
 * and uploads the bordered pixels. The returned part owns a share of its page while the atlas
 * keeps only weak references, so pages live exactly as long as their pictures. When a part goes,
 * its rectangle returns to the page's free list, where it is joined with its neighbours.
 */
#include "platform/render/picture_atlas.h"

#include <algorithm>

namespace platform {

// Shared by the parts cut from it; the last one to go takes the texture and the free list with it.
struct PictureAtlas::Page {
    std::shared_ptr<Texture> texture;
    FreePlaces places;
};

namespace {

/// A picture within its place on a page; the place is free again when it goes.
class PagePart : public Texture {
public:
    // The texture base covers the picture without its border, while `place_` keeps the whole
    // rectangle, as that is what was taken. The base is built first, before `page` is moved from.
    PagePart(std::shared_ptr<PictureAtlas::Page> page, PixelRect place, int border)
        : Texture(*page->texture,
                  {place.x + border, place.y + border, place.w - 2 * border, place.h - 2 * border}),
          page_(std::move(page)),
          place_(place) {}
    // `page_` is still held while this runs, so the free list exists even when this is the page's
    // last part.
    ~PagePart() override { page_->places.give(place_); }

private:
    std::shared_ptr<PictureAtlas::Page> page_;
    PixelRect place_;
};

/// `pixels` with their edge texels repeated `border` times all round.
void withBorder(const Bitmap& pixels, int border, Bitmap& out) {
    out.width = pixels.width + 2 * border;
    out.height = pixels.height + 2 * border;
    out.pixels.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Clamping repeats the edge: with a border of 2 and 10 rows, output rows 0 to 13 read rows
        // 0, 0, 0, 1 and so on to 9, 9, 9.
        const int from = std::clamp(y - border, 0, pixels.height - 1);
        for (int x = 0; x < out.width; ++x) {
            out.at(x, y) = pixels.at(std::clamp(x - border, 0, pixels.width - 1), from);
        }
    }
}

}  // namespace

FreePlaces::FreePlaces(int side) : side_(side), free_{{0, 0, side, side}} {}

// Best fit is the free rectangle of least area that holds the place, the earliest among equals.
// What is left of it is split in two and goes back to the list.
std::optional<PixelRect> FreePlaces::take(int w, int h) {
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->w >= w && it->h >= h &&
            (best == free_.end() || it->w * it->h < best->w * best->h)) {
            best = it;
        }
    }
    if (best == free_.end()) {
        return std::nullopt;
    }
    const PixelRect from = *best;
    free_.erase(best);
    // Cut along the shorter leftover, so that the larger leftover stays in one piece.
    const bool cutAcross = from.w - w < from.h - h;
    const PixelRect right{from.x + w, from.y, from.w - w, cutAcross ? h : from.h};
    const PixelRect below{from.x, from.y + h, cutAcross ? from.w : w, from.h - h};
    for (const PixelRect& r : {right, below}) {
        if (r.w > 0 && r.h > 0) {
            free_.push_back(r);
        }
    }
    ++taken_;
    return PixelRect{from.x, from.y, w, h};
}

// `place` must be a rectangle `take` returned, given back once, or the count goes wrong. With the
// last one returned the page becomes a single free square again, whatever splits remained.
void FreePlaces::give(PixelRect place) {
    if (--taken_ == 0) {
        free_.assign({{0, 0, side_, side_}});
        return;
    }
    free_.push_back(place);
    const auto joined = [](const PixelRect& a, const PixelRect& b, PixelRect& out) {
        if (a.y == b.y && a.h == b.h && (a.x + a.w == b.x || b.x + b.w == a.x)) {
            out = {std::min(a.x, b.x), a.y, a.w + b.w, a.h};
            return true;
        }
        if (a.x == b.x && a.w == b.w && (a.y + a.h == b.y || b.y + b.h == a.y)) {
            out = {a.x, std::min(a.y, b.y), a.w, a.h + b.h};
            return true;
        }
        return false;
    };
    // Join the newest rectangle with a neighbour as long as one shares a whole edge with it.
    for (bool more = true; more;) {
        more = false;
        PixelRect& last = free_.back();
        for (std::size_t i = 0; i + 1 < free_.size(); ++i) {
            PixelRect whole;
            if (joined(free_[i], last, whole)) {
                // Erasing shifts the list and leaves `last` stale, so the joined rectangle is
                // written through `back()` and the search starts over. Each join shortens the list
                // by one, so the loop ends.
                free_.erase(free_.begin() + std::ptrdiff_t(i));
                free_.back() = whole;
                more = true;
                break;
            }
        }
    }
}

PictureAtlas::PictureAtlas(int pageSize, int border) : pageSize_(pageSize), border_(border) {}

bool PictureAtlas::packs(int width, int height) const {
    // For 1024 pages with a border of 2, 512 x 512 just passes the area test, and no side may
    // exceed 1020.
    return width > 0 && height > 0 && width + 2 * border_ <= pageSize_ &&
           height + 2 * border_ <= pageSize_ &&
           std::size_t(width) * std::size_t(height) * 4 <= std::size_t(pageSize_) * pageSize_;
}

std::shared_ptr<Texture> PictureAtlas::place(RenderDevice& device, const Bitmap& pixels) {
    const int w = pixels.width + 2 * border_, h = pixels.height + 2 * border_;
    // Dropping dead pages first means each `lock` below yields a page, provided no other thread
    // lets go of one meanwhile.
    std::erase_if(pages_, [](const std::weak_ptr<Page>& p) { return p.expired(); });
    std::shared_ptr<Page> page;
    std::optional<PixelRect> place;
    for (const std::weak_ptr<Page>& p : pages_) {
        page = p.lock();
        if ((place = page->places.take(w, h))) {
            break;
        }
    }
    if (!place) {
        std::shared_ptr<Texture> texture =
            device.createTexture(pageSize_, pageSize_, TextureUse::Static, true);
        if (!texture) {
            return nullptr;
        }
        page = std::make_shared<Page>(Page{std::move(texture), FreePlaces(pageSize_)});
        pages_.push_back(page);
        place = page->places.take(w, h);
        if (!place) {
            return nullptr;  // larger than a page: not one `packs` takes
        }
    }
    withBorder(pixels, border_, scratch_);
    if (!device.updateTexture(*page->texture, *place, scratch_.pixels.data(), w)) {
        // The place goes back by hand, since no part exists yet to do it. A page opened just for
        // this picture then goes with the local pointer.
        page->places.give(*place);
        return nullptr;
    }
    return std::make_shared<PagePart>(std::move(page), *place, border_);
}

std::size_t PictureAtlas::bytes() const {
    return pageCount() * std::size_t(pageSize_) * std::size_t(pageSize_) * 4;
}

std::size_t PictureAtlas::pageCount() const {
    // Dead entries stay in the list until the next `place`, so they are left out of the count
    // here.
    return std::size_t(std::count_if(pages_.begin(), pages_.end(),
                                     [](const std::weak_ptr<Page>& p) { return !p.expired(); }));
}

}  // namespace platform
