/*
 * Loads a small set of PNG fixtures through loadPng and compares size and pixels with tables
 * written out by hand, then checks that a path with no file yields an empty result.
 */
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/bitmap.h"

namespace platform {
namespace {

// Each kind of PNG a picture may be saved as comes out as straight RGBA, opaque where the file
// has no alpha.
TEST(LoadPng, EveryPixelFormatComesOutAsStraightRgba) {
    const std::filesystem::path dir =
        std::filesystem::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/pictures";
    constexpr Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    constexpr Rgba8 clearRed{255, 0, 0, 0}, halfBlue{0, 0, 255, 128};
    struct Case {
        const char* file;
        std::vector<Rgba8> pixels;  // 3x2, rows top to bottom
    };
    // Pixel equality is exact, so each row also fixes the alpha. In palette.png every entry has an
    // alpha of its own, while in palette_key.png only red turns clear and blue stays at 255.
    const Case cases[] = {
        {"rgb.png", {red, green, blue, {255, 255, 255, 255}, {128, 128, 128, 255}, {0, 0, 0, 255}}},
        {"rgba.png",
         {red,
          {0, 255, 0, 128},
          {0, 0, 255, 0},
          {255, 255, 255, 255},
          {128, 128, 128, 64},
          {0, 0, 0, 255}}},
        {"grey.png",
         {{0, 0, 0, 255},
          {128, 128, 128, 255},
          {255, 255, 255, 255},
          {64, 64, 64, 255},
          {192, 192, 192, 255},
          {32, 32, 32, 255}}},
        {"palette.png", {clearRed, green, halfBlue, green, halfBlue, clearRed}},
        {"palette_key.png", {clearRed, green, blue, green, blue, clearRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = loadPng(dir / c.file);
        // Stops here on a failed load, since the lines below dereference the image.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->pixels, c.pixels);
    }
    EXPECT_FALSE(loadPng(dir / "missing.png"));
}

}  // namespace
}  // namespace platform
