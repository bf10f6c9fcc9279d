// The software device draws its screen at the size asked, made when first drawn to, and refuses
// sizes it could not draw with the limits in its answer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "platform/render/render_device.h"

namespace platform {
namespace {

constexpr Rgba8 kRed{200, 10, 10, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

// The highest resident memory of the process so far, which Linux gives in KiB. It never falls, so
// the difference of two readings shows only growth beyond the earlier peak.
long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(SoftwareDevice, AScreenNeverDrawnToTakesNoMemory) {
    const long before = peakKib();
    // Creation has to succeed at this size, and outputSize has to answer, without the screen's
    // pixels being allocated.
    auto made = createSoftwareDevice(20000, 20000);  // 1.6 GB of pixels, were it made
    ASSERT_TRUE(made) << made.error();
    RenderDevice& device = **made;
    EXPECT_EQ(device.outputSize(), (PixelRect{0, 0, 20000, 20000}));
    // What a headless run does without screenshots: textures made, drawn into and read.
    auto texture = device.createTexture(64, 64, TextureUse::Target, false);
    ASSERT_TRUE(texture) << device.lastError();
    ASSERT_TRUE(device.setTarget(texture.get()) && device.clear(kGreen)) << device.lastError();
    Bitmap pixels;
    ASSERT_TRUE(device.readPixels({0, 0, 64, 64}, pixels)) << device.lastError();
    EXPECT_EQ(pixels.at(63, 63), kGreen);
    // The allowance is 64 MiB. The 64x64 texture needs 16 KiB of pixels, while a screen that was
    // allocated and cleared would add over 1.5 million KiB.
    EXPECT_LT(peakKib() - before, 64 * 1024) << "KiB more at the peak";
}

TEST(SoftwareDevice, TheScreenIsDrawnAtItsSizeAndKeptAcrossOtherTargets) {
    auto made = createSoftwareDevice(300, 200);
    ASSERT_TRUE(made) << made.error();
    RenderDevice& device = **made;
    // No target chosen yet: the screen.
    ASSERT_TRUE(device.clear(kRed)) << device.lastError();
    // Covers x 10 to 39 and y 20 to 59; the checks below read both inner corners and (40, 60), the
    // first pixel outside.
    ASSERT_TRUE(device.fillRect({10, 20, 30, 40}, kBlue, BlendMode::None)) << device.lastError();
    auto texture = device.createTexture(8, 8, TextureUse::Target, false);
    ASSERT_TRUE(texture);
    // Clearing the texture green must leave the screen alone; setting a null target goes back to
    // the screen, where the red and blue must still be.
    ASSERT_TRUE(device.setTarget(texture.get()) && device.clear(kGreen) &&
                device.setTarget(nullptr))
        << device.lastError();
    TextureDraw square;
    // Lands on x and y 100 to 107, so (104, 104) is inside it.
    square.dest = {100, 100, 8, 8};
    ASSERT_TRUE(device.setViewport({}) && device.draw(*texture, square)) << device.lastError();

    Bitmap screen;
    ASSERT_TRUE(device.readPixels(device.outputSize(), screen)) << device.lastError();
    ASSERT_EQ(screen.width, 300);
    ASSERT_EQ(screen.height, 200);
    EXPECT_EQ(screen.at(0, 0), kRed);
    EXPECT_EQ(screen.at(299, 199), kRed);
    EXPECT_EQ(screen.at(10, 20), kBlue);
    EXPECT_EQ(screen.at(39, 59), kBlue);
    EXPECT_EQ(screen.at(40, 60), kRed);
    EXPECT_EQ(screen.at(104, 104), kGreen);
}

// The cases sit on either side of both limits. 23170 squared is 536848900 pixels and fits, 23171
// squared is 536895241 and does not; 32768x16384 is 536870912, a single pixel too many, though
// each side is allowed.
TEST(SoftwareDevice, SizesItCannotDrawAreRefusedWithTheLimits) {
    const struct {
        int w, h;
        bool fits;
    } cases[] = {
        {1, 1, true},          {32768, 1, true},      {32768, 16383, true}, {23170, 23170, true},
        {0, 100, false},       {100, -1, false},      {32769, 1, false},    {1, 32769, false},
        {23171, 23171, false}, {32768, 16384, false},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(size);
        // The check and the creation are tested together so that they cannot come to disagree.
        EXPECT_EQ(softwareScreenFits(c.w, c.h), c.fits);
        auto made = createSoftwareDevice(c.w, c.h);
        ASSERT_EQ(bool(made), c.fits);
        if (!made) {
            EXPECT_EQ(made.error(), "a software screen of " + size +
                                        " cannot be drawn (each side 1 to 32768, at most "
                                        "536870911 pixels)");
        }
    }
}

}  // namespace
}  // namespace platform
