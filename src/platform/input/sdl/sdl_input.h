#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/input/input_source.h"
#include "platform/input/input_state.h"
#include "platform/input/suspend_reasons.h"

namespace platform {

/// Where window coordinates land in the picture the game draws.
struct PointerMapping {
    /// The window in SDL's window coordinates, and the renderer's output in pixels (larger on
    /// high-density screens).
    float windowWidth = 1, windowHeight = 1;
    float outputWidth = 1, outputHeight = 1;
    /// The picture within the output, in output pixels from its top left.
    float pictureX = 0, pictureY = 0, pictureWidth = 1, pictureHeight = 1;

    /// A point of the window (origin top left) in pixels of the picture, origin bottom left.
    Vec2 toPicture(float x, float y) const;
};

/// The input of play: SDL's events as `InputEvent`s. Mouse and touch feed the one pointer: the
/// first finger down (or the left button) owns it until it lifts, and other fingers and the
/// mouse are ignored meanwhile. Window and app events become suspend and resume events; key
/// repeats are not events.
class SdlInput : public InputSource {
public:
    /// `mapping` is asked for the window's current geometry at each pointer event.
    explicit SdlInput(std::function<PointerMapping()> mapping) : mapping_(std::move(mapping)) {}

    /// Takes every event waiting in SDL's queue.
    void poll(double time, std::vector<InputEvent>& out) override;
    /// Appends what one SDL event stands for to `out`, if anything.
    void handle(const SDL_Event& event, std::vector<InputEvent>& out);

    /// The system asked the program to close (the window closed; the phone's back key is a key).
    bool closeRequested() const { return closeRequested_; }

private:
    enum class Owner { None, Mouse, Finger };
    void pointer(InputEvent::Kind kind, Vec2 window, std::vector<InputEvent>& out) const;
    void handleFinger(const SDL_TouchFingerEvent& finger, Uint32 type,
                      std::vector<InputEvent>& out);

    std::function<PointerMapping()> mapping_;
    Owner owner_ = Owner::None;
    SDL_FingerID finger_ = 0;
    SuspendReasons suspension_;
    bool closeRequested_ = false;
};

/// The suspend reason an SDL window or app event raises or clears, if any: focus lost and
/// gained, minimised and restored, hidden and shown (a browser tab), and the app entering the
/// background and coming back to the foreground.
std::optional<SuspendChange> translateSdlSuspend(const SDL_Event& event);

}  // namespace platform
