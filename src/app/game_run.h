#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "app/frame_clock.h"
#include "app/options.h"
#include "platform/input/input_script.h"
#include "platform/render/window.h"

namespace platform {
class ComponentRegistry;
}

namespace zhuxi {

/// The fixed frame time of headless runs, so that a run repeats exactly.
inline constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

class GameSession;

/// One run of the game as the command line asks for it: its window (if any), session and
/// input, stepped one frame at a time by whoever drives the frames (a loop, or a web page).
class GameRun {
public:
    /// The run, started in its first scene; or none after saying why to `messages`, with the
    /// process exit code in `exitCode` (1 a failed start, 2 bad input files).
    static std::unique_ptr<GameRun> open(const Options& options,
                                         const platform::ComponentRegistry& registry,
                                         std::ostream& messages, int& exitCode);
    ~GameRun();

    /// The frames asked for have run, or the window was closed.
    bool finished() const;
    /// The game asked to quit (the player chose to leave).
    bool quitRequested() const;
    bool headless() const { return headless_; }
    GameSession& session() { return *session_; }

    /// One frame: the fixed frame time when headless, else the time that passed.
    void step();
    /// Reports the run and writes the store dump asked for; returns the exit code.
    int finish(std::ostream& messages);

private:
    explicit GameRun(const Options& options);

    Options options_;
    std::unique_ptr<platform::ScriptedInput> input_;
    std::vector<platform::InputEvent> windowEvents_;
    std::ofstream recordFile_;
    std::optional<platform::InputRecorder> recorder_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<GameSession> session_;
    FrameClock clock_;
    std::uint64_t frames_ = 0;
    std::uint64_t ran_ = 0;
    bool headless_ = false;
};

/// Runs the game: in a window until it is closed (or for the frames asked for), or, with
/// `options.headless`, without one for the frames asked for at a fixed frame time. Reports
/// problems to `messages`; returns the process exit code (0 success, 1 a failed run, 2 bad
/// input files).
int runGame(const Options& options, const platform::ComponentRegistry& registry,
            std::ostream& messages);

}  // namespace zhuxi
