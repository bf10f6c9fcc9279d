#include "script_check/script_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace zhuxi::check {
namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/script_check";

// The fixtures use characters beyond the game's own, so they are checked against the whole font.
const CheckOptions kWholeFont{ZHUXI_FONT_SOURCE_DIR};

using Where = std::tuple<std::string, std::string, std::string, int, std::string>;

std::vector<Where> whereOf(const std::vector<Finding>& findings) {
    std::vector<Where> out;
    for (const Finding& f : findings) {
        out.emplace_back(f.file, f.object, f.list, f.line, f.rule);
    }
    return out;
}

std::string listed(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) {
        out += formatFinding(f) + "\n";
    }
    return out;
}

// Each speaker of the broken fixture breaks one thing; the table says what must be reported,
// and nothing else may be.
TEST(ScriptCheck, BrokenFixtureReportsEachFault) {
    const std::string m1 = "scenes/Mpark1.json";
    const std::vector<Where> expected = {
        {"scenes", "", "", -1, "R22"},
        {"scenes/Bad.json", "", "", -1, "load"},
        {"scenes/Boss.json", "Instruct1", "", -1, "R15"},  // collider
        {"scenes/Boss.json", "Instruct1", "", -1, "R15"},  // starts by itself
        {"scenes/Boss.json", "Bystander", "", -1, "R11"},
        {m1, "Words", "Talk", 1, "syntax"},  // argument-less word with text after it
        {m1, "Words", "Talk", 2, "word"},    // an instruction word in a conversation
        {m1, "Words", "Talk", 3, "R3"},      // a star in a line with no word
        {m1, "Words", "Talk", 4, "word"},    // two words in one line
        {m1, "Words", "Talk", 5, "syntax"},  // the word not at the start
        {m1, "Words", "Talk", 6, "syntax"},  // no separator
        {m1, "Words", "Talk", 7, "syntax"},  // two separators
        {m1, "Words", "Talk", 8, "R3"},      // full-width colon as separator
        {m1, "Words", "Talk", 9, "number"},
        {m1, "Words", "Talk", 10, "R3"},        // trailing space in a name
        {m1, "Words", "Talk", 11, "syntax"},    // no argument
        {m1, "Options", "Talk", 1, "options"},  // count 6
        {m1, "Options", "Talk", 3, "R3"},       // star in a label
        {m1, "Options", "Talk", 4, "options"},  // empty label
        {m1, "Options", "Talk", 5, "options"},  // target past the end
        {m1, "Options", "Talk", 6, "options"},  // target not a number
        {m1, "Options", "Talk", 7, "options"},  // labels and targets missing
        {m1, "Jumps", "Talk", 1, "jump"},
        {m1, "Jumps", "Talk", 2, "jump"},
        {m1, "Jumps", "Talk", 3, "move"},
        {m1, "Mover", "Talk", 1, "R8"},
        {m1, "Mover", "LoopTalk", 1, "R7"},
        {m1, "Achiever", "Talk", 1, "achievement"},
        {m1, "Achiever", "Talk", 2, "achievement"},
        {m1, "Achiever", "Talk", 3, "R6"},
        {m1, "NoName", "Talk", 0, "R1"},
        {m1, "BoyChoice", "Talk", 1, "R2"},
        {m1, "BoyJump", "Talk", 5, "R2"},  // reached by a jump over "*換人 Mom"
        {m1, "RaincoatChoice", "Talk", 1, "R2"},
        {m1, "BouquetChoice", "LoopTalk", 1, "R2"},
        {m1, "Long", "Talk", 1, "R17"},
        {m1, "Long", "Talk", 2, "font"},
        {m1, "Narration", "Talk", 0, "word"},  // a talk word in instructions
        {m1, "Narration", "Talk", 1, "R17"},
        {m1, "Narration", "Talk", 2, "R8"},
        {m1, "Narration", "Talk", 3, "dog"},  // not held by "DOG3"
        {m1, "Narration", "Talk", 3, "R14"},
        {m1, "Narration", "Talk", 4, "dog"},  // dog 9
        {m1, "DOGX", "Talk", 1, "dog"},
        {m1, "DOGX", "", -1, "dog"},
        {m1, "DOG4", "", -1, "dog"},  // never recorded
        {m1, "Mpark9", "", -1, "exit"},
        {m1, "Groups/1", "", -1, "group"},
        {m1, "Groups/a", "", -1, "group"},
        {m1, "Groups/3/Hint", "", -1, "R9"},
        {m1, "Groups/12/StartTalk", "", -1, "R13"},
        {m1, "StartTalk", "", -1, "R13"},
        {m1, "Label", "text", -1, "font"},
        {"scenes/Mpark2.json", "DOG2", "", -1, "dog"},      // the same dog in two scenes
        {"scenes/Mpark2.json", "Sign", "Talk", 1, "jump"},  // a speaker from a template
    };
    const std::vector<Finding> findings = checkContent(kFixtures / "broken", kWholeFont);
    EXPECT_THAT(whereOf(findings), ::testing::UnorderedElementsAreArray(expected))
        << listed(findings);
    for (const Finding& f : findings) {
        EXPECT_FALSE(f.message.empty()) << formatFinding(f);
    }
}

