#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_source.h"
#include "platform/render/render_device.h"

namespace platform {

struct WindowSettings {
    std::string title = "zhuxi";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool vsync = true;
};

/// The game's window with its accelerated renderer and its input: the system's mouse, touch
/// and key events as `InputEvent`s, with pointer positions in pixels of the letterboxed 16:9
/// picture (origin bottom left), and its losing and regaining the player (focus, minimising,
/// the app's background) as `Suspend` and `Resume` events.
/// Runs under `SDL_VIDEODRIVER=offscreen` without a display.
class Window {
public:
    virtual ~Window() = default;

    virtual RenderDevice& device() = 0;
    /// The input source of play.
    virtual InputSource& input() = 0;
    /// The system asked the program to close (window closed, phone back key is a key event).
    virtual bool closeRequested() const = 0;
    /// Window size in screen coordinates; full screen uses the display's mode.
    virtual bool setResolution(int width, int height, bool fullScreen) = 0;
    virtual bool fullScreen() const = 0;
    /// Sleeps until the system has an event for the window, or `milliseconds` have passed; the
    /// event stays queued for the next poll. For a suspended game, which has nothing to draw.
    virtual void waitForEvent(int milliseconds) = 0;
    /// Opens a web address in the system's browser (never through a shell).
    virtual bool openUrl(std::string_view url) = 0;
};

/// The window, or the SDL call that failed when none can be opened.
Result<std::unique_ptr<Window>> openWindow(const WindowSettings& settings);

/// The largest 16:9 rectangle centred in `output`: the letterbox the game draws in.
PixelRect letterbox(PixelRect output);

}  // namespace platform
