/*
 * Checks the arithmetic behind text and picture placement, mostly through tables of cases with
 * hand-worked results. Text is decoded to code points, which the line breaker cuts into spans and
 * the rich text parser turns into styled characters; layout makes glyph quads from a request, and
 * these are then drawn in batches or recoloured in place. The remaining tests cover draw order,
 * letterboxing, quad placement, blur levels and screenshot names. A recording device stands in for
 * a real one, so draws can be read back as data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/camera_effects.h"
#include "platform/render/font.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/picture.h"
#include "platform/render/recording_device.h"
#include "platform/render/screenshot.h"
#include "platform/render/text_layout.h"
#include "platform/render/text_painter.h"
#include "platform/render/window.h"
#include "platform/render/world_graphic.h"

namespace platform {
namespace {

using render_test::RecordingDevice;

using ::testing::ElementsAreArray;

// Turns code points back into bytes so that results can be compared with plain string literals.
// The lead byte carries the top bits and each following byte six more: U+7AF9 becomes E7 AB B9. It
// expects valid code points.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes hold 11 bits: U+00E9 becomes C3 A9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // Four bytes are needed past U+FFFF: U+2000B becomes F0 A0 80 8B.
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Every character 10 wide: widths below are in characters x 10.
std::vector<std::string> broken(const std::string& text, float width) {
    const std::u32string chars = decodeUtf8(text);
    // One advance for each code point, not each byte, so an ideograph of three bytes still counts
    // as 10 wide.
    const std::vector<float> advances(chars.size(), 10.0f);
    std::vector<std::string> lines;
    for (const LineSpan& l : breakLines(chars, advances, width)) {
        // A span runs from begin up to but not including end. Characters that no span covers, such
        // as a line feed or the space at a break, drop out of the result.
        lines.push_back(utf8(chars.substr(l.begin, l.end - l.begin)));
    }
    return lines;
}

struct BreakCase {
    const char* name;
    const char* text;
    float width;
    std::vector<std::string> lines;
};

// With width 40 four characters fit. In the comma case the fifth is the comma, which may not start
// a line, so the character before it moves down too and the first line keeps three. When no
// allowed break exists, as with a row of closing marks or a word that is too wide, the line is cut
// at the width. A width of 0 means no limit.
TEST(LineBreaker, BreaksByTheRules) {
    const BreakCase cases[] = {
        {"ideographs break anywhere", "竹溪村的夏天來了", 40, {"竹溪村的", "夏天來了"}},
        {"a comma never starts a line: the character before it comes along",
         "竹溪村的，夏天",
         40,
         {"竹溪村", "的，夏天"}},
        {"a full stop and a closing quote travel together",
         "他說「好了。」走吧",
         50,
         {"他說「好", "了。」走吧"}},
        {"an opening mark never ends a line", "他說「好」", 30, {"他說", "「好」"}},
        {"question and exclamation marks", "真的嗎？是的！", 30, {"真的", "嗎？是", "的！"}},
        {"Latin words stay whole and the space goes", "hello world", 80, {"hello", "world"}},
        {"mixed text breaks around a word", "我愛Python語言", 60, {"我愛", "Python", "語言"}},
        {"a word wider than a line is cut", "abcdefgh", 50, {"abcde", "fgh"}},
        {"a line feed always breaks", "ab\ncd", 100, {"ab", "cd"}},
        {"no width: only line feeds break", "竹溪村的夏天", 0, {"竹溪村的夏天"}},
        {"nothing but closing marks still breaks", "。。。。。", 20, {"。。", "。。", "。"}},
        {"a line may end at full width", "一二三四", 40, {"一二三四"}},
        {"empty text is one empty line", "", 40, {""}},
    };
    for (const BreakCase& c : cases) {
        EXPECT_THAT(broken(c.text, c.width), ElementsAreArray(c.lines)) << c.name;
    }
}

TEST(LineBreaker, LineWidthLeavesOutTrailingSpaces) {
    const std::u32string chars = decodeUtf8("ab cd");
    // Three characters fill 30 of the 35 and a fourth would need 40, so the break falls at the
    // space. Index 2, the space, belongs to neither span, and both widths count two characters,
    // 20.
    const std::vector<LineSpan> lines = breakLines(chars, {10, 10, 10, 10, 10}, 35);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (LineSpan{0, 2, 20}));
    EXPECT_EQ(lines[1], (LineSpan{3, 5, 20}));
}

// One character with its style, as "ch:flags": b bold, i italic, sN size, #rrggbbaa colour
// (each only when it differs from the base style).
std::vector<std::string> styles(const std::string& text, bool rich = true) {
    // The half alpha shows whether a tag's colour is multiplied by the base alpha or replaces it.
    // Characters in the base style get nothing after their colon.
    RunStyle base;
    base.size = 30;
    base.color = {1, 1, 1, 0.5f};
    std::vector<std::string> out;
    for (const StyledChar& c : parseRichText(text, base, rich)) {
        std::string d = utf8(std::u32string(1, c.ch)) + ":";
        if (c.style.bold) {
            d += "b";
        }
        if (c.style.italic) {
            d += "i";
        }
        if (c.style.size != base.size) {
            d += "s" + std::to_string(int(c.style.size));
        }
        if (!(c.style.color == base.color)) {
            char hex[16];
            // Rounds to the nearest level: an alpha of 0.5 is 127.5, which becomes 128 and prints
            // as 80.
            const auto ch = [](float v) { return int(std::lround(v * 255)); };
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", ch(c.style.color.r),
                          ch(c.style.color.g), ch(c.style.color.b), ch(c.style.color.a));
            d += hex;
        }
        out.push_back(d);
    }
    return out;
}

struct RichCase {
    const char* text;
    std::vector<std::string> chars;
};

// Styles nest: when the inner colour closes, the text returns to the outer blue, not to the base.
// For the tag with its own alpha, 80 in hex is 128/255; halved by the base alpha it is 64/255,
// printed as 40.
TEST(RichText, TagsSetStylesAndAreNotCharacters) {
    const RichCase cases[] = {
        {"<b>粗</b>細", {"粗:b", "細:"}},
        {"<i>斜</i>", {"斜:i"}},
        {"<b><i>兩</i>粗</b>", {"兩:bi", "粗:b"}},
        // A colour's alpha is multiplied by the base alpha (0.5), so the text still fades.
        {"<color=#ff0000>紅</color>白", {"紅:#ff000080", "白:"}},
        {"<color=#00ff0080>綠</color>", {"綠:#00ff0040"}},
        {"<color=red>紅</color>", {"紅:#ff000080"}},
        {"<size=40>大</size>小", {"大:s40", "小:"}},
        {"<color=#0000ff><color=#ff0000>a</color>b</color>", {"a:#ff000080", "b:#0000ff80"}},
    };
    for (const RichCase& c : cases) {
        EXPECT_THAT(styles(c.text), ElementsAreArray(c.chars)) << c.text;
    }
}

// An unknown tag, a closing tag with nothing open, a bad or empty value and a tag without its end
// all stay in the text, character by character. Nothing is dropped and no style changes.
TEST(RichText, WhatIsNotATagStaysText) {
    EXPECT_THAT(styles("a<u>b"), ElementsAreArray({"a:", "<:", "u:", ">:", "b:"}));
    EXPECT_THAT(styles("</b>x"), ElementsAreArray({"<:", "/:", "b:", ">:", "x:"}));
    EXPECT_THAT(styles("<color=nope>x"), ElementsAreArray({"<:", "c:", "o:", "l:", "o:", "r:", "=:",
                                                           "n:", "o:", "p:", "e:", ">:", "x:"}));
    EXPECT_THAT(styles("<size=>x"),
                ElementsAreArray({"<:", "s:", "i:", "z:", "e:", "=:", ">:", "x:"}));
    EXPECT_THAT(styles("a<b", true), ElementsAreArray({"a:", "<:", "b:"}));
    // With rich text off, even well-formed tags are plain characters.
    EXPECT_THAT(styles("<b>x</b>", false),
                ElementsAreArray({"<:", "b:", ">:", "x:", "<:", "/:", "b:", ">:"}));
}

TEST(Utf8, DecodesAndReplacesBrokenBytes) {
    // The last character lies past U+FFFF and must still come out as one element.
    EXPECT_EQ(decodeUtf8("a竹𠀋"), (std::u32string{U'a', U'竹', U'\U0002000B'}));
    // The first two bytes of a three-byte character: each broken byte gives its own replacement.
    EXPECT_EQ(decodeUtf8("\xE7\xAB"), (std::u32string{0xFFFD, 0xFFFD}));
    // A stray continuation byte is replaced, and decoding goes on with the next byte.
    EXPECT_EQ(decodeUtf8("\x80x"), (std::u32string{0xFFFD, U'x'}));
}

TEST(DrawOrder, SortingOrderFirstThenFarZFirstThenHierarchy) {
    struct Item {
        const char* name;
        DrawKey key;
    };
    // A key holds sorting order, z and hierarchy place. The order outranks z, so front-order comes
    // last despite the largest z, and back-order first despite the smallest. Within order 0 the
    // larger z draws first, so far precedes near although its hierarchy place is later; the two at
    // z = 1 follow their places, 4 then 5.
    std::vector<Item> items = {
        {"front-order", {2, 5, 0}},  {"near", {0, -1, 1}},     {"far", {0, 3, 2}},
        {"back-order", {-1, -9, 3}}, {"tie-first", {0, 1, 4}}, {"tie-second", {0, 1, 5}},
    };
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return drawsBefore(a.key, b.key); });
    std::vector<std::string> order;
    for (const Item& i : items) {
        order.push_back(i.name);
    }
    EXPECT_THAT(order, ElementsAreArray({"back-order", "far", "tie-first", "tie-second", "near",
                                         "front-order"}));
}

TEST(Letterbox, KeepsSixteenByNineCentred) {
    struct Case {
        PixelRect output, box;
    };
    // The largest 16:9 box that fits is centred. For 1920x1200 the height is 1920 * 9 / 16 = 1080,
    // leaving 60 above and below. For 852x480 the width is the limit: 479.25 rows are cut to 479,
    // and half of the one spare row rounds down to an offset of 0. An empty output gives an empty
    // box.
    const Case cases[] = {
        {{0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {{0, 0, 1920, 1200}, {0, 60, 1920, 1080}},   // bars above and below
        {{0, 0, 2560, 1080}, {320, 0, 1920, 1080}},  // bars left and right
        {{0, 0, 852, 480}, {0, 0, 852, 479}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letterbox(c.output), c.box) << c.output.w << "x" << c.output.h;
    }
}

TEST(PlaceQuad, FollowsTranslationRotationScaleAndMirroring) {
    const PictureMapping mapping{100, 160, 90};  // 100 px a unit, origin at the centre
    // Centred on the origin, so the centre of the placed quad is the object's own position.
    const FloatRect unit{-0.5f, -0.5f, 1, 1};

    PlacedQuad q = placeQuad(Affine::fromTrs({1, 0.5f, 0}, Quat{}, {2, 1, 1}), unit, mapping);
    // x is 160 + 1 * 100 = 260 and y is 90 - 0.5 * 100 = 40. The scale of 2 doubles only the
    // width, to 200 pixels.
    EXPECT_FLOAT_EQ(q.center.x, 260);
    EXPECT_FLOAT_EQ(q.center.y, 40);  // y up in the world, down on screen
    EXPECT_FLOAT_EQ(q.size.x, 200);
    EXPECT_FLOAT_EQ(q.size.y, 100);
    EXPECT_NEAR(q.angleDegrees, 0, 1e-4);
    EXPECT_FALSE(q.mirrored);

    // Counter-clockwise in the world is clockwise negative on a y-down screen.
    q = placeQuad(Affine::fromTrs({}, Quat::fromEuler({0, 0, 30}), {1, 1, 1}), unit, mapping);
    EXPECT_NEAR(q.angleDegrees, -30, 1e-3);
    EXPECT_FALSE(q.mirrored);

    q = placeQuad(Affine::fromTrs({}, Quat{}, {-1, 1, 1}), unit, mapping);
    // A left-to-right mirror is the same as an upside-down flip turned half way, so the quad
    // reports both the flag and 180 degrees. The sign is ignored because 180 and -180 are the same
    // turn.
    EXPECT_TRUE(q.mirrored);
    EXPECT_NEAR(std::abs(q.angleDegrees), 180, 1e-3);

    // Turned half way about y: seen from the camera it is mirrored left to right.
    q = placeQuad(Affine::fromTrs({}, Quat::fromEuler({0, 180, 0}), {1, 1, 1}), unit, mapping);
    EXPECT_TRUE(q.mirrored);
}

TEST(Blur, LevelsGrowWithSizeAndScreenHeight) {
    EXPECT_EQ(blurLevels(0, 1080), 0);
    EXPECT_EQ(blurLevels(-3, 1080), 0);
    // Two to the level, less one, is 64 here and 32 at half the height, so the level falls from
    // about 6.02 to 5.04. Sizes of zero or less give no levels.
    EXPECT_NEAR(blurLevels(16, 1080), std::log2(65.0f), 1e-5);
    EXPECT_LT(blurLevels(4, 1080), blurLevels(8, 1080));
    // The same size spreads over the same share of any screen: one halving fewer at half height.
    EXPECT_NEAR(std::exp2(blurLevels(16, 540)) - 1, (std::exp2(blurLevels(16, 1080)) - 1) / 2,
                1e-3);
}

TEST(ScreenshotFile, NamesAPictureInTheFolderAndRejectsEscapes) {
    EXPECT_EQ(screenshotFile("/data", "Street2"), std::filesystem::path("/data/Street2.png"));
    // None of these is a plain name inside the folder: they are empty, dots, hold either kind of
    // slash or start with a drive. Joining an absolute path to a folder would drop the folder
    // altogether.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd"}) {
        EXPECT_FALSE(screenshotFile("/data", bad)) << bad;
    }
}

// Glyphs in a row on one page are one batch, in the order laid out; a page change starts the
// next, and an unseen glyph draws nothing but splits no run.
TEST(DrawGlyphs, OneBatchForEachRunOfAPageInOrder) {
    RecordingDevice device;
    RecordingDevice::Page first, second;
    const Color ink{1, 1, 1, 1}, unseen{1, 1, 1, 0};
    // The fourth glyph continues the first run although the unseen one between them lies on the
    // other page.
    const std::vector<GlyphQuad> glyphs = {
        {&first, {0, 0, 8, 10}, {0, 0, 8, 10}, ink},
        {&first, {8, 0, 6, 10}, {8, 0, 6, 10}, ink},
        {&second, {0, 0, 9, 9}, {14, 0, 9, 9}, unseen},
        {&first, {14, 0, 7, 10}, {23, 0, 7, 10}, ink},
        {&second, {0, 0, 9, 9}, {30, 0, 9, 9}, ink},
        {&first, {0, 0, 8, 10}, {39, 0, 8, 10}, ink},
    };
    // The quarter pixel in the x origin puts glyphs off the pixel grid, so the test sees the
    // snapping: x = 8 becomes 8.25 and is drawn at 8. For a glyph 10 high at y = 0 the top edge is
    // 100 - 0 - 10 = 90.
    const PictureMapping mapping{1, 0.25f, 100};
    ASSERT_TRUE(drawGlyphs(device, glyphs, Affine{}, mapping));
    EXPECT_EQ(device.singleDraws, 0);
    ASSERT_EQ(device.batches.size(), 3u);
    // Each run's page with the places of its glyphs in the list above. Glyph 2, the unseen one, is
    // in no run.
    const std::vector<std::pair<const Texture*, std::vector<std::size_t>>> expected = {
        {&first, {0, 1, 3}}, {&second, {4}}, {&first, {5}}};
    for (std::size_t b = 0; b < expected.size(); ++b) {
        const RecordingDevice::Call& call = device.batches[b];
        EXPECT_EQ(call.texture, expected[b].first) << b;
        // Stops on a wrong count, since the loop below indexes the expected list by the recorded
        // draws.
        ASSERT_EQ(call.draws.size(), expected[b].second.size()) << b;
        for (std::size_t k = 0; k < call.draws.size(); ++k) {
            const GlyphQuad& g = glyphs[expected[b].second[k]];
            const TextureDraw& d = call.draws[k];
            EXPECT_EQ(d.source, g.area);
            // Snapped to whole pixels, y down from the mapping's origin.
            EXPECT_EQ(d.dest, (FloatRect{std::round(g.local.x + 0.25f), 100 - g.local.y - g.local.h,
                                         g.local.w, g.local.h}))
                << b << "/" << k;
            EXPECT_EQ(d.tint, (Rgba8{255, 255, 255, 255}));
        }
    }
    // A replacing colour (outlines) keeps each glyph's own alpha.
    device.batches.clear();
    const Color outline{0, 0, 0, 0.5f};
    // The unseen glyph has an alpha of 0, so its outline vanishes too and one draw is left. That
    // draw's alpha is 0.5 * 1, or 128, and its x is 0 + 1 + 0.25, snapped to 1.
    ASSERT_TRUE(drawGlyphs(device, {glyphs[0], glyphs[2]}, Affine{}, mapping, {1, -1}, &outline));
    ASSERT_EQ(device.batches.size(), 1u);
    ASSERT_EQ(device.batches[0].draws.size(), 1u);
    EXPECT_EQ(device.batches[0].draws[0].tint, (Rgba8{0, 0, 0, 128}));
    EXPECT_EQ(device.batches[0].draws[0].dest.x, 1.0f);
}

// A fade changes a text's colour every frame; the glyphs recoloured in place must be what a
// fresh layout of the faded text gives.
TEST(RecolorGlyphs, GiveWhatLayingOutAgainGivesOrDecline) {
    auto fonts = openGameFont(ZHUXI_FONTS_DIR);
    ASSERT_TRUE(fonts) << fonts.error();
    RecordingDevice device;
    // Both layouts of a case use this one atlas, so the same glyph has the same page and area in
    // each and the quads can be compared directly.
    GlyphAtlas atlas(device);
    const auto request = [](std::string text, Color color, float size = 28, bool rich = true) {
        TextRequest r;
        r.text = std::move(text);
        r.style.color = color;
        r.style.size = size;
        r.richText = rich;
        r.alignment = TextAnchor::MiddleCenter;
        r.box = {-150, -40, 300, 80};
        r.pixelScale = 0.5f;
        return r;
    };
    const Color shown{1, 0.96f, 0.86f, 1}, faded{1, 0.96f, 0.86f, 0.3f}, red{1, 0, 0, 1};
    struct Case {
        const char* what;
        TextRequest from, to;
        bool recolored;
    };
    // Recolouring works when one new colour serves the whole text. It is declined when a tag gives
    // a run its own colour, and when the size or the text changes, because the glyphs themselves
    // then differ. With rich text off, the colour tag is only characters, so that case is
    // accepted.
    const Case cases[] = {
        {"a fade", request("天空裂開了一道白光。", shown), request("天空裂開了一道白光。", faded),
         true},
        {"another colour", request("雨忽然停了", shown), request("雨忽然停了", red), true},
        {"bold runs keep their faces", request("<b>閃電</b>來了！", shown),
         request("<b>閃電</b>來了！", faded), true},
        {"tags shown as text", request("<color=#ff0000>雨</color>", shown, 28, false),
         request("<color=#ff0000>雨</color>", faded, 28, false), true},
        {"a run of its own colour", request("<color=#ff0000>雨</color>停了", shown),
         request("<color=#ff0000>雨</color>停了", faded), false},
        {"another size", request("雨忽然停了", shown), request("雨忽然停了", faded, 32), false},
        {"other text", request("雨忽然停了", shown), request("雨忽然停", faded), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GlyphQuad> glyphs, fresh;
        ASSERT_TRUE(layoutText(c.from, **fonts, atlas, glyphs));
        // With no glyphs the comparisons below would pass without checking anything.
        ASSERT_FALSE(glyphs.empty());
        // Recolouring works in place, so a copy is kept: when it declines, the glyphs must be just
        // as they were.
        const std::vector<GlyphQuad> before = glyphs;
        ASSERT_EQ(recolorGlyphs(c.from, c.to, glyphs), c.recolored);
        ASSERT_TRUE(layoutText(c.to, **fonts, atlas, fresh));
        const std::vector<GlyphQuad>& expected = c.recolored ? fresh : before;
        ASSERT_EQ(glyphs.size(), expected.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].page, expected[i].page) << i;
            EXPECT_EQ(glyphs[i].area, expected[i].area) << i;
            EXPECT_EQ(glyphs[i].local, expected[i].local) << i;
            EXPECT_EQ(glyphs[i].color, expected[i].color) << i;
        }
    }
}

}  // namespace
}  // namespace platform
