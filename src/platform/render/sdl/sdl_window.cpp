/*
 * Opens an SDL window with an accelerated renderer and presents the two as one Window. openWindow
 * starts SDL's video subsystem, then makes the window, the renderer and the device, undoing the
 * earlier steps when a later one fails. SdlWindow then holds all three and releases them in
 * reverse order. Its input source calls back into pointerMapping, which combines the window's size
 * with the device's output size.
 */
#include <SDL.h>

#include <memory>

#include "platform/input/sdl/sdl_input.h"
#include "platform/render/sdl/sdl_device.h"
#include "platform/render/window.h"

namespace platform {
namespace {

class SdlWindow : public Window {
public:
    SdlWindow(SDL_Window* window, std::unique_ptr<sdl::SdlDevice> device)
        : window_(window),
          device_(std::move(device)),
          input_([this] { return pointerMapping(); }) {}
    ~SdlWindow() override {
        // The renderer belongs to the window, so the device that owns it has to go first, and the
        // video subsystem last.
        device_.reset();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    RenderDevice& device() override { return *device_; }
    InputSource& input() override { return input_; }
    bool closeRequested() const override { return input_.closeRequested(); }
    bool fullScreen() const override {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so desktop full screen counts too.
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    bool setResolution(int width, int height, bool fullScreen) override {
        if (fullScreen) {
            SDL_SetWindowSize(window_, width, height);
            return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        }
        // Full screen is left before resizing, so that the size applies to an ordinary window; if
        // leaving fails, the size stays as it was.
        if (SDL_SetWindowFullscreen(window_, 0) != 0) {
            return false;
        }
        SDL_SetWindowSize(window_, width, height);
        return true;
    }

    // With no event to fill in, SDL leaves the one that ended the wait in the queue, for the input
    // source to read.
    void waitForEvent(int milliseconds) override { SDL_WaitEventTimeout(nullptr, milliseconds); }

    bool openUrl(std::string_view url) override {
        return SDL_OpenURL(std::string(url).c_str()) == 0;
    }

private:
    // Sizes are read anew on each call, so a resize needs no notice. On a high-density display
    // they differ: a window of 1280x720 may have an output of 2560x1440. A window size of zero is
    // passed on as 1.
    PointerMapping pointerMapping() const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const PixelRect out = device_->outputSize();
        const PixelRect box = letterbox(out);
        return {float(ww > 0 ? ww : 1), float(wh > 0 ? wh : 1), float(out.w), float(out.h),
                float(box.x),           float(box.y),           float(box.w), float(box.h)};
    }

    SDL_Window* window_;
    std::unique_ptr<sdl::SdlDevice> device_;
    SdlInput input_;
};

}  // namespace

Result<std::unique_ptr<Window>> openWindow(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Error{std::string("SDL_Init(video): ") + SDL_GetError()};
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (!window) {
        // The message is copied before the clean-up, whose SDL calls could replace it.
        Error error{std::string("SDL_CreateWindow: ") + SDL_GetError()};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return error;
    }
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (settings.vsync) {
        rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, rendererFlags);
    if (!renderer) {
        Error error{std::string("SDL_CreateRenderer: ") + SDL_GetError()};
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return error;
    }
    return std::unique_ptr<Window>(
        std::make_unique<SdlWindow>(window, std::make_unique<sdl::SdlDevice>(renderer, nullptr)));
}

}  // namespace platform
