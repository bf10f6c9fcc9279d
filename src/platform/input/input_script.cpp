/*
 * Turns script text into timed input events and applied events back into script text. The parser
 * works line by line and gathers entries and problems side by side; a single problem means the
 * caller gets the error text and no entries. Playback walks the parsed entries with a cursor that
 * moves only forward, and holds the release of a tap or key back until the following poll. The
 * recorder spells events with the same words and key names the parser accepts, so the two must be
 * changed together.
 */
#include "platform/input/input_script.h"

#include "platform/math/number_text.h"

#include <cassert>
#include <cmath>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace platform {

namespace {

// Rounding to 6 decimals moves a time by at most 5e-7 s, which this covers. A frame at 1/60 s is
// written as 0.016667, about 3.3e-7 s late; compared exactly, its events would slip to the next
// frame.
constexpr double kDueTolerance = 1e-6;
constexpr std::string_view kUnnamedKey = "*";
constexpr std::string_view kSuspendWord = "suspend";
constexpr std::string_view kResumeWord = "resume";

bool isSpace(char c) {
    // The carriage return counts as a blank because lines are cut at '\n' only, so a file with
    // Windows line ends would otherwise keep one on its last word.
    return c == ' ' || c == '\t' || c == '\r';
}

// The words are views into `line`, valid only while the script text is.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) {
            ++i;
        }
        // Trailing blanks end the line with no word started, so `i` equals `start` and no empty
        // word is added.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

enum class Number { Ok, NotANumber, NotFinite, OutOfRange };

// Read without the locale, so a script reads the same everywhere.
template <class T>
Number parseNumber(std::string_view word, T& value) {
    switch (parseDecimal(word, value)) {
        case NumberParse::OutOfRange:
            return Number::OutOfRange;
        case NumberParse::Invalid:
            return Number::NotANumber;
        case NumberParse::Ok:
            break;
    }
    // NaN has to be stopped here: both order checks in parseTime() compare with `<`, which is
    // false for NaN, so it would pass as a valid time.
    return std::isfinite(value) ? Number::Ok : Number::NotFinite;
}

// Appends, because `"'" + std::string(word)` trips a false -Wrestrict in g++ 12.
std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text.append(1, '\'').append(word).append(1, '\'');
    return text;
}

class Parser {
public:
    Result<std::vector<ScriptEntry>> run(std::string_view text) {
        std::size_t start = 0;
        // `<=` lets an empty piece after a final newline through, which parses as a blank line.
        // For "a\nb" (size 3) the starts are 0 and 2; the last line sets `end` to 3 and `start` to
        // 4, which ends the loop.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            ++line_;
            parseLine(text.substr(start, end - start));
            start = end + 1;
        }
        if (!errors_.empty()) {
            return Error{std::move(errors_)};
        }
        return std::move(entries_);
    }

private:
    void error(const std::string& message) {
        // The separator goes before every message but the first, so the text has no trailing
        // newline. The line number is already that of the current line, counted from 1, because
        // run() increments it before parsing.
        errors_ += (errors_.empty() ? "line " : "\nline ") + std::to_string(line_) + ": " + message;
    }

    // Reports a bad number and returns false.
    bool checkNumber(Number number, std::string_view word, const std::string& expected) {
        // `expected` is used only when the word is no number at all; the other failures quote the
        // word itself.
        switch (number) {
            case Number::Ok:
                return true;
            case Number::NotANumber:
                error(expected);
                return false;
            case Number::NotFinite:
                error(quoted(word) + " is not a finite number");
                return false;
            case Number::OutOfRange:
                error(quoted(word) + " is out of range");
                return false;
        }
        return false;
    }

    void parseLine(std::string_view line) {
        // Without a '#', find() gives npos and the whole line stays. A '#' inside a word cuts it
        // there too.
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) {
            return;
        }
        ScriptEntry entry;
        // The time is checked before the event, so a line with a good time and a bad event still
        // moves the previous time that later lines are held to.
        if (!parseTime(words[0], entry.time)) {
            return;
        }
        if (words.size() == 1) {
            error("expected an event after the time");
            return;
        }
        const std::string_view name = words[1];
        // At least two words are certain here, so the subtraction cannot wrap; `args` may be
        // empty.
        const std::span<const std::string_view> args(words.data() + 2, words.size() - 2);
        // Counts the arguments the event takes; suspend and resume leave it at 0. For "tap 960 540
        // 5" it is 2 while `args` has 3, so args[2], the '5', is reported as surplus.
        std::size_t used = 0;
        if (name == "down" || name == "move" || name == "up" || name == "tap") {
            if (!parsePosition(name, args, entry.event.position)) {
                return;
            }
            used = 2;
            // `tap` falls through to PointerDown like `down`; only the release flag tells them
            // apart.
            entry.event.kind = name == "move" ? InputEvent::Kind::PointerMove
                               : name == "up" ? InputEvent::Kind::PointerUp
                                              : InputEvent::Kind::PointerDown;
            entry.releaseOnNextPoll = name == "tap";
        } else if (name == "keydown" || name == "keyup" || name == "key") {
            if (!parseKey(name, args, entry.event.key)) {
                return;
            }
            used = 1;
            entry.event.kind =
                name == "keyup" ? InputEvent::Kind::KeyUp : InputEvent::Kind::KeyDown;
            entry.releaseOnNextPoll = name == "key";
        } else if (name == kSuspendWord || name == kResumeWord) {
            entry.event.kind =
                name == kSuspendWord ? InputEvent::Kind::Suspend : InputEvent::Kind::Resume;
        } else {
            error("unknown event " + quoted(name));
            return;
        }
        if (args.size() > used) {
            error("unexpected " + quoted(args[used]) + " at the end of the line");
            return;
        }
        entries_.push_back(entry);
    }

    bool parseTime(std::string_view word, double& time) {
        if (!checkNumber(parseNumber(word, time), word,
                         "expected a time in seconds, got " + quoted(word))) {
            return false;
        }
        if (time < 0) {
            error("time " + std::string(word) + " is before the start of the run");
            return false;
        }
        // Equal times pass, since several events may share a frame. When this fails, the previous
        // time is above 0 and so came from an earlier line, which means there is a previous word
        // to quote.
        if (time < previousTime_) {
            error("time " + std::string(word) + " is before the previous time " + previousWord_);
            return false;
        }
        previousTime_ = time;
        previousWord_ = word;
        return true;
    }

    bool parsePosition(std::string_view name, std::span<const std::string_view> args,
                       Vec2& position) {
        const std::string expected = "expected two numbers after " + quoted(name);
        if (args.size() < 2) {
            error(expected);
            return false;
        }
        // The && stops at the first bad number, so a line reports one problem at most. A
        // half-written position does no harm, as the caller drops the entry.
        return checkNumber(parseNumber(args[0], position.x), args[0], expected) &&
               checkNumber(parseNumber(args[1], position.y), args[1], expected);
    }

    bool parseKey(std::string_view name, std::span<const std::string_view> args, Key& key) {
        if (args.empty()) {
            error("expected a key name after " + quoted(name));
            return false;
        }
        // Tested before the name lookup, because the name table has no row for Key::Other and
        // would reject the word.
        if (args[0] == kUnnamedKey) {
            key = Key::Other;
            return true;
        }
        const std::optional<Key> named = keyFromName(args[0]);
        if (!named) {
            error("unknown key " + quoted(args[0]));
            return false;
        }
        key = *named;
        return true;
    }

    std::vector<ScriptEntry> entries_;
    std::string errors_;
    int line_ = 0;
    double previousTime_ = 0;
    std::string previousWord_;
};

