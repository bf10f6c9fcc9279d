/*
 * Checks the scripts and scene objects of a content folder against the rules of the dialogue
 * runners and reports what breaks them as findings. One checker builds the scenes in turn, walks
 * their objects and passes speakers, instruction sources, story groups and texts to their own
 * checks; a list of lines is split into choice data, commands and spoken text, and a separate walk
 * tracks who speaks at each choice. These checks share the findings, the current scene and the
 * dogs met so far. A second entry point turns tab-separated verdict rows into the same kind of
 * finding, and a formatter prints both.
 */
#include "script_check/script_check.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "app/components.h"
#include "audio/music.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/script_line.h"
#include "dialogue/story_way_npc.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/random/random.h"
#include "platform/render/font.h"
#include "platform/render/text_layout.h"
#include "platform/store/progress_store.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi::check {
namespace {

using platform::SceneObject;

// Shared by the marking of data lines, the option check and the walk over speaker names, so that
// they agree on which counts are valid.
constexpr int kMaxOptions = 5;
constexpr int kAchievementCount = 7;
// The message about a dog placed twice spells this number out as a word, so the two change
// together.
constexpr int kDogCount = 7;
// Inclusive: a "StartTalk" in group 10 passes, one in group 11 is reported.
constexpr int kLastGroupedStartTalkStep = 10;
// Counted in UTF-16 units of the shown text: 30 pass, 31 are reported.
constexpr std::size_t kLongestTalkLine = 30;
constexpr std::size_t kLongestNarrationLine = 28;
// The talk box's text size; coverage does not depend on it.
constexpr int kFontProbeSize = 44;

// Which component runs a list. It decides the command words that are known, the length limit,
// whether choices exist and how a move treats the music.
enum class Runner { Talk, Instruct };

/// Where a list of lines lives.
struct ListSite {
    // Object and list may be empty, for a finding about a whole file or about an object rather
    // than its lines.
    std::string file;
    std::string object;
    std::string list;
};

// A command with an argument has to be listed here; for a word that is not, checkCommand reports
// whatever follows it as ignored text.
bool takesArgument(std::string_view word) {
    return word == script::kChoice || word == script::kSpeaker || word == script::kMove ||
           word == script::kMainStep || word == script::kJump || word == script::kAchievement ||
           word == script::kPuppy;
}

// Looks anywhere in the line, not just at its start, so that misplaced and doubled words are found
// too. The result follows the order of the table, not of the line.
template <std::size_t N>
std::vector<std::string_view> wordsIn(std::string_view line,
                                      const std::array<std::string_view, N>& words) {
    std::vector<std::string_view> found;
    for (std::string_view w : words) {
        if (script::contains(line, w)) {
            found.push_back(w);
        }
    }
    return found;
}

std::vector<std::string_view> ownWords(std::string_view line, Runner runner) {
    return runner == Runner::Talk ? wordsIn(line, script::kTalkWords)
                                  : wordsIn(line, script::kInstructWords);
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal and an
// empty one is no special case.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The characters accepted between a command word and its argument, with the wide space and the
// full-width colon among them. checkArgumentSyntax still asks for the ASCII space.
bool isSeparator(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\u3000' || ch == U':' || ch == U'\uFF1A';
}

// Unlike isSeparator this takes in line ends and leaves out colons: it finds invisible characters
// at the edges of an argument, where a colon would be visible text.
bool isBlank(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\u3000' || ch == U'\n' || ch == U'\r';
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string codePoint(char32_t ch) {
    // Room for "U+", eight hex digits and the terminator, 11 bytes. Short values are padded to
    // four digits: 0xA gives U+000A.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
    return buffer;
}

// The lead byte tells the length and each later byte carries six bits: U+3000 takes the three-byte
// branch and becomes E3 80 80.
std::string encodeUtf8(char32_t ch) {
    std::string out;
    const auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

/// The characters a text box shows for `text` (rich-text tags are not characters).
std::u32string shownCharacters(std::string_view text) {
    std::u32string shown;
    for (const platform::StyledChar& c : platform::parseRichText(text, {}, true)) {
        shown += c.ch;
    }
    return shown;
}

// Starts at the parent, so the object's own components do not count, and climbs to the root, so
// the depth of nesting does not matter.
bool hasAncestorWith(const SceneObject& object, auto&& test) {
    for (const SceneObject* p = object.parent(); p; p = p->parent()) {
        if (test(*p)) {
            return true;
        }
    }
    return false;
}

// Visits a parent before its children, so the findings of a scene follow the order of its object
// tree.
template <class F>
void forEachObject(SceneObject& object, F&& visit) {
    visit(object);
    for (std::size_t c = 0; c < object.childCount(); ++c) {
        forEachObject(*object.child(c), visit);
    }
}

/// Where each dog number was first placed, across all scenes.
struct DogPlace {
    std::string file;
    std::string object;
};

// Meant for a single run: run() moves the findings out, and the dogs recorded in one pass would be
// taken for duplicates in a second.
class Checker {
public:
    Checker(const std::filesystem::path& root, const CheckOptions& options)
        : loader_(root, registry()) {
        // An empty option falls back to the fonts folder inside the content.
        auto opened =
            platform::openGameFont(options.fontsDir.empty() ? root / "fonts" : options.fontsDir);
        if (opened) {
            font_ = std::move(*opened);
        }
        // A family that opens may still have no face of this size and style; both failures end in
        // a null face_. They give one finding here, after which checkFont returns at once while
        // the other checks go on.
        face_ = font_ ? font_->face({kFontProbeSize, false, false}) : nullptr;
        if (!face_) {
            // A line of -1 stands for no particular line; formatFinding prints an index from 0 up
            // and just when a list is named.
            add({"", "", ""}, -1, "font",
                "cannot open the game's font, so no line's characters were checked: " +
                    (opened ? std::string("it has no face") : opened.error()));
        }
    }

    std::vector<Finding> run() {
        if (!loader_.hasScene("Title")) {
            add({"scenes", "", ""}, -1, "R22",
                "there is no scene \"Title\" (the ending moves there)");
        }
        for (const std::string& name : loader_.sceneNames()) {
            checkScene(name);
        }
        return std::move(findings_);
    }

private:
    // Static, so it can be used in the initializer list before the checker itself is complete. It
    // is filled once, on the first call, and then shared by the loader and the world of each
    // scene.
    static const platform::ComponentRegistry& registry() {
        static const platform::ComponentRegistry made = [] {
            platform::ComponentRegistry r;
            registerAllComponents(r);
            return r;
        }();
        return made;
    }

    // The finding is filled by position and its last field, the warning flag, is left at its
    // default; exploredFindings is the place that sets it.
    void add(const ListSite& site, int line, std::string rule, std::string message) {
        findings_.push_back(
            {site.file, site.object, site.list, line, std::move(rule), std::move(message)});
    }

    void checkScene(const std::string& scene) {
        // Set before any object is visited: the checks below read the scene's name and file from
        // these members instead of taking them as parameters.
        scene_ = scene;
        file_ = "scenes/" + scene + ".json";
        // A fresh in-memory store and log for each scene, so that no progress leaks from one to
        // the next. They are declared before the world and so outlive it.
        platform::Log log;
        platform::ProgressStore store(platform::makeMemoryStoreBackend());
        platform::Random random;
        platform::World world({registry(), log, store, random});
        world.setSceneSource(&loader_);
        auto built = loader_.buildScene(world, scene);
        // A scene that fails to build costs one finding and its own checks; the loop in run() goes
        // on to the next scene.
        if (!built) {
            add({file_, "", ""}, -1, "load", built.error());
            return;
        }
        for (const std::unique_ptr<SceneObject>& root : built.value()) {
            forEachObject(*root, [this](SceneObject& o) { checkObject(o); });
        }
    }

    // The tests are independent of each other: an object that is a speaker, an instruction source
    // and a text at once goes through all three checks.
    void checkObject(SceneObject& object) {
        const ListSite at{file_, object.path(), ""};
        if (object.tag() == "LoadScene" && !loader_.hasScene(object.name())) {
            add(at, -1, "exit",
                "a scene exit leads to the scene of its name, and there is no scene " +
                    inQuotes(object.name()));
        }
        if (auto* npc = object.getComponent<NPC>()) {
            checkNpc(object, *npc);
        }
        if (auto* instruct = object.getComponent<Instruct>()) {
            checkInstruct(object, *instruct);
        }
        if (object.getComponent<StoryWayNPC>()) {
            checkGroups(object);
        }
        if (auto* text = object.getComponent<platform::UiText>()) {
            checkFont({file_, object.path(), "text"}, -1, text->text);
        }
    }

    // Speakers -----------------------------------------------------------------------------

    void checkNpc(const SceneObject& object, const NPC& npc) {
        const ListSite talk{file_, object.path(), "Talk"};
        const ListSite loop{file_, object.path(), "LoopTalk"};
        checkLines(talk, npc.Talk, Runner::Talk, object.name());
        // With noLoop the repeat lines are replaced by the first-visit ones when the scene starts.
        if (!npc.noLoop) {
            checkLines(loop, npc.LoopTalk, Runner::Talk, object.name());
        }
        // The two sites double as keys: the address of the current one tells which list of the NPC
        // belongs to it.
        for (const auto* list : {&talk, &loop}) {
            const std::vector<std::string>& lines = list == &talk ? npc.Talk : npc.LoopTalk;
            if (list == &loop && npc.noLoop) {
                continue;
            }
            // An empty list passes, having no line that could be shown under a wrong name.
            if (!lines.empty() && !startsWith(lines.front(), script::kSpeaker)) {
                add(*list, 0, "R1",
                    "the list must begin with \"*換人 <Name>\": after a conversation the speaker "
                    "name falls back to the object's name " +
                        inQuotes(object.name()));
            }
            // Either name can be current when the list starts: the NPC's own name, or the object's
            // name once a conversation has ended. Both are followed.
            checkChoicePanels(*list, lines, {npc.Name, object.name()});
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                // Searches the whole line, so a step command is caught even where checkCommand
                // also reports its syntax.
                if (!npc.noLoop && script::contains(line, script::kMainStep)) {
                    add(*list, static_cast<int>(i), "R6",
                        "a conversation that changes the story step must be noLoop, or the list "
                        "it continues in can change under it");
                }
                // The list that can be heard again: Talk with noLoop, LoopTalk without it. That
                // leaves the first-visit lines of a speaker that is not noLoop as the one allowed
                // place.
                const bool farmable = npc.noLoop || list == &loop;
                if (farmable && (script::contains(line, script::kRefuse) ||
                                 script::contains(line, script::kAchievement))) {
                    add(*list, static_cast<int>(i), "R7",
                        std::string("refusals and achievements belong only in the first-visit "
                                    "lines of a speaker that is not noLoop; here they ") +
                            (npc.noLoop ? "repeat on every load" : "repeat on every later talk"));
                }
            }
        }
        // Three scenes are matched by their full names, but "Story" anywhere in the name is
        // enough, so Story1 and Story2 both count.
        const bool onlySelfStarting = scene_ == "Street4" || scene_ == "Night4" ||
                                      scene_ == "Boss" || script::contains(scene_, "Story");
        if (onlySelfStarting && !npc.StartSay) {
            add({file_, object.path(), ""}, -1, "R11",
                "nobody can tap a character in " + inQuotes(scene_) +
                    ", so it speaks only with StartSay, which is off");
        }
        // The parent must be the numbered group and the grandparent the StoryWayNPC holder; a
        // "StartTalk" nested one level deeper is reported like one outside any group. At a root
        // both pointers are null, and the tests below are ordered so that neither a null holder
        // nor a missing step is read.
        if (object.name() == "StartTalk" && scene_ != "Boss") {
            const SceneObject* group = object.parent();
            const SceneObject* holder = group ? group->parent() : nullptr;
            const std::optional<int> step =
                group ? script::parseDecimal(group->name()) : std::nullopt;
            if (!holder || !holder->getComponent<StoryWayNPC>() || !step ||
                *step > kLastGroupedStartTalkStep) {
                add({file_, object.path(), ""}, -1, "R13",
                    "a \"StartTalk\" must sit in a StoryWayNPC group numbered at most " +
                        std::to_string(kLastGroupedStartTalkStep) +
                        ", or it replays its opening on every arrival");
            }
        }
    }

    void checkInstruct(const SceneObject& object, const Instruct& instruct) {
        // Named after the component's field; loadStoryLines labels the same lines "Instruct".
        const ListSite site{file_, object.path(), "Talk"};
        checkLines(site, instruct.Talk, Runner::Instruct, object.name());
        const bool startsItself = instruct.StartSay || instruct.LoopSay;
        if (startsItself && hasAncestorWith(object, [](const SceneObject& p) {
                return p.getComponent<StoryWayNPC>() != nullptr;
            })) {
            add({file_, object.path(), ""}, -1, "R9",
                "an Instruct that starts by itself (StartSay/LoopSay) must not sit in a "
                "StoryWayNPC group: it starts even while its group is hidden");
        }
        // The two conditions are reported apart, so one narration object can give both findings.
        if (scene_ == "Boss" && (object.name() == "Instruct1" || object.name() == "Instruct2")) {
            if (object.getComponent<platform::Collider>()) {
                add({file_, object.path(), ""}, -1, "R15",
                    "the battle's narration must have no collider: a tap would start it early");
            }
            if (startsItself) {
                add({file_, object.path(), ""}, -1, "R15",
                    "the battle starts its narration itself; StartSay/LoopSay must be off");
            }
        }
        // Matches the letters anywhere in the name, so that a misnamed dog reaches checkDogObject
        // and is reported there instead of being passed over.
        if (script::contains(object.name(), "DOG")) {
            checkDogObject(object, instruct);
        }
    }

    void checkDogObject(const SceneObject& object, const Instruct& instruct) {
        const ListSite at{file_, object.path(), ""};
        // A bare "DOG" has no digits to read and yields no number, which the test below reports.
        const std::optional<int> n =
            object.name().size() > 3 ? script::parseDecimal(object.name().substr(3)) : std::nullopt;
        // The number is tested for presence and range before it is used. Rebuilding the name from
        // it catches a spelling that still parses to a valid number but differs from the key.
        if (!startsWith(object.name(), "DOG") || !n || *n < 1 || *n > kDogCount ||
            object.name() != keys::dog(*n)) {
            add(at, -1, "dog",
                "an Instruct whose name holds \"DOG\" is a dog and must be named DOG1 to DOG" +
                    std::to_string(kDogCount));
            return;
        }
        const std::string record = std::string(script::kPuppy) + " " + std::to_string(*n);
        // n is known to be set here, so a dog command whose argument is no number compares unequal
        // and does not count as the record.
        const bool records =
            std::any_of(instruct.Talk.begin(), instruct.Talk.end(), [&](const std::string& line) {
                return script::contains(line, script::kPuppy) &&
                       script::parseDecimal(script::argument(line)) == n;
            });
        if (!records) {
            add(at, -1, "dog", "the dog is never recorded: its lines have no " + inQuotes(record));
        }
        // try_emplace keeps the first place, so a third copy of a dog is reported against the
        // first one, not the second. The map lasts over all scenes, so copies in different files
        // are found as well.
        const auto [place, first] = dogs_.try_emplace(*n, DogPlace{file_, object.path()});
        if (!first) {
            add(at, -1, "dog",
                "dog " + std::to_string(*n) + " is placed twice (also " + place->second.file + " " +
                    place->second.object + "), so seven different dogs cannot be found");
        }
    }

    // Each group is compared with the nearest numbered one before it; a group without a number is
    // reported and left out of the comparison. Equal numbers fail too: a group shows from the step
    // after the previous number, so a second 3 would have to run from 4 to 3.
    void checkGroups(const SceneObject& holder) {
        std::optional<int> previous;
        for (std::size_t c = 0; c < holder.childCount(); ++c) {
            const SceneObject& group = *holder.child(c);
            const std::optional<int> step = script::parseDecimal(group.name());
            const ListSite at{file_, group.path(), ""};
            if (!step) {
                add(at, -1, "group", "StoryWayNPC groups are named by story step numbers");
                continue;
            }
            if (previous && *step <= *previous) {
                add(at, -1, "group",
                    "StoryWayNPC groups must be in ascending order; " + std::to_string(*step) +
                        " follows " + std::to_string(*previous) + " and is never shown");
            }
            previous = step;
        }
    }

    // Lines --------------------------------------------------------------------------------

    void checkLines(const ListSite& site, const std::vector<std::string>& lines, Runner runner,
                    const std::string& objectName) {
        // Option labels and targets are data, read by the choice, not run as lines.
        std::vector<bool> data(lines.size(), false);
        // A count of 3 at index 2 marks 3 to 8, three labels and three targets. With a count that
        // is missing or out of range nothing is marked, and the lines after it are checked as
        // ordinary ones.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (data[k] || runner != Runner::Talk || !startsWith(lines[k], script::kChoice)) {
                continue;
            }
            const std::optional<int> n = script::parseDecimal(script::argument(lines[k]));
            if (n && *n >= 1 && *n <= kMaxOptions) {
                for (std::size_t i = k + 1; i <= k + 2 * std::size_t(*n) && i < lines.size(); ++i) {
                    data[i] = true;
                }
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int at = static_cast<int>(i);
            const std::string& line = lines[i];
            // Comes before the command test: a label or target holding "*" is reported by
            // checkOptions for its place in the choice, not here as a command without a word. Data
            // lines have no length limit, just the font check.
            if (data[i]) {
                checkFont(site, at, line);
            } else if (script::isCommand(line)) {
                checkCommand(site, at, lines, runner, objectName);
            } else {
                checkSpoken(site, at, line, runner);
            }
        }
    }

    void checkSpoken(const ListSite& site, int at, const std::string& line, Runner runner) {
        checkFont(site, at, line);
        const std::size_t limit = runner == Runner::Talk ? kLongestTalkLine : kLongestNarrationLine;
        // Rich-text tags are removed first, as they take no room in the box. The rest is encoded
        // as UTF-8 again for utf16Length, which counts a character beyond U+FFFF as two.
        const std::size_t length = script::utf16Length([&] {
            std::string visible;
            for (char32_t ch : shownCharacters(line)) {
                visible += encodeUtf8(ch);
            }
            return visible;
        }());
        if (length > limit) {
            add(site, at, "R17",
                std::to_string(length) + " characters; keep " +
                    (runner == Runner::Talk ? "talk" : "narration") + " lines to " +
                    std::to_string(limit) + " or split them");
        }
    }

    void checkFont(const ListSite& site, int at, std::string_view text) {
        if (!face_) {
            return;
        }
        std::string missing;
        // Asks for the shown characters alone, so the letters of a rich-text tag need no glyph.
        // One finding names all that are missing from the line.
        for (char32_t ch : platform::missingGlyphs(*face_, shownCharacters(text))) {
            missing += (missing.empty() ? "" : ", ") + encodeUtf8(ch) + " (" + codePoint(ch) + ")";
        }
        if (!missing.empty()) {
            add(site, at, "font", "not in the game's font, drawn blank: " + missing);
        }
    }

    // A row of gates, each returning on failure: a known word, just one of them, at the start of
    // the line, then a readable argument. A line broken at one gate therefore gives no follow-on
    // findings about an argument that was read wrongly.
    void checkCommand(const ListSite& site, int at, const std::vector<std::string>& lines,
                      Runner runner, const std::string& objectName) {
        const std::string& line = lines[static_cast<std::size_t>(at)];
        const std::vector<std::string_view> words = ownWords(line, runner);
        if (words.empty()) {
            // Tells a command meant for the other runner from a "*" that no runner knows, since
            // the author has to mend them differently.
            const Runner other = runner == Runner::Talk ? Runner::Instruct : Runner::Talk;
            const std::vector<std::string_view> foreign = ownWords(line, other);
            if (!foreign.empty()) {
                add(site, at, "word",
                    inQuotes(foreign.front()) + " is " +
                        (runner == Runner::Talk ? "an instruction" : "a talk") +
                        " command: it does nothing in " +
                        (runner == Runner::Talk ? "a conversation" : "instructions"));
            } else {
                add(site, at, "R3",
                    "a \"*\" in a line with no command word: the line is never shown and does "
                    "nothing");
            }
            return;
        }
        if (words.size() > 1) {
            std::string all;
            for (std::string_view w : words) {
                all += (all.empty() ? "" : ", ") + std::string(w);
            }
            add(site, at, "word", "one command a line; this one holds " + all);
            return;
        }
        const std::string_view word = words.front();
        // script::argument counts from the start of the line, so a word found further in would
        // have its argument cut at the wrong place.
        if (!startsWith(line, word)) {
            add(site, at, "syntax",
                "the line must begin with " + inQuotes(word) +
                    ": the argument is read from a fixed position");
            return;
        }
        if (!takesArgument(word)) {
            // Compares the whole line, so even a single trailing space after the word is reported.
            if (line != word) {
                add(site, at, "syntax", inQuotes(word) + " takes no argument; the rest is ignored");
            }
            return;
        }
        if (!checkArgumentSyntax(site, at, line, word)) {
            return;
        }
        const std::string arg = script::argument(line);
        const std::optional<int> number = script::parseDecimal(arg);
        // A speaker command ends here without a further test: any name that passed the syntax
        // check is accepted.
        if (word == script::kChoice) {
            checkOptions(site, at, lines, number);
        } else if (word == script::kMove) {
            checkMove(site, at, arg, runner);
        } else if (word == script::kMainStep) {
            if (!number) {
                add(site, at, "number", "the story step " + inQuotes(arg) + " is not an integer");
            }
        } else if (word == script::kJump) {
            // The list holds at least this very line, so the size minus one in the message cannot
            // wrap around.
            if (!script::lineIndex(lines, arg)) {
                add(site, at, "jump",
                    "the jump target " + inQuotes(arg) + " is not a line index 0 to " +
                        std::to_string(lines.size() - 1));
            }
        } else if (word == script::kAchievement) {
            if (!number || *number < 1 || *number > kAchievementCount) {
                add(site, at, "achievement",
                    "there is no achievement " + inQuotes(arg) + " (1 to " +
                        std::to_string(kAchievementCount) + ")");
            }
        } else if (word == script::kPuppy) {
            checkDogCommand(site, at, lines.size(), number, arg, objectName);
        }
    }

    /// Word, one separator, then the argument: false when the argument cannot be read.
    bool checkArgumentSyntax(const ListSite& site, int at, const std::string& line,
                             std::string_view word) {
        // What follows the word, separator included: for a word followed by " 3" this is a space
        // and then "3", so rest[0] is the separator and rest[1] the first character of the
        // argument.
        const std::u32string rest =
            platform::decodeUtf8(script::dropUtf16Units(line, script::utf16Length(word)));
        if (rest.empty() || (rest.size() == 1 && isSeparator(rest[0]))) {
            add(site, at, "syntax", inQuotes(word) + " needs an argument");
            return false;
        }
        // A lone character that is no separator also ends here, so rest[1] below is sure to exist.
        if (!isSeparator(rest[0])) {
            add(site, at, "syntax",
                inQuotes(word) +
                    " must be followed by one separator (a space) before its "
                    "argument; the first character of the argument would be lost");
            return false;
        }
        if (isBlank(rest[1]) || isSeparator(rest[1])) {
            add(site, at, "syntax",
                "more than one separator after " + inQuotes(word) +
                    ": the argument is read from right after the first");
            return false;
        }
        // This finding and the next do not return false: the argument can still be read, and the
        // checks on its value should run as well.
        if (rest[0] != U' ') {
            add(site, at, "R3",
                "write the separator as one ASCII space, not " + encodeUtf8(rest[0]) + " (" +
                    codePoint(rest[0]) + ")");
        }
        if (isBlank(rest.back())) {
            add(site, at, "R3", "a trailing space in the argument is kept as part of it");
        }
        return true;
    }

    // The count is followed by all labels and then all targets. With 2 options at index 4 the
    // labels are at 5 and 6 and the targets at 7 and 8, so the list needs at least nine lines.
    void checkOptions(const ListSite& site, int at, const std::vector<std::string>& lines,
                      std::optional<int> count) {
        if (!count || *count < 1 || *count > kMaxOptions) {
            add(site, at, "options",
                "the option count must be an integer from 1 to " + std::to_string(kMaxOptions));
            return;
        }
        const int n = *count;
        if (static_cast<std::size_t>(at + 2 * n) >= lines.size()) {
            add(site, at, "options",
                std::to_string(n) + " options need " + std::to_string(n) + " labels and " +
                    std::to_string(n) + " targets after the command (lines " +
                    std::to_string(at + 1) + " to " + std::to_string(at + 2 * n) +
                    "); the list ends at " + std::to_string(lines.size() - 1));
            // Returns before the loops below, which index up to at + 2 * n without another bounds
            // test.
            return;
        }
        for (int c = 1; c <= n; ++c) {
            // Findings carry the index of the label, not of the command, so that they lead to the
            // line to be edited.
            const int labelAt = at + c;
            const std::string& label = lines[static_cast<std::size_t>(labelAt)];
            if (script::isCommand(label)) {
                add(site, labelAt, "R3", "an option label must not contain \"*\"");
            } else if (label.empty()) {
                add(site, labelAt, "options", "option " + std::to_string(c) + " has no label");
            }
        }
        for (int c = 1; c <= n; ++c) {
            // Skips the n labels: for 2 options at index 4 the first target is at 4 + 2 + 1 = 7. A
            // target may point at any line of the list, earlier ones included.
            const int targetAt = at + n + c;
            const std::string& target = lines[static_cast<std::size_t>(targetAt)];
            if (script::isCommand(target)) {
                add(site, targetAt, "R3", "an option target must not contain \"*\"");
            }
            if (!script::lineIndex(lines, target)) {
                add(site, targetAt, "options",
                    "the target of option " + std::to_string(c) + ", " + inQuotes(target) +
                        ", is not a line index 0 to " + std::to_string(lines.size() - 1));
            }
        }
    }

    void checkMove(const ListSite& site, int at, const std::string& destination, Runner runner) {
        if (!loader_.hasScene(destination)) {
            add(site, at, "move", "there is no scene " + inQuotes(destination) + " to move to");
            return;
        }
        // A move in a conversation counts as fading in all cases; one in instructions does not
        // when instructMoveKeepsMusic names its destination.
        const bool fadesMusic =
            runner == Runner::Talk || !script::instructMoveKeepsMusic(destination);
        const std::string_view here = musicClipOf(scene_);
        // A scene without a clip has nothing to restart, so two empty names are not taken for the
        // same music.
        if (fadesMusic && !here.empty() && here == musicClipOf(destination)) {
            add(site, at, "R8",
                "this move fades the music out, and " + inQuotes(destination) +
                    " plays the same clip " + inQuotes(here) +
                    ", which then does not restart: the scene stays silent");
        }
    }

    void checkDogCommand(const ListSite& site, int at, std::size_t lineCount,
                         std::optional<int> number, const std::string& arg,
                         const std::string& objectName) {
        // Returns at once, as the dog's key below is built from the number.
        if (!number || *number < 1 || *number > kDogCount) {
            add(site, at, "dog",
                "there is no dog " + inQuotes(arg) + " (1 to " + std::to_string(kDogCount) + ")");
            return;
        }
        if (objectName != keys::dog(*number)) {
            add(site, at, "dog",
                "dog " + std::to_string(*number) + " is recorded by " + inQuotes(objectName) +
                    ", but the dog object removed is " + inQuotes(keys::dog(*number)));
        }
        // In a list of five lines the command must be at index 4; even a line that would never be
        // run may not follow it.
        if (static_cast<std::size_t>(at) + 1 != lineCount) {
            add(site, at, "R14",
                "the dog command must be the last line: the dog's object is removed right "
                "after it");
        }
    }

    /// R2: follows every way through the list with the speaker names that can be current, and
    /// reports each choice reached while a boy speaks (his panel opens without the labels).
    void checkChoicePanels(const ListSite& site, const std::vector<std::string>& lines,
                           const std::vector<std::string>& startNames) {
        // The state is a line together with the current name: a line is visited once for each name
        // that can arrive there. The names come from the start names and the speaker commands of
        // the list, so the set is finite and loops end.
        std::set<std::pair<int, std::string>> seen;
        std::deque<std::pair<int, std::string>> work;
        auto reach = [&](int i, const std::string& name) {
            if (i >= 0 && static_cast<std::size_t>(i) < lines.size() &&
                seen.insert({i, name}).second) {
                work.emplace_back(i, name);
            }
        };
        for (const std::string& name : startNames) {
            reach(0, name);
        }
        // Kept by line alone, so a choice that can be reached under two boy names is reported
        // once, with the first name found.
        std::set<int> reported;
        while (!work.empty()) {
            // Copied out of the queue, not bound by reference, because pop_front destroys the
            // element on the next line.
            auto [i, name] = work.front();
            work.pop_front();
            const std::string& line = lines[static_cast<std::size_t>(i)];
            if (!script::isCommand(line)) {
                reach(i + 1, name);
                continue;
            }
            const std::string arg = script::argument(line);
            if (script::contains(line, script::kChoice)) {
                const std::optional<int> n = script::parseDecimal(arg);
                if (script::isBoyName(name) && reported.insert(i).second) {
                    add(site, i, "R2",
                        "a choice while " + inQuotes(name) +
                            " speaks opens the boy's panel; switch with \"*換人\" to the asking "
                            "character first");
                }
                // Such a choice is reported by the line checks; here the path just ends, and the
                // bound keeps the reads of the targets below inside the list.
                if (!n || *n < 1 || *n > kMaxOptions ||
                    static_cast<std::size_t>(i + 2 * *n) >= lines.size()) {
                    continue;
                }
                for (int c = 1; c <= *n; ++c) {
                    if (auto t =
                            script::lineIndex(lines, lines[static_cast<std::size_t>(i + *n + c)])) {
                        // Choosing an option does not change the speaker, so each target is
                        // entered under the name that was current at the choice.
                        reach(*t, name);
                    }
                }
                continue;
            }
            // The conversation does not continue after a move, so no later line is reached on this
            // path.
            if (script::contains(line, script::kMove)) {
                continue;
            }
            // A speaker command takes effect from the next line on; any other command passes the
            // name along unchanged.
            const std::string next = script::contains(line, script::kSpeaker) ? arg : name;
            if (script::contains(line, script::kJump)) {
                if (auto t = script::lineIndex(lines, arg)) {
                    reach(*t, next);
                }
                continue;
            }
            reach(i + 1, next);
        }
    }

    platform::ContentLoader loader_;
    std::unique_ptr<platform::FontFamily> font_;
    // Obtained from font_, which is kept beside it for as long as the checker lives; null means
    // that characters are not checked.
    platform::FontFace* face_ = nullptr;
    std::vector<Finding> findings_;
    // Kept across scenes, unlike scene_ and file_, which checkScene sets anew.
    std::map<int, DogPlace> dogs_;
    std::string scene_;
    std::string file_;
};

}  // namespace

std::vector<Finding> checkContent(const std::filesystem::path& contentDir,
                                  const CheckOptions& options) {
    return Checker(contentDir, options).run();
}

// A row has six fields split by tabs: file, object, list, line index, verdict and message. Rows
// that do not fit go to bad with their number and text, and the reading goes on, so the caller
// sees all of them at once.
std::vector<Finding> exploredFindings(std::string_view tsv, std::vector<std::string>& bad) {
    std::vector<Finding> out;
    // Empty rows are skipped but still counted, so the numbers given in bad match the lines of the
    // file, starting at 1.
    for (std::size_t start = 0, number = 1; start < tsv.size(); ++number) {
        // The last row may lack its line end: find then gives npos, min turns it into the size,
        // and start moves past the end to stop the loop.
        const std::size_t eol = std::min(tsv.find('\n', start), tsv.size());
        const std::string_view row = tsv.substr(start, eol - start);
        start = eol + 1;
        if (row.empty()) {
            continue;
        }
        // Splits by hand to keep empty fields, which are valid for object and list: five tabs give
        // six fields even when nothing stands between them.
        std::vector<std::string> f;
        for (std::size_t at = 0;;) {
            const std::size_t tab = row.find('\t', at);
            f.emplace_back(row.substr(at, tab == row.npos ? row.npos : tab - at));
            if (tab == row.npos) {
                break;
            }
            at = tab + 1;
        }
        // The size is tested first; with any other number of fields the line stays empty and the
        // next test stops before it reads f[4].
        const std::optional<int> line = f.size() == 6 ? script::parseDecimal(f[3]) : std::nullopt;
        if (!line || (f[4] != "unreachable" && f[4] != "unshown")) {
            bad.push_back("line " + std::to_string(number) + ": " + std::string(row));
            continue;
        }
        // The verdict serves as the rule's name too. An "unshown" row is a warning and does not
        // fail the run, while an "unreachable" one counts as an error.
        out.push_back({f[0], f[1], f[2], *line, f[4], f[5], f[4] == "unshown"});
    }
    return out;
}

std::string formatFinding(const Finding& f) {
    std::string out = f.file.empty() ? std::string("(content)") : f.file;
    std::string where = f.object;
    if (!f.list.empty()) {
        where += (where.empty() ? "" : " ") + f.list;
        if (f.line >= 0) {
            where += "[" + std::to_string(f.line) + "]";
        }
    }
    if (!where.empty()) {
        out += ": " + where;
    }
    out += std::string(": ") + (f.warning ? "warning: " : "") + f.rule + ": " + f.message;
    return out;
}

}  // namespace zhuxi::check
