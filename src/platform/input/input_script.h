#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"
#include "platform/input/input_source.h"
#include "platform/input/input_state.h"

namespace platform {

// The text format of timed input, read for replays and written by recordings:
//
//   # seconds since the start of the run, then an event; pixels, origin bottom left
//   1.50 down 1500 200
//   1.60 move 1600 210
//   2.00 up 1600 210
//   3.00 keydown P
//   3.20 keyup P
//   3.50 key P              # down now, up on the next poll
//   4.00 tap 960 540        # pointer down now, up at the same place on the next poll
//   5.00 suspend            # the app loses the player (focus, minimised, background)
//   9.00 resume
//
// `#` starts a comment anywhere; blank lines are fine; times never decrease. A key is named as
// keyName() names it, or `*` for a key the game does not name (Key::Other), which still counts for
// "any key went down".

/// One line of a script.
struct ScriptEntry {
    /// Seconds since the start of the run.
    double time = 0;
    InputEvent event;
    /// Set by `key` and `tap`: the matching release (same key, same position) follows on the poll
    /// after the one that delivers `event`.
    bool releaseOnNextPoll = false;

    friend bool operator==(const ScriptEntry&, const ScriptEntry&) = default;
};

/// Reads the whole text and reports every bad line, not just the first: the entries, or, if
/// anything is wrong, one line of the error a problem, in line order, each starting "line N: ".
Result<std::vector<ScriptEntry>> parseInputScript(std::string_view text);

/// Plays parsed entries back. An entry is due when its time is at most the poll time + 1e-6 s:
/// recordings write frame times with 6 decimals, so a rounded time may lie just past its frame.
class ScriptedInput : public InputSource {
public:
    /// `entries` in time order, as parseInputScript() returns them.
    explicit ScriptedInput(std::vector<ScriptEntry> entries);

    void poll(double time, std::vector<InputEvent>& out) override;

    /// Every entry delivered and no release left to send.
    bool finished() const { return next_ == entries_.size() && pendingReleases_.empty(); }

private:
    std::vector<ScriptEntry> entries_;
    std::size_t next_ = 0;
    std::vector<InputEvent> pendingReleases_;
};

/// Writes applied events in the script format, so that a run can be replayed exactly: times with
/// 6 decimals and positions in the shortest form that reads back as the same float.
class InputRecorder {
public:
    /// Writes a header comment at once. `out` must outlive the recorder.
    explicit InputRecorder(std::ostream& out);

    /// `time`: the frame time the event was applied at, in seconds since the start of the run;
    /// never less than the previous one.
    void record(double time, const InputEvent& event);

private:
    std::ostream& out_;
    double lastTime_ = 0;
};

}  // namespace platform