// Choices after a switch back from the boy, jumps, moves between clips, rich text longer in
// markup than on screen, a dog as its last line, grouped and Boss "StartTalk": all allowed.
TEST(ScriptCheck, CleanFixtureHasNoFindings) {
    const std::vector<Finding> findings = checkContent(kFixtures / "clean", kWholeFont);
    EXPECT_TRUE(findings.empty()) << listed(findings);
}

TEST(ScriptCheck, FindingLineNamesFileObjectListIndexAndRule) {
    EXPECT_EQ(formatFinding({"scenes/Mpark1.json", "Groups/0/Mom", "LoopTalk", 3, "move",
                             "there is no scene"}),
              "scenes/Mpark1.json: Groups/0/Mom LoopTalk[3]: move: there is no scene");
    EXPECT_EQ(formatFinding({"scenes/Mpark1.json", "Mpark9", "", -1, "exit", "no scene"}),
              "scenes/Mpark1.json: Mpark9: exit: no scene");
    EXPECT_EQ(formatFinding({"scenes/Street2.json", "People/0/Mom", "Talk", 11, "unshown",
                             "no path took the way", true}),
              "scenes/Street2.json: People/0/Mom Talk[11]: warning: unshown: no path took the way");
}

// The explorer's verdicts become findings with their place; a dead line is an error, a line
// nobody happened to see a warning; anything else in the file is refused with its line number.
TEST(ScriptCheck, ExplorerVerdictsBecomeFindings) {
    const std::string tsv =
        "scenes/School.json\tPeople/0/FatBoy\tTalk\t12\tunreachable\tno way leads here\n"
        "\n"
        "scenes/Night2.json\tPeople/10/Girl2\tLoopTalk\t3\tunshown\tnever talked to twice\n"
        "scenes/Night2.json\tGirl2\tTalk\tseven\tunshown\tnot a number\n"
        "scenes/Night2.json\tGirl2\tTalk\t7\tforgotten\tnot a verdict\n"
        "scenes/Night2.json\tGirl2\tTalk\t7\n";
    std::vector<std::string> bad;
    const std::vector<Finding> findings = exploredFindings(tsv, bad);
    const std::vector<Finding> expected = {
        {"scenes/School.json", "People/0/FatBoy", "Talk", 12, "unreachable", "no way leads here",
         false},
        {"scenes/Night2.json", "People/10/Girl2", "LoopTalk", 3, "unshown", "never talked to twice",
         true},
    };
    EXPECT_EQ(findings, expected);
    EXPECT_THAT(bad, ::testing::ElementsAre(::testing::StartsWith("line 4: "),
                                            ::testing::StartsWith("line 5: "),
                                            ::testing::StartsWith("line 6: ")));
}

}  // namespace
}  // namespace zhuxi::check
