/*
 * Tests the texture cache over real PNG files: what it holds and counts, what it releases and
 * when, and how prefetched pictures become textures. Each test writes its pictures into a folder
 * of its own and builds a cache over it on the software device. A prefetch needs repeated
 * uploadPrefetched calls to arrive, so tests poll with short sleeps and a bounded number of tries.
 * Ages are counted in frames, which move on only with beginFrame. The last tests cover the PNG
 * header reader, the background loader and the list of pictures a world uses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/render/animator.h"
#include "platform/render/picture_loader.h"
#include "platform/render/pictures_in_use.h"
#include "platform/render/render_device.h"
#include "platform/render/render_fixture.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_cache.h"
#include "platform/ui/graphic.h"

namespace platform::render_test {
namespace {

namespace fs = std::filesystem;

/// A resource folder of PNG pictures of its own, and a cache over it drawing in software.
class TextureCacheTest : public RenderFixture {
protected:
    // Empties the folder first, so that pictures left by an aborted run are not found. EXPECT is
    // used because gtest's ASSERT macros return from the function, which a constructor does not
    // allow.
    TextureCacheTest() {
        fs::remove_all(root);
        fs::create_directories(root);
        auto made = createSoftwareDevice(64, 64);
        EXPECT_TRUE(made) << made.error();
        if (made) {
            device = std::move(*made);
        }
    }
    ~TextureCacheTest() override {
        // Taking an error code keeps a failed clean-up from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    /// A w x h picture whose left half is opaque and right half clear.
    void addPicture(const std::string& path, int w, int h) {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For a width of 10, columns 0 to 4 get alpha 255 and columns 5 to 9 get 0.
                b.at(x, y) = {200, 100, 50, std::uint8_t(x < w / 2 ? 255 : 0)};
            }
        }
        // The path may name subfolders, as "Bg/wide" does, and savePng is given a folder that
        // exists.
        fs::create_directories((root / path).parent_path());
        ASSERT_TRUE(savePng(b, root / (path + ".png")));
    }

    // What a picture takes at four bytes a pixel: 40x20 is 3200. The width is widened first, so
    // the product is not computed in int.
    static constexpr std::size_t bytes(int w, int h) { return std::size_t(w) * h * 4; }

    // Counts log lines, not occurrences: a line holding the fragment twice counts once.
    std::size_t linesWith(std::string_view fragment) const {
        std::size_t n = 0;
        for (const std::string& line : sink->lines()) {
            n += line.find(fragment) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // The test's name and the process id keep tests running in parallel out of each other's
    // folders.
    fs::path root = fs::path(::testing::TempDir()) /
                    ("zhuxi_texture_cache_" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "_" + std::to_string(::getpid()));
    std::unique_ptr<RenderDevice> device;
};

TEST_F(TextureCacheTest, APictureIsHeldOnceAsItsTextureAndMasksHoldOnlyAlpha) {
    addPicture("Bg/wide", 40, 20);
    addPicture("UI/button", 10, 10);
    // A cache of the test's own over its folder; the fixture's `textures` looks in a folder
    // without pictures.
    TextureCache cache(root, log, device.get());
    Texture* t = cache.texture({"Bg/wide"});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 40);
    EXPECT_EQ(cache.texture({"Bg/wide"}), t) << "made once";
    EXPECT_EQ(cache.heldBytes(), bytes(40, 20)) << "no pixels kept beside the texture";

    // Asked for before the button has a texture, so the total grows by the mask alone: 3200 + 100
    // = 3300. The two points read lie in the opaque left half and the clear right half.
    const AlphaMask* mask = cache.alphaMask({"UI/button"});
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width, 10);
    EXPECT_EQ(mask->at(2, 5), 255);
    EXPECT_EQ(mask->at(7, 5), 0);
    EXPECT_EQ(cache.heldBytes(), bytes(40, 20) + 10 * 10) << "a byte a pixel for the mask";

    ASSERT_NE(cache.texture({"UI/button"}), nullptr);
    EXPECT_THAT(
        cache.textures(),
        ::testing::ElementsAre(std::pair<std::string, std::size_t>{"Bg/wide", bytes(40, 20)},
                               std::pair<std::string, std::size_t>{"UI/button", bytes(10, 10)}))
        << "largest first";
}

TEST_F(TextureCacheTest, PicturesNoOneUsesAreReleasedAndReadAgainWhenNeeded) {
    addPicture("A", 8, 8);
    addPicture("B", 16, 8);
    TextureCache cache(root, log, device.get());
    // Put from memory with no file behind it, which is why keepOnly cannot treat it like the
    // pictures read from disk.
    cache.put("Generated", Bitmap(4, 4, {1, 2, 3, 255}));
    ASSERT_NE(cache.texture({"A"}), nullptr);
    ASSERT_NE(cache.texture({"B"}), nullptr);
    ASSERT_NE(cache.texture({"Generated"}), nullptr);
    EXPECT_EQ(cache.texture({"Missing"}), nullptr);

    cache.keepOnly({"B"});
    // B stays; A goes; a put picture cannot be read again, so it stays too.
    EXPECT_TRUE(cache.ready({"B"}));
    EXPECT_FALSE(cache.ready({"A"}));
    // 512 for B's texture and 64 for the put picture's, which also counts 16 at a byte a pixel and
    // 64 at four bytes a pixel: 656 in all.
    EXPECT_EQ(cache.heldBytes(), bytes(16, 8) + bytes(4, 4) + 4 * 4 + 4 * 4 * 4);
    ASSERT_NE(cache.texture({"A"}), nullptr) << "read again";
    EXPECT_NE(cache.texture({"Generated"}), nullptr);

    // An unreadable file is logged once, however often the pictures are released.
    EXPECT_EQ(cache.texture({"Missing"}), nullptr);
    cache.keepOnly({});
    EXPECT_EQ(cache.texture({"Missing"}), nullptr);
    EXPECT_EQ(cache.alphaMask({"Missing"}), nullptr);
    // The missing picture was asked for three times as a texture and once as a mask, with releases
    // in between, yet leaves one line.
    EXPECT_EQ(linesWith("cannot read"), 1u);
}

TEST_F(TextureCacheTest, OverTheBudgetThePicturesDrawnLongestAgoGiveWay) {
    for (const char* p : {"P1", "P2", "P3"}) {
        addPicture(p, 16, 16);
    }
    TextureCache cache(root, log, device.get());
    // Room for two of the three pictures, 2048 bytes; the third brings the total to 3072, so one
    // has to go.
    cache.setBudget(2 * bytes(16, 16));
    for (const char* p : {"P1", "P2", "P3"}) {
        // A new frame for each picture gives them different ages. Drawn in one frame, none could
        // be released.
        cache.beginFrame();
        ASSERT_NE(cache.texture({p}), nullptr);
    }
    EXPECT_FALSE(cache.ready({"P1"})) << "drawn longest ago";
    EXPECT_TRUE(cache.ready({"P2"}));
    EXPECT_TRUE(cache.ready({"P3"}));
    EXPECT_EQ(cache.heldBytes(), 2 * bytes(16, 16));

    // What the current frame draws is never released, even over the budget.
    cache.setBudget(0);
    // P2 and P1 are both drawn in this frame and so both stay on a budget of nothing; P3 was last
    // drawn a frame earlier and goes.
    cache.beginFrame();
    ASSERT_NE(cache.texture({"P2"}), nullptr);
    ASSERT_NE(cache.texture({"P1"}), nullptr);
    EXPECT_TRUE(cache.ready({"P1"}));
    EXPECT_TRUE(cache.ready({"P2"}));
    EXPECT_FALSE(cache.ready({"P3"}));
}

TEST_F(TextureCacheTest, PicturesNotShownGiveWayBeyondTheirRoomDrawnLongestAgoFirst) {
    for (const char* p : {"U1", "U2", "U3"}) {
        addPicture(p, 16, 16);
    }
    TextureCache cache(root, log, device.get());
    for (const char* p : {"U1", "U2", "U3"}) {
        cache.beginFrame();
        ASSERT_NE(cache.texture({p}), nullptr);
    }
    // Takes the sprites that may go, the number of recent frames that protect a picture, and the
    // bytes the rest may keep. The answer names what was released. U3 and U2 fill the 2048 bytes,
    // so U1, the oldest, goes although no frames are protected.
    EXPECT_THAT(cache.releaseUndrawn({{"U3"}, {"U2"}, {"U1"}}, 0, 2 * bytes(16, 16)),
                ::testing::ElementsAre("U1"));
    EXPECT_FALSE(cache.ready({"U1"}));
    EXPECT_TRUE(cache.ready({"U2"}));
    EXPECT_TRUE(cache.ready({"U3"}));

    // Now U3 was drawn one frame ago and U2 two. Five protected frames cover both even with no
    // room at all; one protected frame no longer covers U2.
    cache.beginFrame();
    EXPECT_THAT(cache.releaseUndrawn({{"U2"}, {"U3"}}, 5, 0), ::testing::IsEmpty())
        << "drawn within the last five frames";
    EXPECT_THAT(cache.releaseUndrawn({{"U2"}}, 1, 0), ::testing::ElementsAre("U2"))
        << "only the sprites asked about";
    EXPECT_TRUE(cache.ready({"U3"}));

    Texture* back = cache.texture({"U1"});
    ASSERT_NE(back, nullptr) << "read again when drawn";
    EXPECT_EQ(back->width(), 16);
}

TEST_F(TextureCacheTest, APrefetchWithinARoomTakesWhatFitsBesideWhatIsHeld) {
    addPicture("A", 16, 16);
    addPicture("B", 16, 16);
    addPicture("C", 8, 8);
    TextureCache cache(root, log, device.get());
    // Moves the frame count on before anything is uploaded. If uploads did not count as drawing, A
    // and C would look three frames old at the end and the two-frame limit would let them go.
    for (int frame = 0; frame < 3; ++frame) {
        cache.beginFrame();
    }
    // 1024 + 256 = 1280 bytes. A takes 1024, B would need 1024 more and is passed over, and C
    // fills the room exactly, which still counts as fitting.
    const std::size_t room = bytes(16, 16) + bytes(8, 8);
    const auto uploadAll = [&] {
        for (int i = 0; i < 500 && cache.prefetching(); ++i) {
            cache.uploadPrefetched(std::chrono::microseconds(100000));
            ::usleep(2000);
        }
    };
    // The second argument limits the pixels of a single picture, here not at all; the third is the
    // room in bytes for the pictures together.
    cache.prefetch({{"A"}, {"B"}, {"C"}}, std::numeric_limits<std::size_t>::max(), room);
    uploadAll();
    EXPECT_TRUE(cache.ready({"A"}));
    EXPECT_FALSE(cache.ready({"B"})) << "no room left";
    EXPECT_TRUE(cache.ready({"C"})) << "a smaller one still fits";

    // Naming B first gains it nothing: A and C are already held and fill the room between them.
    cache.prefetch({{"B"}, {"A"}, {"C"}}, std::numeric_limits<std::size_t>::max(), room);
    uploadAll();
    EXPECT_FALSE(cache.ready({"B"})) << "the held ones take the room";
    EXPECT_THAT(cache.releaseUndrawn({{"A"}, {"C"}}, 2, 0), ::testing::IsEmpty())
        << "a prefetched picture counts as drawn when it was uploaded";
}

TEST_F(TextureCacheTest, ViewsTheStoryMovedOnFromGiveWayToTheNextOnesPrefetched) {
    // Slides shown in turn, with room for two besides the one on screen.
    for (const char* p : {"S0", "S1", "S2", "S3", "S4"}) {
        addPicture(p, 16, 16);
    }
    TextureCache cache(root, log, device.get());
    // Two slides of 1024 bytes. The slide on screen is left out of each list below, so it does not
    // count against this room.
    const std::size_t room = 2 * bytes(16, 16);
    const std::uint64_t shownBefore = 2;
    const auto uploadAll = [&] {
        for (int i = 0; i < 500 && cache.prefetching(); ++i) {
            cache.uploadPrefetched(std::chrono::microseconds(100000));
            ::usleep(2000);
        }
    };
    // Draws the slide in each of the given frames, which makes it the one shown and lets the
    // earlier ones age.
    const auto show = [&](const char* slide, int frames) {
        for (int f = 0; f < frames; ++f) {
            cache.beginFrame();
            ASSERT_NE(cache.texture({slide}), nullptr);
        }
    };
    show("S0", 1);
    // The answer names the pictures that gave way, empty here because of the four only S0 was ever
    // shown and it is not in the list.
    EXPECT_THAT(cache.prefetch({{"S1"}, {"S2"}, {"S3"}, {"S4"}}, 1u << 20, room, shownBefore),
                ::testing::IsEmpty());
    uploadAll();
    EXPECT_TRUE(cache.ready({"S1"}) && cache.ready({"S2"}));
    EXPECT_FALSE(cache.ready({"S3"})) << "no room, and nothing shown before to give way";

    // S0 was drawn in frame 1 and this ends at frame 3, an age of two, which shownBefore still
    // protects.
    show("S1", 2);
    EXPECT_THAT(cache.prefetch({{"S0"}, {"S2"}, {"S3"}, {"S4"}}, 1u << 20, room, shownBefore),
                ::testing::IsEmpty())
        << "S0 was drawn within the last two frames";
    // One frame more makes S0 three frames old. It gives way, and its 1024 bytes go to S3 beside
    // S2; S4 finds no room.
    show("S1", 1);
    EXPECT_THAT(cache.prefetch({{"S0"}, {"S2"}, {"S3"}, {"S4"}}, 1u << 20, room, shownBefore),
                ::testing::ElementsAre("S0"));
    uploadAll();
    EXPECT_FALSE(cache.ready({"S0"})) << "gave way, and not prefetched again";
    EXPECT_TRUE(cache.ready({"S2"})) << "prefetched but never shown: not a view moved on from";
    EXPECT_TRUE(cache.ready({"S3"}));
    EXPECT_FALSE(cache.ready({"S4"}));

    // S1 was last drawn in frame 4 and this ends at frame 8, so it gives way and S4 takes its
    // place beside S3.
    show("S2", 4);
    EXPECT_THAT(cache.prefetch({{"S1"}, {"S3"}, {"S4"}}, 1u << 20, room, shownBefore),
                ::testing::ElementsAre("S1"));
    // S4, asked for by the call before, must still arrive after this second prefetch.
    EXPECT_THAT(cache.prefetch({{"S0"}, {"S3"}}, 1u << 20, room), ::testing::IsEmpty())
        << "without shownBefore nothing gives way";
    uploadAll();
    EXPECT_TRUE(cache.ready({"S4"}));
    EXPECT_TRUE(cache.ready({"S3"}));
}

TEST_F(TextureCacheTest, PrefetchedPicturesBecomeTexturesWithoutBeingDrawn) {
    addPicture("Bg/one", 32, 16);
    addPicture("Bg/two", 16, 16);
    TextureCache cache(root, log, device.get());
    EXPECT_FALSE(cache.prefetching());
    cache.prefetch({{"Bg/one"}, {"Bg/two"}, {"Bg/none"}});
    EXPECT_TRUE(cache.prefetching());
    // An unreadable picture turns ready too, once its failure is known; a wait on `ready` would
    // otherwise run through all its tries.
    for (int i = 0; i < 500 && !(cache.ready({"Bg/one"}) && cache.ready({"Bg/two"}) &&
                                 cache.ready({"Bg/none"}));
         ++i) {
        cache.uploadPrefetched(std::chrono::microseconds(100000));
        ::usleep(2000);
    }
    EXPECT_FALSE(cache.prefetching()) << "all uploaded";
    EXPECT_TRUE(cache.ready({"Bg/one"}));
    EXPECT_TRUE(cache.ready({"Bg/two"}));
    EXPECT_TRUE(cache.ready({"Bg/none"})) << "known to be unreadable";
    EXPECT_EQ(cache.heldBytes(), bytes(32, 16) + bytes(16, 16));
    EXPECT_EQ(linesWith("Bg/none"), 1u);

    // A prefetch that is needed before it is uploaded is taken at once.
    addPicture("Bg/three", 8, 8);
    // No uploadPrefetched call comes between this and the next line, so `texture` itself has to
    // bring the picture in.
    cache.prefetch({{"Bg/three"}});
    Texture* t = cache.texture({"Bg/three"});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 8);
}

/// The texels of `texture` as drawn 1:1 without blending at the device's top left.
Bitmap texelsOf(RenderDevice& device, Texture& texture) {
    // Draws on the 64x64 screen, so the texture must be no larger than that. Blending is off so
    // that alpha is copied too and the result can be compared exactly with the source picture.
    const PixelRect area{0, 0, texture.width(), texture.height()};
    TextureDraw draw;
    draw.source = area;
    draw.dest = {0, 0, float(area.w), float(area.h)};
    draw.blend = BlendMode::None;
    Bitmap out;
    EXPECT_TRUE(device.setTarget(nullptr) && device.clear({0, 0, 0, 0}) &&
                device.draw(texture, draw) && device.readPixels(area, out))
        << device.lastError();
    return out;
}

TEST_F(TextureCacheTest, LargePrefetchesGoUpInBandsAndEndAsTheWholePicture) {
    Bitmap picture(40, 30);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Red grows with x up to 234 and green with y up to 232, so no two pixels are alike
            // and a band put in the wrong place shows. Alpha is full throughout, for the check of
            // `opaque` below.
            picture.at(x, y) = {std::uint8_t(x * 6), std::uint8_t(y * 8), std::uint8_t(x ^ y), 255};
        }
    }
    ASSERT_TRUE(savePng(picture, root / "big.png"));
    addPicture("other", 8, 8);
    // Polls until the cache holds something, which is when the first band has gone up. A time
    // budget of zero still uploads one band a call, so the picture is left part way.
    const auto prefetched = [&](TextureCache& cache, const std::vector<Sprite>& sprites) {
        cache.prefetch(sprites);
        for (int i = 0; i < 500 && cache.heldBytes() == 0; ++i) {
            cache.uploadPrefetched(std::chrono::microseconds(0));
            ::usleep(2000);
        }
    };
    const Sprite big{"big"};

    TextureCache cache(root, log, device.get());
    cache.setUploadBand(40 * 7);  // seven rows a band: five bands, the last of two rows
    prefetched(cache, {big});
    // Starts at one for the band that `prefetched` already sent; the loop makes the other four
    // calls. Until the last one, the total is 4800 bytes for the texture and 4800 for the pixels.
    int calls = 1;
    for (; !cache.ready(big) && calls < 10; ++calls) {
        EXPECT_EQ(cache.heldBytes(), 2 * bytes(40, 30))
            << "the texture and the pixels on their way";
        cache.uploadPrefetched(std::chrono::microseconds(0));
    }
    EXPECT_EQ(calls, 5) << "one band a call on no budget";
    EXPECT_EQ(cache.heldBytes(), bytes(40, 30)) << "the pixels are let go after the last band";
    Texture* banded = cache.texture(big);
    ASSERT_NE(banded, nullptr);
    EXPECT_TRUE(banded->opaque());
    EXPECT_EQ(texelsOf(*device, *banded).pixels, picture.pixels);

    // Wanted while on its way: the rest goes up at once, the same picture.
    TextureCache early(root, log, device.get());
    early.setUploadBand(40 * 7);
    prefetched(early, {big});
    EXPECT_FALSE(early.ready(big));
    // Asking for the texture must not hand out one that is filled only in part, so the remaining
    // bands are sent within this call.
    Texture* rushed = early.texture(big);
    ASSERT_NE(rushed, nullptr);
    EXPECT_TRUE(early.ready(big));
    EXPECT_EQ(texelsOf(*device, *rushed).pixels, picture.pixels);

    // Let go of while on its way: nothing of it stays, and the next prefetch goes on.
    TextureCache dropped(root, log, device.get());
    dropped.setUploadBand(40 * 7);
    prefetched(dropped, {big, {"other"}});
    // Leaves the large picture out while it is only partly uploaded: both its texture and its
    // waiting pixels must go, so that 256 bytes for the small one are all that remain.
    dropped.keepOnly({"other"});
    for (int i = 0; i < 500 && !dropped.ready({"other"}); ++i) {
        dropped.uploadPrefetched(std::chrono::microseconds(0));
        ::usleep(2000);
    }
    EXPECT_TRUE(dropped.ready({"other"}));
    EXPECT_FALSE(dropped.ready(big));
    EXPECT_EQ(dropped.heldBytes(), bytes(8, 8));
}

/// The software device, counting the textures made on it.
class CountingDevice : public RenderDevice {
public:
    explicit CountingDevice(RenderDevice& inner) : inner_(inner) {}
    int made = 0;

    PixelRect outputSize() const override { return inner_.outputSize(); }
    bool software() const override { return true; }
    std::shared_ptr<Texture> createTexture(int w, int h, TextureUse use, bool linear) override {
        ++made;
        return inner_.createTexture(w, h, use, linear);
    }
    bool updateTexture(Texture& t, PixelRect area, const Rgba8* pixels, int perRow) override {
        return inner_.updateTexture(t, area, pixels, perRow);
    }
    bool setTarget(Texture* target) override { return inner_.setTarget(target); }
    bool setViewport(PixelRect area) override { return inner_.setViewport(area); }
    bool clear(Rgba8 color) override { return inner_.clear(color); }
    bool draw(Texture& t, const TextureDraw& d) override { return inner_.draw(t, d); }
    bool fillRect(FloatRect area, Rgba8 color, BlendMode blend) override {
        return inner_.fillRect(area, color, blend);
    }
    bool readPixels(PixelRect area, Bitmap& out) override { return inner_.readPixels(area, out); }
    void present() override {}

protected:
    bool applyClip(const PixelRect*) override { return true; }

private:
    RenderDevice& inner_;
};

TEST_F(TextureCacheTest, AReleasedTextureIsMadeIntoAPrefetchOfItsSize) {
    addPicture("old", 16, 8);
    addPicture("other", 8, 8);
    // Same size as "old" but opaque all over, so leftover texels or a stale opaque flag would show
    // after the reuse.
    Bitmap same(16, 8, {10, 20, 30, 255});
    ASSERT_TRUE(savePng(same, root / "same.png"));
    CountingDevice counting(*device);
    TextureCache cache(root, log, &counting);
    ASSERT_NE(cache.texture({"old"}), nullptr);
    ASSERT_NE(cache.texture({"other"}), nullptr);
    EXPECT_EQ(counting.made, 2);

    // Must come before keepOnly: it is the pending prefetch of 16x8 that makes the cache hold on
    // to old's texture of that size. Nothing waits for an 8x8 one, so other's is freed.
    cache.prefetch({{"same"}});
    cache.keepOnly({"same"});
    EXPECT_EQ(cache.heldBytes(), bytes(16, 8)) << "old is kept for same; other is let go";
    for (int i = 0; i < 500 && !cache.ready({"same"}); ++i) {
        cache.uploadPrefetched(std::chrono::microseconds(100000));
        ::usleep(2000);
    }
    ASSERT_TRUE(cache.ready({"same"}));
    EXPECT_EQ(counting.made, 2) << "same went up into old's texture";
    EXPECT_EQ(cache.heldBytes(), bytes(16, 8));
    Texture* reused = cache.texture({"same"});
    ASSERT_NE(reused, nullptr);
    EXPECT_TRUE(reused->opaque()) << "old was half clear";
    EXPECT_EQ(texelsOf(*device, *reused).pixels, same.pixels);

    // With no prefetch of its size on the way, a released texture goes at once.
    addPicture("small", 4, 4);
    // The pending picture is 4x4 and the released texture 16x8, so it cannot be reused, and as
    // nothing of "small" is uploaded yet the total is zero.
    cache.prefetch({{"small"}});
    cache.keepOnly({"small"});
    EXPECT_EQ(cache.heldBytes(), 0u);
}

TEST_F(TextureCacheTest, ASizeLimitedPrefetchLeavesLargerPicturesUntilDrawn) {
    addPicture("Bg/small", 16, 16);
    addPicture("Bg/wide", 64, 16);
    TextureCache cache(root, log, device.get());
    // The limit is in pixels, 256 here. The small picture has exactly 256 and is taken; the wide
    // one has 1024 and is left.
    cache.prefetch({{"Bg/wide"}, {"Bg/small"}, {"Bg/none"}}, 16 * 16);
    for (int i = 0; i < 500 && !(cache.ready({"Bg/small"}) && cache.ready({"Bg/none"})); ++i) {
        cache.uploadPrefetched(std::chrono::microseconds(100000));
        ::usleep(2000);
    }
    EXPECT_TRUE(cache.ready({"Bg/small"}));
    EXPECT_TRUE(cache.ready({"Bg/none"})) << "a file without a header is reported as usual";
    ::usleep(20000);
    // One more sleep and upload, so that the wide picture would have had time to turn up had it
    // been requested.
    cache.uploadPrefetched(std::chrono::microseconds(100000));
    EXPECT_FALSE(cache.ready({"Bg/wide"}));
    EXPECT_EQ(cache.heldBytes(), bytes(16, 16));
    Texture* wide = cache.texture({"Bg/wide"});
    ASSERT_NE(wide, nullptr) << "read when drawn";
    EXPECT_EQ(wide->width(), 64);
}

TEST_F(TextureCacheTest, PngSizesComeFromTheHeader) {
    // A width over 255 needs more than one byte of the header's field, so reading the bytes in the
    // wrong order would show.
    addPicture("Bg/wide", 300, 7);
    // Long enough to hold a header, so it is refused for its content, while the four bytes of the
    // next file are refused for their length. Each stream closes at the end of its statement, so
    // the files are complete before they are read.
    std::ofstream(root / "text.png") << "not a picture at all, but long enough";
    std::ofstream(root / "short.png") << "\x89PNG";
    EXPECT_EQ(pngSize(root / "Bg/wide.png"), (std::pair{300, 7}));
    EXPECT_EQ(pngSize(root / "text.png"), std::nullopt);
    EXPECT_EQ(pngSize(root / "short.png"), std::nullopt);
    EXPECT_EQ(pngSize(root / "missing.png"), std::nullopt);
}

TEST_F(TextureCacheTest, TheLoaderDecodesLargePicturesOneAtATime) {
    // Each over the loader's limit of what may wait: the next waits until one is taken.
    const int side = 1600;
    // Each picture takes 10240000 bytes. Should the loader's limit be raised above that, this
    // stops the build instead of letting the test run on pictures too small for it.
    static_assert(std::size_t(side) * side * 4 > PictureLoader::kMostDecodedAhead);
    for (const char* name : {"a", "b", "c"}) {
        addPicture(std::string("Big/") + name, side, side);
    }
    PictureLoader loader;
    for (const char* name : {"a", "b", "c"}) {
        loader.request(name, root / "Big" / (std::string(name) + ".png"));
    }
    for (const char* name : {"a", "b", "c"}) {
        std::vector<std::string> ready;
        for (int i = 0; i < 2000 && ready.empty(); ++i) {
            ::usleep(1000);
            // `ready` lists names without taking them, so the same one is expected again from the
            // second call after the pause.
            ready = loader.ready();
        }
        ::usleep(100000);  // time enough to decode another, were it allowed to
        ready = loader.ready();
        // Exactly one name, and in the order requested: a second name would mean the loader had
        // decoded ahead.
        ASSERT_EQ(ready, std::vector<std::string>{name});
        EXPECT_FALSE(loader.idle()) << "decoded, not taken";
        // Taken to be held (going up in bands), it holds the next back as well.
        const auto picture = loader.takeToHold(name);
        ASSERT_TRUE(picture && *picture);
        EXPECT_EQ((*picture)->width, side);
        ::usleep(100000);
        EXPECT_TRUE(loader.ready().empty()) << "after " << name;
        // Says that the held bytes are gone, which lets the loader decode the next picture for the
        // following turn.
        loader.setTakenBytes(0);
    }
    EXPECT_TRUE(loader.idle()) << "all taken";
}

TEST_F(TextureCacheTest, LiveObjectsNameTheirPicturesShownOnesFirst) {
    SceneObject& bg = world.createObject("Background");
    bg.addComponent<SpriteRenderer>().sprite = {"Bg/street"};
    SceneObject& panel = world.createObject("Panel");
    panel.addComponent<UiImage>().sprite = {"UI/panel"};
    SceneObject& inner = world.createObject("Button", &panel);
    inner.addComponent<UiImage>().sprite = {"Bg/street"};  // also shown: counted as shown
    // Hides the button as well, being a child of the panel. Its picture is also on the visible
    // background, so it must be listed under shown and not under later.
    panel.setActive(false);
    SceneObject& walker = world.createObject("Walker");
    auto controller = std::make_shared<AnimatorController>();
    // Both frames count as shown, although only the first is on the renderer at this point.
    controller->states.push_back({"Down", {{"Player/down1"}, {"Player/down2"}}, 8});
    walker.addComponent<SpriteRenderer>();
    walker.addComponent<Animator>().setController(controller);

    const PicturesInUse pictures = picturesInUse(world);
    std::vector<std::string> shown, later;
    for (const Sprite& s : pictures.shown) {
        shown.push_back(s.path);
    }
    for (const Sprite& s : pictures.later) {
        later.push_back(s.path);
    }
    // The animator shows its first frame on its renderer, which names it too.
    EXPECT_EQ(shown, (std::vector<std::string>{"Bg/street", "Player/down1", "Player/down2"}));
    EXPECT_EQ(later, std::vector<std::string>{"UI/panel"});
}

}  // namespace
}  // namespace platform::render_test