// Copying the press keeps its key and position. Whatever is not a KeyDown becomes a PointerUp, so
// this suits only the presses that `key` and `tap` produce.
InputEvent releaseOf(const InputEvent& press) {
    InputEvent release = press;
    release.kind = press.kind == InputEvent::Kind::KeyDown ? InputEvent::Kind::KeyUp
                                                           : InputEvent::Kind::PointerUp;
    return release;
}

void appendFixed6(std::string& line, double value) {
    line += formatFixed(value, 6);
}

void appendShortest(std::string& line, float value) {
    line += formatShortest(value);
}

}  // namespace

Result<std::vector<ScriptEntry>> parseInputScript(std::string_view text) {
    return Parser().run(text);
}

ScriptedInput::ScriptedInput(std::vector<ScriptEntry> entries) : entries_(std::move(entries)) {}

void ScriptedInput::poll(double time, std::vector<InputEvent>& out) {
    // Releases of the previous poll's taps come first: they belong to this frame's start.
    out.insert(out.end(), pendingReleases_.begin(), pendingReleases_.end());
    // Cleared before the loop, which fills the list again with the releases for the next poll;
    // clearing afterwards would lose them and leave keys held.
    pendingReleases_.clear();
    // Stops at the first entry not yet due, hence the need for time order. A poll after a long gap
    // delivers everything that fell due meanwhile, in script order.
    while (next_ < entries_.size() && entries_[next_].time <= time + kDueTolerance) {
        const ScriptEntry& entry = entries_[next_++];
        out.push_back(entry.event);
        if (entry.releaseOnNextPoll) {
            pendingReleases_.push_back(releaseOf(entry.event));
        }
    }
}

InputRecorder::InputRecorder(std::ostream& out) : out_(out) {
    // The leading '#' makes the parser skip this line when the recording is read back.
    out_ << "# recorded input: seconds since the start of the run, then an event; pixels, origin "
            "bottom left\n";
    out_.flush();
}

void InputRecorder::record(double time, const InputEvent& event) {
    // Equal times are fine, as for several events in one frame. A decreasing time would give a
    // line that parseTime() rejects on replay.
    assert(time >= lastTime_ && "recorded times must not decrease");
    lastTime_ = time;
    std::string line;
    appendFixed6(line, time);
    switch (event.kind) {
        case InputEvent::Kind::PointerDown:
        case InputEvent::Kind::PointerMove:
        case InputEvent::Kind::PointerUp:
            // Only plain presses and releases are written, so a replayed `tap` comes out as a
            // `down` line and a later `up` line.
            line += event.kind == InputEvent::Kind::PointerDown   ? " down "
                    : event.kind == InputEvent::Kind::PointerMove ? " move "
                                                                  : " up ";
            appendShortest(line, event.position.x);
            line += ' ';
            appendShortest(line, event.position.y);
            break;
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp: {
            line += event.kind == InputEvent::Kind::KeyDown ? " keydown " : " keyup ";
            const std::string_view name = keyName(event.key);
            // Key::Other has no name; without the substitute the line would lack its key and fail
            // to parse.
            line += name.empty() ? kUnnamedKey : name;
            break;
        }
        case InputEvent::Kind::Suspend:
        case InputEvent::Kind::Resume:
            line += ' ';
            line += event.kind == InputEvent::Kind::Suspend ? kSuspendWord : kResumeWord;
            break;
    }
    line += '\n';
    out_ << line;
    // A run that crashes still leaves the input that led there.
    out_.flush();
}

}  // namespace platform
