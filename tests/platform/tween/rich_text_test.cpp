#include "platform/tween/rich_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(RichTextTest, LengthCountsUtf16UnitsAndNoTags) {
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"竹溪村", 3},
        {"a😀b", 4},  // outside the BMP: a surrogate pair
        {"<b>ab</b>", 2},
        {"<i>x</i><b>y</b>", 2},
        {"<color=#ff0000>紅</color>", 1},
        {"<size=40>大</size>字", 2},
        {"a<q>b", 5},             // not a tag we know: plain text
        {"<b", 2},                // never closed
        {"<color>x</color>", 8},  // a colour needs a value; the closing tag is still a tag
        {"<b=1>x</b>", 6},        // bold takes none
        {"x</color=1>", 11},      // closing tags take none either
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RichText(c.text).length(), c.length) << c.text;
    }
}

TEST(RichTextTest, PrefixKeepsTagsWholeAndBalanced) {
    struct Case {
        const char* text;
        int units;
        const char* expected;
    };
    const Case cases[] = {
        {"<b>ab</b>c", 0, ""},
        {"<b>ab</b>c", 1, "<b>a</b>"},
        {"<b>ab</b>c", 2, "<b>ab</b>"},
        {"<b>ab</b>c", 3, "<b>ab</b>c"},
        // An opening tag shows only once its content has begun.
        {"a<color=#f00>bc</color>d", 1, "a"},
        {"a<color=#f00>bc</color>d", 2, "a<color=#f00>b</color>"},
        {"<b><i>xy</i></b>", 1, "<b><i>x</i></b>"},
        {"<size=50><b>大</b>小</size>", 2, "<size=50><b>大</b>小</size>"},
        {"<size=50><b>大</b>小</size>", 1, "<size=50><b>大</b></size>"},
        // A surrogate pair is never split.
        {"a😀b", 2, "a"},
        {"a😀b", 3, "a😀"},
        // An empty pair shows nothing; a stray closing tag is the author's text.
        {"a<b></b>c", 2, "ac"},
        {"a</i>b", 2, "a</i>b"},
        {"ab", 5, "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RichText(c.text).prefix(c.units), c.expected) << c.text << " @" << c.units;
    }
}

// Checks every prefix of a long line against a reading of the tags of our own: the visible text
// is the start of the whole visible text, and the tags open and close in nested pairs.
TEST(RichTextTest, EveryPrefixShowsTheStartOfTheVisibleTextInBalancedTags) {
    const std::string line =
        "村口<color=#3a7bd5>竹<b>溪</b></color>的<size=48><i>夏天😀</i>來了</size>，<b>快</b>走";
    const std::regex tag("</?(b|i|color|size)(=[^>]+)?>");
    const auto visible = [&](const std::string& s) { return std::regex_replace(s, tag, ""); };
    const std::string all = visible(line);
    const RichText text(line);
    ASSERT_EQ(text.length(), 14);  // 13 characters, one of them a surrogate pair
    std::size_t previousSize = 0;
    for (int n = 0; n <= text.length(); ++n) {
        const std::string shown = text.prefix(n);
        const std::string v = visible(shown);
        EXPECT_EQ(all.compare(0, v.size(), v), 0) << shown;
        EXPECT_GE(v.size(), previousSize);
        previousSize = v.size();
        std::vector<std::string> open;
        for (std::sregex_iterator it(shown.begin(), shown.end(), tag), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (it->str()[1] != '/') {
                open.push_back(name);
            } else {
                ASSERT_FALSE(open.empty()) << shown;
                EXPECT_EQ(open.back(), name) << shown;
                open.pop_back();
            }
        }
        EXPECT_TRUE(open.empty()) << shown;
    }
    EXPECT_EQ(text.prefix(text.length()), line);
}

TEST(RichTextTest, CommonPrefixComparesTagsAndCharacters) {
    EXPECT_EQ(RichText::commonPrefix(RichText("abc"), RichText("abd")), 2);
    EXPECT_EQ(RichText::commonPrefix(RichText("<b>a</b>"), RichText("<b>ab</b>")), 1);
    EXPECT_EQ(RichText::commonPrefix(RichText("<b>a"), RichText("<i>a")), 0);
    EXPECT_EQ(RichText::commonPrefix(RichText(""), RichText("x")), 0);
    EXPECT_EQ(RichText::commonPrefix(RichText("😀x"), RichText("😀y")), 2);
}

}  // namespace
}  // namespace platform
