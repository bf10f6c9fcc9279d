// Opening the game's font from a fonts folder: a clear error when it is not there, the regular
// file alone is enough (bold is then drawn from it), and missingGlyphs names exactly the
// characters a face cannot draw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/render/font.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::path(ZHUXI_TEST_BINARY_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(GameFont, AFolderWithoutTheFontIsAnErrorThatNamesTheFolder) {
    const fs::path empty = freshFolder("font-empty");
    const auto none = openGameFont(empty);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find(empty.string()), std::string::npos) << none.error();
    EXPECT_NE(none.error().find("NotoSansCJKtc-Regular.otf"), std::string::npos) << none.error();

    const fs::path junk = freshFolder("font-junk");
    std::ofstream(junk / "NotoSansCJKtc-Regular.otf") << "not a font";
    const auto notAFont = openGameFont(junk);
    ASSERT_FALSE(notAFont);
    EXPECT_NE(notAFont.error().find("is not a font"), std::string::npos) << notAFont.error();
}

TEST(GameFont, RegularAloneAlsoServesBold) {
    const fs::path dir = freshFolder("font-regular-only");
    fs::copy_file(fs::path(ZHUXI_FONTS_DIR) / "NotoSansCJKtc-Regular.otf",
                  dir / "NotoSansCJKtc-Regular.otf");
    auto opened = openGameFont(dir);
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<FontFamily> fonts = std::move(*opened);
    FontFace* bold = fonts->face({24, true, false});
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->hasGlyph(U'竹'));
    EXPECT_GT(bold->advance(U'竹'), 0);
}

TEST(GameFont, MissingGlyphsListsEachAbsentCharacterOnce) {
    auto opened = openGameFont(ZHUXI_FONTS_DIR);
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<FontFamily> fonts = std::move(*opened);
    FontFace* face = fonts->face({24, false, false});
    ASSERT_TRUE(face);
    // Hangul is in the whole font but in none of the game's text, so the cut-down face lacks it.
    EXPECT_EQ(missingGlyphs(*face, U"竹한溪\n한村\t글"), U"한글");
    EXPECT_EQ(missingGlyphs(*face, U"竹溪村的夏天 A1！"), U"");
}

}  // namespace
}  // namespace platform
