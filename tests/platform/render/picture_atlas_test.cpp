/*
 * Checks how pictures are packed into shared pages, first the bookkeeping of free rectangles and
 * then the atlas built for textures. FreePlaces hands out rectangles of a square page and takes
 * them back, and after each change the test checks that free and taken ones tile the page. The
 * atlas gives out textures that lie on a common page; they are drawn one to one on a software
 * device and read back to compare texels. A page lives as long as some texture on it is held, so
 * the order in which the test lets go of them matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/picture_atlas.h"
#include "platform/render/render_device.h"

namespace platform::render_test {
namespace {

// Rectangles that only touch do not overlap: one from x = 0 to 4 and one starting at x = 4 fail
// the test 4 < 4.
bool overlap(PixelRect a, PixelRect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/// Free and taken places never overlap and together cover the page.
void expectTiled(const FreePlaces& places, const std::vector<PixelRect>& taken, int side) {
    // If all rectangles lie inside the page, no two overlap and their areas add up to the page's,
    // there can be no gap, so the three checks together prove an exact tiling.
    std::vector<PixelRect> all = places.free();
    all.insert(all.end(), taken.begin(), taken.end());
    long area = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const PixelRect r = all[i];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= side && r.y + r.h <= side);
        area += long(r.w) * r.h;
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_FALSE(overlap(r, all[j])) << i << " and " << j;
        }
    }
    EXPECT_EQ(area, long(side) * side);
}

TEST(FreePlacesTest, PlacesTileThePageAndComeBackWhenGiven) {
    constexpr int kSide = 64;
    FreePlaces places(kSide);
    std::vector<PixelRect> taken;
    // Sizes of a scene's pictures, then some freed and smaller ones put in their room.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {64, 4}, {30, 20}, {10, 40}, {16, 16}, {16, 16}, {5, 5}, {20, 20}}) {
        const std::optional<PixelRect> p = places.take(w, h);
        ASSERT_TRUE(p) << w << "x" << h;
        EXPECT_EQ(p->w, w);
        EXPECT_EQ(p->h, h);
        taken.push_back(*p);
        expectTiled(places, taken, kSide);
    }
    // The pictures take 2193 of the 4096 texels, so 1903 are free, more than the 1600 asked for.
    // The refusal is about shape, not area.
    EXPECT_FALSE(places.take(40, 40)) << "no room that large is left";
    const PixelRect first = taken[1];
    places.give(first);
    // The list must match what is really taken, or the tiling check would count this rectangle
    // twice.
    taken.erase(taken.begin() + 1);
    expectTiled(places, taken, kSide);
    const std::optional<PixelRect> again = places.take(30, 20);
    ASSERT_TRUE(again) << "a place given back is taken again";
    EXPECT_EQ(*again, first);
    taken.push_back(*again);
    for (const PixelRect& p : taken) {
        places.give(p);
    }
    // Succeeds only if the pieces given back join up into one rectangle again.
    EXPECT_TRUE(places.take(kSide, kSide)) << "all given back: the whole page is free";
}

/// A picture whose every texel differs and whose edges differ from its neighbours'.
Bitmap pattern(int w, int h, std::uint8_t blue) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Steps of 16 stay distinct for up to 16 texels a side, which covers both pictures
            // compared here; the 20x20 ones only fill pages. The left column's half alpha shows
            // whether alpha survives the copy.
            b.at(x, y) = {std::uint8_t(x * 16), std::uint8_t(y * 16), blue,
                          std::uint8_t(x == 0 ? 128 : 255)};
        }
    }
    return b;
}

Bitmap drawnOneToOne(RenderDevice& device, Texture& texture, PixelRect source) {
    TextureDraw d;
    // A source of zero size means the whole texture, so the destination then takes the texture's
    // own size.
    d.source = source;
    d.dest = {0, 0, float(source.w ? source.w : texture.width()),
              float(source.h ? source.h : texture.height())};
    // Without blending the texels arrive unchanged, alpha included, and can be compared exactly.
    d.blend = BlendMode::None;
    Bitmap out;
    EXPECT_TRUE(device.setTarget(nullptr) && device.clear({0, 0, 0, 0}) &&
                device.draw(texture, d) &&
                device.readPixels({0, 0, int(d.dest.w), int(d.dest.h)}, out))
        << device.lastError();
    return out;
}

TEST(PictureAtlasTest, PicturesShareAPageAndDrawAsTheirOwnTextures) {
    auto made = createSoftwareDevice(32, 32);
    ASSERT_TRUE(made) << made.error();
    RenderDevice& device = **made;
    // A page of 64 with borders of 2: a height of 60 needs 64 and fits, while 61 needs 65. A
    // picture of 40 by 30 has 1200 texels, over a quarter of the page, 1024.
    PictureAtlas atlas(64, 2);
    EXPECT_TRUE(atlas.packs(12, 60));
    EXPECT_FALSE(atlas.packs(12, 61)) << "borders beyond the page";
    EXPECT_FALSE(atlas.packs(40, 30)) << "over a quarter of the page";

    const Bitmap a = pattern(12, 8, 10), b = pattern(6, 10, 200);
    std::shared_ptr<Texture> ta = atlas.place(device, a);
    std::shared_ptr<Texture> tb = atlas.place(device, b);
    ASSERT_TRUE(ta && tb) << device.lastError();
    EXPECT_EQ(&ta->page(), &tb->page());
    EXPECT_NE(&ta->page(), ta.get());
    EXPECT_EQ(ta->width(), 12);
    EXPECT_EQ(tb->height(), 10);
    EXPECT_EQ(atlas.pageCount(), 1u);
    EXPECT_EQ(atlas.bytes(), std::size_t(64) * 64 * 4);

    EXPECT_EQ(drawnOneToOne(device, *ta, {}).pixels, a.pixels);
    EXPECT_EQ(drawnOneToOne(device, *tb, {}).pixels, b.pixels);
    // The source is counted from the picture's own corner, not the page's.
    const Bitmap part = drawnOneToOne(device, *tb, {2, 3, 4, 5});
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(part.at(x, y), b.at(x + 2, y + 3)) << x << "," << y;
        }
    }
    // The border repeats the edge texels: the page around the picture is the picture clamped.
    const PixelRect onPage = ta->onPage({});
    // Two texels more on each side make the 12x8 picture 16x12, so this reads the picture with its
    // border.
    const Bitmap around = drawnOneToOne(device, ta->page(), {onPage.x - 2, onPage.y - 2, 16, 12});
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(around.at(x, y), a.at(std::clamp(x - 2, 0, 11), std::clamp(y - 2, 0, 7)))
                << x << "," << y;
        }
    }

    // A second page only when the first has no room; a page goes with its last picture.
    std::vector<std::shared_ptr<Texture>> more;
    // With borders each is 24 wide, so a page holds four at most and six need a second one.
    for (int i = 0; i < 6; ++i) {
        more.push_back(atlas.place(device, pattern(20, 20, 90)));
        ASSERT_TRUE(more.back());
    }
    EXPECT_EQ(atlas.pageCount(), 2u);
    more.clear();
    EXPECT_EQ(atlas.pageCount(), 1u) << "the second page held only those";
    // These two alone keep the first page alive now, so it goes when the second of them is
    // released.
    ta.reset();
    tb.reset();
    EXPECT_EQ(atlas.pageCount(), 0u);
    EXPECT_EQ(atlas.bytes(), 0u);
}

}  // namespace
}  // namespace platform::render_test
