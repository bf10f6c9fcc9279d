// The fonts the content build cuts down hold every character the game can show: each character
// of every string in the content's JSON, the Chinese and full-width characters written into the
// code, and printable ASCII, in the regular face and in the bold one.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/render/font.h"
#include "platform/render/text_layout.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZHUXI_SOURCE_DIR;

using Uses = std::map<char32_t, std::string>;  // a character and the first file that shows it

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void addStrings(const nlohmann::json& value, const std::string& file, Uses& uses) {
    if (value.is_string()) {
        for (char32_t ch : platform::decodeUtf8(value.get<std::string>())) {
            uses.emplace(ch, file);
        }
    }
    for (const auto& item : value) {
        if (value.is_structured()) {
            addStrings(item, file, uses);
        }
    }
}

bool writtenInCode(char32_t ch) {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFF00 && ch <= 0xFFEF);
}

Uses charactersShown() {
    Uses uses;
    for (char32_t ch = 0x21; ch < 0x7F; ++ch) {
        uses.emplace(ch, "printable ASCII");
    }
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "content")) {
        if (entry.path().extension() == ".json") {
            const std::string rel = fs::relative(entry.path(), kSource).string();
            const auto json = nlohmann::json::parse(readText(entry.path()), nullptr, false, true);
            EXPECT_FALSE(json.is_discarded()) << rel << " is not JSON";
            addStrings(json, rel, uses);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
        const fs::path ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") {
            for (char32_t ch : platform::decodeUtf8(readText(entry.path()))) {
                if (writtenInCode(ch)) {
                    uses.emplace(ch, fs::relative(entry.path(), kSource).string());
                }
            }
        }
    }
    return uses;
}

TEST(FontCoverage, BothFacesHaveEveryCharacterTheGameShows) {
    const Uses uses = charactersShown();
    ASSERT_GT(uses.size(), 500u) << "the content's text was not found under " << kSource;
    std::u32string all;
    for (const auto& [ch, file] : uses) {
        all += ch;
    }
    auto opened = platform::openGameFont(ZHUXI_FONTS_DIR);
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<platform::FontFamily> fonts = std::move(*opened);
    for (bool bold : {false, true}) {
        platform::FontFace* face = fonts->face({32, bold, false});
        ASSERT_TRUE(face);
        std::string report;
        for (char32_t ch : platform::missingGlyphs(*face, all)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(ch));
            report += std::string("\n  ") + code + ", first in " + uses.at(ch);
        }
        EXPECT_TRUE(report.empty())
            << (bold ? "bold" : "regular") << " face lacks, and would draw blank:" << report;
    }
}

}  // namespace
