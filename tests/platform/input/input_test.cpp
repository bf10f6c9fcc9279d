/*
 * Checks the path an input event takes through the program: script text is parsed into timed
 * entries, playback hands out the entries due at each poll, and a per-frame state turns the events
 * into down, held and up answers. The frame loop modelled here starts a new frame on the state
 * first, then applies that frame's events, then asks its questions. Recording closes the loop:
 * events written out as script text must parse and replay at the frames they came from. Small
 * builders make whole events, so that expected and actual lists can be compared directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/input_script.h"
#include "platform/input/input_state.h"

namespace platform {
namespace {

using Kind = InputEvent::Kind;

// The key slot gets a fixed filler, so expected pointer events agree with parsed ones even in a
// field that means nothing for a pointer.
InputEvent pointer(Kind kind, float x, float y) {
    return {kind, {x, y}, Key::Other};
}
// The position stays at its default here. A key event therefore carries a position that a consumer
// must ignore.
InputEvent key(Kind kind, Key k) {
    return {kind, {}, k};
}
// A suspend or resume event.
InputEvent away(Kind kind) {
    return {kind, {}, Key::Other};
}

// --- InputState ---------------------------------------------------------------------------

// The same edge rules hold for the pointer and for a named key; each case runs on both.
enum class Channel { Pointer, KeyP };

// Press and release use the same position and the same key, so a step sequence in the table
// differs only in its edges.
InputEvent press(Channel c) {
    return c == Channel::Pointer ? pointer(Kind::PointerDown, 5, 6) : key(Kind::KeyDown, Key::P);
}
InputEvent release(Channel c) {
    return c == Channel::Pointer ? pointer(Kind::PointerUp, 5, 6) : key(Kind::KeyUp, Key::P);
}

struct Seen {
    bool down, held, up;
    // Needed by EXPECT_EQ, both for a single value and for whole vectors of frames.
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const InputState& s, Channel c) {
    if (c == Channel::Pointer) {
        return {s.pointerWentDown(), s.pointerHeld(), s.pointerWentUp()};
    }
    return {s.keyWentDown(Key::P), s.keyHeld(Key::P), s.keyWentUp(Key::P)};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen.
// With it a failure prints the three flags by name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{down " << s.down << ", held " << s.held << ", up " << s.up << "}";
}

enum Step { Press, Release };

// The steps are applied in order within one frame, and the expectation is read once after the last
// of them. An empty list is a frame in which nothing happens.
struct Frame {
    std::vector<Step> steps;
    Seen expected;
};

struct EdgeCase {
    const char* name;
    std::vector<Frame> frames;
};

// Down and up are flags gathered over the frame, while held is the state after its last event.
// Press then release in one frame gives {true, false, true}: both edges show though nothing is
// held at the end. Release then press gives {true, true, true}. Two quick presses look the same as
// one, because edges are not counted.
const EdgeCase kEdgeCases[] = {
    {"press, hold, release, idle",
     {{{Press}, {true, true, false}},
      {{}, {false, true, false}},
      {{Release}, {false, false, true}},
      {{}, {false, false, false}}}},
    {"press and release in one frame",
     {{{Press, Release}, {true, false, true}}, {{}, {false, false, false}}}},
    {"release and press again in one frame",
     {{{Press}, {true, true, false}},
      {{Release, Press}, {true, true, true}},
      {{}, {false, true, false}}}},
    {"two quick presses in one frame", {{{Press, Release, Press, Release}, {true, false, true}}}},
};

TEST(InputStateTest, EdgesAcrossFrames) {
    for (Channel channel : {Channel::Pointer, Channel::KeyP}) {
        for (const EdgeCase& c : kEdgeCases) {
            SCOPED_TRACE(std::string(c.name) +
                         (channel == Channel::Pointer ? " (pointer)" : " (key P)"));
            // A new state for each case keeps a button left held by one case, as in the third,
            // from leaking into the next.
            InputState state;
            for (std::size_t f = 0; f < c.frames.size(); ++f) {
                SCOPED_TRACE("frame " + std::to_string(f));
                // Must come before the frame's events: it drops the edges of the previous frame
                // but keeps what is held.
                state.beginFrame();
                for (Step step : c.frames[f].steps) {
                    state.apply(step == Press ? press(channel) : release(channel));
                }
                EXPECT_EQ(seen(state, channel), c.frames[f].expected);
                // Only one channel moves in a case, so the any-press answer has to equal that
                // channel's down edge.
                EXPECT_EQ(state.anyWentDown(), c.frames[f].expected.down);
                // The other channel never moves.
                const Channel other =
                    channel == Channel::Pointer ? Channel::KeyP : Channel::Pointer;
                EXPECT_EQ(seen(state, other), (Seen{false, false, false}));
            }
        }
    }
}

TEST(InputStateTest, RepeatedKeyDownWhileHeldIsNotANewEdge) {
    InputState state;
    state.apply(key(Kind::KeyDown, Key::Space));
    // Clears the edge of the first press. Without this the checks below would still see that press
    // and could not tell whether the repeat had added one.
    state.beginFrame();
    state.apply(key(Kind::KeyDown, Key::Space));
    EXPECT_FALSE(state.keyWentDown(Key::Space));
    EXPECT_FALSE(state.anyWentDown());
    EXPECT_TRUE(state.keyHeld(Key::Space));
    // A different key is still an edge while the first is held.
    state.apply(key(Kind::KeyDown, Key::Return));
    EXPECT_TRUE(state.keyWentDown(Key::Return));
    EXPECT_FALSE(state.keyWentDown(Key::Space));
}

// A key without a name of its own still answers a "press any key" prompt, but must not be mistaken
// for one of the named keys.
TEST(InputStateTest, UnnamedKeyCountsOnlyForAnyKey) {
    InputState state;
    state.apply(key(Kind::KeyDown, Key::Other));
    EXPECT_TRUE(state.anyWentDown());
    for (Key k :
         {Key::Escape, Key::P, Key::I, Key::Q, Key::LeftAlt, Key::AltGr, Key::Space, Key::Return}) {
        EXPECT_FALSE(state.keyWentDown(k)) << keyName(k);
    }
    // The any-press flag is an edge too, so it lasts for one frame only.
    state.beginFrame();
    EXPECT_FALSE(state.anyWentDown());
}

TEST(InputStateTest, PointerPositionFollowsEveryPointerEventAndSurvivesFrames) {
    InputState state;
    state.apply(pointer(Kind::PointerDown, 10, 20));
    EXPECT_EQ(state.pointerPosition(), (Vec2{10, 20}));
    state.beginFrame();
    EXPECT_EQ(state.pointerPosition(), (Vec2{10, 20}));
    state.apply(pointer(Kind::PointerMove, 30.5f, 40));
    EXPECT_EQ(state.pointerPosition(), (Vec2{30.5f, 40}));
    // The press belongs to the frame before, and a move makes no edge of its own; the pointer is
    // still held because no release has come.
    EXPECT_FALSE(state.pointerWentDown());
    EXPECT_TRUE(state.pointerHeld());
    state.apply(pointer(Kind::PointerUp, 50, 60));
    EXPECT_EQ(state.pointerPosition(), (Vec2{50, 60}));
    // The key event carries a default position, which must not overwrite the pointer's last one.
    state.apply(key(Kind::KeyDown, Key::Q));
    EXPECT_EQ(state.pointerPosition(), (Vec2{50, 60}));
}

TEST(InputStateTest, KeyNamesRoundTrip) {
    // Stops one short of kKeyCount because Key::Other has to be the last enumerator: it has no
    // name and cannot make the round trip. A new named key belongs before it.
    for (std::size_t i = 0; i + 1 < kKeyCount; ++i) {
        const Key k = static_cast<Key>(i);
        ASSERT_FALSE(keyName(k).empty()) << i;
        EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
    }
    EXPECT_EQ(keyFromName("LeftAlt"), Key::LeftAlt);
    EXPECT_EQ(keyFromName("AltGr"), Key::AltGr);
    // Since this name is empty, looking up an empty string must fail explicitly rather than match
    // Key::Other. The word "Other" is no key name either; scripts write "*" for it. Lookup is
    // case-sensitive, so "p" is not P.
    EXPECT_TRUE(keyName(Key::Other).empty());
    EXPECT_EQ(keyFromName("Other"), std::nullopt);
    EXPECT_EQ(keyFromName("p"), std::nullopt);
    EXPECT_EQ(keyFromName(""), std::nullopt);
}

// --- Script parsing -----------------------------------------------------------------------

TEST(InputScriptTest, ParsesEveryEventKind) {
    // The text also varies the layout: blank and comment lines, leading spaces, a tab, a CRLF
    // ending, a comment glued to the last number and two entries sharing a time. None of these may
    // change the parsed events.
    const auto parsed = parseInputScript(
        "# seconds since the start of the run, then an event\n"
        "\n"
        "1.50 down 1500 200\n"
        "  1.60\tmove 1600.25 -3   # trailing comment\n"
        "2.00 up 1600 210\r\n"
        "3.00 key P\n"
        "3.00 keydown LeftAlt\n"
        "3.5 keyup LeftAlt\n"
        "4 tap 960 540#comment right after\n"
        "4 key *\n"
        "5 suspend\n"
        "5.25 resume # back\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The last field marks entries that playback must release by itself. It is true for "tap" and
    // "key", which are stored as plain downs, and false for the kinds whose release is a separate
    // script line.
    const std::vector<ScriptEntry> expected = {
        {1.5, pointer(Kind::PointerDown, 1500, 200), false},
        {1.6, pointer(Kind::PointerMove, 1600.25f, -3), false},
        {2.0, pointer(Kind::PointerUp, 1600, 210), false},
        {3.0, key(Kind::KeyDown, Key::P), true},
        {3.0, key(Kind::KeyDown, Key::LeftAlt), false},
        {3.5, key(Kind::KeyUp, Key::LeftAlt), false},
        {4.0, pointer(Kind::PointerDown, 960, 540), true},
        {4.0, key(Kind::KeyDown, Key::Other), true},
        {5.0, away(Kind::Suspend), false},
        {5.25, away(Kind::Resume), false},
    };
    EXPECT_EQ(*parsed, expected);
}

// One expected message per bad line, in line order and without line breaks; the test joins them.
struct ErrorCase {
    const char* text;
    std::vector<std::string> errors;
};

const ErrorCase kErrorCases[] = {
    {"1 down 1 2\n\n# c\n\n\n\n1 jump\n", {"line 7: unknown event 'jump'"}},
    {"\n\n1 down 5\n", {"line 3: expected two numbers after 'down'"}},
    {"1 move x 5\n", {"line 1: expected two numbers after 'move'"}},
    {"1 tap 5 12abc\n", {"line 1: expected two numbers after 'tap'"}},
    {"1 up 1 2 3\n", {"line 1: unexpected '3' at the end of the line"}},
    {"1 key P now\n", {"line 1: unexpected 'now' at the end of the line"}},
    {"1 suspend 5\n", {"line 1: unexpected '5' at the end of the line"}},
    {"2 key P\n1.5 key Q\n", {"line 2: time 1.5 is before the previous time 2"}},
    {"-1 key P\n", {"line 1: time -1 is before the start of the run"}},
    {"soon key P\n", {"line 1: expected a time in seconds, got 'soon'"}},
    {"1.0.0 key P\n", {"line 1: expected a time in seconds, got '1.0.0'"}},
    {"1\n", {"line 1: expected an event after the time"}},
    {"1 key\n", {"line 1: expected a key name after 'key'"}},
    {"1 keydown Shift\n", {"line 1: unknown key 'Shift'"}},
    {"1 keyup Other\n", {"line 1: unknown key 'Other'"}},
    {"1 down nan 3\n", {"line 1: 'nan' is not a finite number"}},
    {"inf key P\n", {"line 1: 'inf' is not a finite number"}},
    {"1 move 3 1e99\n", {"line 1: '1e99' is out of range"}},
    {"1 jump\n2 key P\n0.5 tap 1 2\n3 down 1\n",
     {"line 1: unknown event 'jump'", "line 3: time 0.5 is before the previous time 2",
      "line 4: expected two numbers after 'down'"}},
};

TEST(InputScriptTest, ReportsEveryBadLineWithItsNumber) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseInputScript(c.text);
        // A failed script holds no entries at all: it is never half played.
        ASSERT_FALSE(parsed.ok());
        std::string lines;
        for (const std::string& e : c.errors) {
            // The separator goes before every message but the first, so the expected text has no
            // newline at its end.
            lines += (lines.empty() ? "" : "\n") + e;
        }
        EXPECT_EQ(parsed.error(), lines);
    }
}

// Times may repeat but not go back. A text without events is a valid script with nothing to play.
TEST(InputScriptTest, EqualTimesAndEmptyTextAreFine) {
    EXPECT_TRUE(parseInputScript("").ok());
    EXPECT_TRUE(parseInputScript("# only a comment").ok());
    const auto parsed = parseInputScript("2 key P\n2 key Q\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->size(), 2u);
}

// --- Scripted playback --------------------------------------------------------------------

std::vector<InputEvent> pollAt(ScriptedInput& input, double time) {
    // Starting from an empty vector makes the result exactly what this one poll delivered.
    std::vector<InputEvent> events;
    input.poll(time, events);
    return events;
}

// Callers must pass text that parses. The check is EXPECT_TRUE because the ASSERT macros return
// without a value, which does not compile in a function that returns one.
ScriptedInput scripted(std::string_view text) {
    auto parsed = parseInputScript(text);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
    return ScriptedInput(std::move(*parsed));
}

TEST(ScriptedInputTest, KeyAndTapReleaseOnTheNextPoll) {
    ScriptedInput input = scripted("1.0 tap 960 540\n1.0 key P\n");
    EXPECT_TRUE(pollAt(input, 0.5).empty());
    EXPECT_EQ(pollAt(input, 1.0), (std::vector<InputEvent>{pointer(Kind::PointerDown, 960, 540),
                                                           key(Kind::KeyDown, Key::P)}));
    // No script entries are left, but two releases are still owed, so playback is not over until
    // the next poll delivers them, in the order of the presses.
    EXPECT_FALSE(input.finished());
    EXPECT_EQ(
        pollAt(input, 1.0 + 1.0 / 60),
        (std::vector<InputEvent>{pointer(Kind::PointerUp, 960, 540), key(Kind::KeyUp, Key::P)}));
    EXPECT_TRUE(input.finished());
    EXPECT_TRUE(pollAt(input, 2.0).empty());
}

// Were the release delivered in the same poll as the press, held would never be true in any frame.
// Delaying it by one poll gives the game one full frame of a held pointer, at 0.1, and the up edge
// at 0.2.
TEST(ScriptedInputTest, TapIsSeenAsAPressThenAReleaseInTheNextFrame) {
    ScriptedInput input = scripted("0.1 tap 10 20\n");
    InputState state;
    std::vector<Seen> frames;
    for (double t : {0.0, 0.1, 0.2, 0.3}) {
        state.beginFrame();
        for (const InputEvent& e : pollAt(input, t)) {
            state.apply(e);
        }
        frames.push_back(seen(state, Channel::Pointer));
    }
    EXPECT_EQ(frames, (std::vector<Seen>{
                          {false, false, false},
                          {true, true, false},
                          {false, false, true},
                          {false, false, false},
                      }));
    EXPECT_EQ(state.pointerPosition(), (Vec2{10, 20}));
}

// The owed release must go first. With the order reversed, the new down would arrive while the
// pointer is still held and make no edge, and the old release would then let go of it.
TEST(ScriptedInputTest, ReleaseComesBeforeTheNextPollsOwnEvents) {
    ScriptedInput input = scripted("1 tap 1 1\n1.01 down 2 2\n");
    EXPECT_EQ(pollAt(input, 1.0).size(), 1u);
    EXPECT_EQ(pollAt(input, 1.02), (std::vector<InputEvent>{pointer(Kind::PointerUp, 1, 1),
                                                            pointer(Kind::PointerDown, 2, 2)}));
}

// P lies half a microsecond after the first poll and is already due. Q is two microseconds away at
// 1.000001 and is held back, then one microsecond away at 1.000002 and delivered. Recording
// depends on this slack: times are written with six decimals, so 1/60 becomes 0.016667, slightly
// later than the frame it came from, and would otherwise replay a frame late.
TEST(ScriptedInputTest, DueWithinAMicrosecondOfThePollTime) {
    ScriptedInput input = scripted("1.0000005 key P\n1.000003 key Q\n");
    EXPECT_EQ(pollAt(input, 1.0), (std::vector<InputEvent>{key(Kind::KeyDown, Key::P)}));
    EXPECT_EQ(pollAt(input, 1.000001), (std::vector<InputEvent>{key(Kind::KeyUp, Key::P)}));
    EXPECT_EQ(pollAt(input, 1.000002), (std::vector<InputEvent>{key(Kind::KeyDown, Key::Q)}));
}

// A long frame must not lose or merge events: all that fell due since the last poll come out
// together, and later ones stay queued.
TEST(ScriptedInputTest, EventsOfManyFramesArriveInOrderInOnePoll) {
    ScriptedInput input = scripted("0.1 down 1 1\n0.2 move 2 2\n0.3 up 3 3\n0.9 key I\n");
    EXPECT_EQ(pollAt(input, 0.5), (std::vector<InputEvent>{pointer(Kind::PointerDown, 1, 1),
                                                           pointer(Kind::PointerMove, 2, 2),
                                                           pointer(Kind::PointerUp, 3, 3)}));
    EXPECT_FALSE(input.finished());
}

// --- Record and replay --------------------------------------------------------------------

// A small deterministic generator, so the recorded session is the same on every run.
class Lcg {
public:
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
    std::uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    // Gives 0 to n - 1; n must not be zero. The low bits are shifted out because in a generator of
    // this kind they repeat after short periods.
    std::uint32_t below(std::uint32_t n) { return (next() >> 8) % n; }

private:
    std::uint32_t state_ = 12345;
};

TEST(InputRecorderTest, ReplayGivesTheSameEventsAtTheSameFrames) {
    constexpr int kFrames = 20000;  // over five minutes: the accumulated time drifts off 1/60 * n
    constexpr double kFrameTime = 1.0 / 60;
    Lcg random;
    const Key keys[] = {Key::Escape, Key::P,     Key::I,      Key::Q,    Key::LeftAlt,
                        Key::AltGr,  Key::Space, Key::Return, Key::Other};
    std::vector<std::vector<InputEvent>> played(kFrames);
    for (auto& frame : played) {
        // Leaves about two frames in three empty, so an event replayed a frame early or late shows
        // up as a mismatch.
        if (random.below(3) != 0) {
            continue;
        }
        const std::uint32_t count = 1 + random.below(3);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Relies on the event kinds being numbered 0 to 6; a new kind needs a larger bound
            // here.
            const Kind kind = static_cast<Kind>(random.below(7));
            // Fractional positions that have no short decimal form, and negative ones off screen.
            const float x = static_cast<float>(random.below(200000)) / 97.0f - 50.0f;
            // Both coordinates are drawn in statements of their own, even for events that do not
            // use them. Drawn inside a call's arguments, their order would be unspecified and the
            // session could differ between compilers.
            const float y = static_cast<float>(random.below(120000)) / 7.0f;
            frame.push_back(kind == Kind::KeyDown || kind == Kind::KeyUp
                                ? key(kind, keys[random.below(std::size(keys))])
                            : kind == Kind::Suspend || kind == Kind::Resume ? away(kind)
                                                                            : pointer(kind, x, y));
        }
    }

    std::ostringstream recording;
    InputRecorder recorder(recording);
    double time = 0;
    for (const auto& frame : played) {
        // The replay loop must add up time in the same way, starting from zero and adding before
        // use, so that both loops reach identical doubles for each frame.
        time += kFrameTime;
        for (const InputEvent& e : frame) {
            recorder.record(time, e);
        }
    }

    // Read while the recorder is still alive, so each record must already have reached the stream.
    auto parsed = parseInputScript(recording.str());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ScriptedInput replay(std::move(*parsed));
    time = 0;
    for (int f = 0; f < kFrames; ++f) {
        time += kFrameTime;
        // Stops at the first wrong frame, since one shifted event could make thousands of later
        // frames fail as well.
        ASSERT_EQ(pollAt(replay, time), played[f]) << "frame " << f;
    }
    EXPECT_TRUE(replay.finished());
}

TEST(InputRecorderTest, WritesAHeaderThenOneReadableLineAnEvent) {
    std::ostringstream out;
    InputRecorder recorder(out);
    recorder.record(1.5, pointer(Kind::PointerDown, 1500, 200.25f));
    recorder.record(2.0, key(Kind::KeyUp, Key::AltGr));
    recorder.record(2.0, key(Kind::KeyDown, Key::Other));
    recorder.record(3.0, away(Kind::Suspend));
    recorder.record(4.0, away(Kind::Resume));
    const std::string text = out.str();
    // Searching backwards from position 0 tests for a prefix. The header must be a comment so that
    // the parser skips it when the recording is played back.
    ASSERT_EQ(text.rfind("# ", 0), 0u) << text;
    // The leading newline shows that the first event starts a line of its own, without fixing the
    // header's wording. The nameless key is written as "*", which the parser reads back as
    // Key::Other.
    EXPECT_NE(text.find("\n1.500000 down 1500 200.25\n2.000000 keyup AltGr\n2.000000 keydown *\n"
                        "3.000000 suspend\n4.000000 resume\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace platform
