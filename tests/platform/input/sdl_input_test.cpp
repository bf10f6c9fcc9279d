/*
 * Feeds hand-built SDL events to the input layer and compares what comes out with the expected
 * list of InputEvents. Small builders fill in just the fields a case needs, and `handled` passes
 * one event through a SdlInput and returns what that event produced. The input remembers things
 * between events, such as who holds the pointer and whether closing was asked for, so the step
 * tables run in order on one instance. Suspending is checked in two parts: the translation of one
 * SDL event into a change of reason, and the set of reasons that turns such changes into Suspend
 * and Resume.
 */
#include "platform/input/sdl/sdl_input.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The zeroed event leaves `button.which` at 0, an ordinary mouse. A case that wants the mouse
// events SDL makes from touches has to set `which` itself.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Only the scancode is filled in and `keysym.sym` stays 0, so the mapping under test can depend on
// the key's physical place alone, not on the keyboard layout.
SDL_Event key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window with y running down, not in pixels. With
// `fullWindow`, (0.5, 0.25) is pixel (640, 180), which is (640, 540) in the picture. The default
// device 1 stands for a real touch device; SDL_MOUSE_TOUCHID marks touches SDL makes from the
// mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

/// A 1280x720 window whose picture fills it.
PointerMapping fullWindow() {
    // The order is window width and height, renderer width and height, then the picture's offset
    // and size in renderer pixels.
    return {1280, 720, 1280, 720, 0, 0, 1280, 720};
}

// The vector is new for each call, so the result holds what this one event caused, while the state
// inside `input` carries over to the next call.
std::vector<InputEvent> handled(SdlInput& input, const SDL_Event& e) {
    std::vector<InputEvent> out;
    input.handle(e, out);
    return out;
}

TEST(SdlInput, WindowPointsLandInThePictureWithTheOriginAtItsBottomLeft) {
    struct Case {
        const char* name;
        PointerMapping mapping;
        Vec2 window, picture;
    };
    // 1280x800: 40-pixel bars above and below a 1280x720 picture. On a screen of double
    // density the window counts half the pixels the renderer draws.
    const PointerMapping barred{1280, 800, 1280, 800, 0, 40, 1280, 720};
    const PointerMapping dense{640, 400, 1280, 800, 0, 40, 1280, 720};
    // 180 + 640 + 180 = 1000: the bars stand left and right of the picture, and its height equals
    // the window's.
    const PointerMapping pillars{1000, 360, 1000, 360, 180, 0, 640, 360};
    // A window point is scaled to renderer pixels, moved by the picture's offset and then flipped
    // in y. In the dense case (50, 20) doubles to (100, 40), loses the 40-pixel bar to give (100,
    // 0), and flips to (100, 720). Points on a bar are not clamped: 100 - 180 gives x = -80.
    const Case cases[] = {
        {"top left", fullWindow(), {10, 0}, {10, 720}},
        {"near the bottom", fullWindow(), {5, 700}, {5, 20}},
        {"the picture's top left below the bar", barred, {100, 40}, {100, 720}},
        {"the picture's bottom right above the bar", barred, {1280, 760}, {1280, 0}},
        {"double density", dense, {50, 20}, {100, 720}},
        {"beside the picture, left of it", pillars, {100, 180}, {-80, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mapping.toPicture(c.window.x, c.window.y), c.picture);
    }
}

TEST(SdlInput, TheLeftButtonDrivesThePointerAndSdlsMouseCopiesOfTouchesAreDropped) {
    using Kind = InputEvent::Kind;
    SdlInput input(fullWindow);
    const std::vector<InputEvent> none;
    EXPECT_EQ(handled(input, mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2)), none);
    // Moves are reported with no button held, and the refused right press before this one changes
    // nothing about that.
    EXPECT_EQ(handled(input, mouseMotion(5, 700)),
              (std::vector<InputEvent>{{Kind::PointerMove, {5, 20}}}));
    EXPECT_EQ(handled(input, mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0)),
              (std::vector<InputEvent>{{Kind::PointerDown, {10, 720}}}));
    EXPECT_EQ(handled(input, mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2)),
              (std::vector<InputEvent>{{Kind::PointerUp, {1, 718}}}));
    // The same event gave a PointerUp one line earlier. The difference is the state: that release
    // ended the press, so no up is sent without a matching down.
    EXPECT_EQ(handled(input, mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2)), none)
        << "a release without a press";

    // SDL can send mouse events copied from touches beside the finger events themselves. Passing
    // both on would make one tap arrive twice, so the copies are recognised by their `which` and
    // dropped, moves included.
    SDL_Event copy = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0);
    copy.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_EQ(handled(input, copy), none);
    EXPECT_EQ(handled(input, mouseMotion(10, 0, SDL_TOUCH_MOUSEID)), none);
}

TEST(SdlInput, TheFirstFingerDownOwnsThePointerUntilItLifts) {
    using Kind = InputEvent::Kind;
    struct Step {
        const char* name;
        SDL_Event event;
        std::vector<InputEvent> events;
    };
    // Each step relies on the holder left by the steps before it, so the order matters. Whichever
    // source presses first, finger or mouse, holds the pointer until it lets go. A press refused
    // meanwhile has its moves and its release refused too, as with finger 2 and the first mouse
    // press. For finger 1, 0.75 * 1280 = 960 and 720 - 0.5 * 720 = 360.
    const Step steps[] = {
        {"finger 1 down",
         finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f),
         {{Kind::PointerDown, {640, 540}}}},
        {"finger 2 down", finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f), {}},
        {"finger 2 moves", finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f), {}},
        {"finger 1 moves",
         finger(SDL_FINGERMOTION, 1, 0.75f, 0.5f),
         {{Kind::PointerMove, {960, 360}}}},
        {"the mouse moves", mouseMotion(5, 5), {}},
        {"the mouse presses", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5), {}},
        {"the mouse lets go", mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5), {}},
        {"finger 2 lifts", finger(SDL_FINGERUP, 2, 0.2f, 0.2f), {}},
        {"finger 1 lifts", finger(SDL_FINGERUP, 1, 0.75f, 0.5f), {{Kind::PointerUp, {960, 360}}}},
        {"finger 1 moves after lifting", finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f), {}},
        {"a touch SDL makes from the mouse",
         finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
         {}},
        {"the mouse presses",
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5),
         {{Kind::PointerDown, {5, 715}}}},
        {"finger 3 down while the mouse holds", finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), {}},
        {"the mouse drags", mouseMotion(6, 5), {{Kind::PointerMove, {6, 715}}}},
        {"the mouse lets go",
         mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 6, 5),
         {{Kind::PointerUp, {6, 715}}}},
        {"finger 4 down on a free pointer",
         finger(SDL_FINGERDOWN, 4, 0, 1),
         {{Kind::PointerDown, {0, 0}}}},
    };
    // One input serves the whole table; a new one for each step would forget who holds the
    // pointer.
    SdlInput input(fullWindow);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(handled(input, step.event), step.events);
    }
}

TEST(SdlInput, KeysMapToTheNamedKeysAndRepeatsAreDropped) {
    // Two scancodes share Escape, the second being the back button. A key without a name of its
    // own, such as Z here, still gives events, as Key::Other.
    const struct {
        SDL_Scancode code;
        Key expected;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_P, Key::P},           {SDL_SCANCODE_I, Key::I},
        {SDL_SCANCODE_Q, Key::Q},           {SDL_SCANCODE_LALT, Key::LeftAlt},
        {SDL_SCANCODE_RALT, Key::AltGr},    {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_RETURN, Key::Return}, {SDL_SCANCODE_Z, Key::Other},
    };
    SdlInput input(fullWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        EXPECT_EQ(handled(input, key(SDL_KEYDOWN, c.code)),
                  (std::vector<InputEvent>{{InputEvent::Kind::KeyDown, {}, c.expected}}));
        EXPECT_EQ(handled(input, key(SDL_KEYUP, c.code)),
                  (std::vector<InputEvent>{{InputEvent::Kind::KeyUp, {}, c.expected}}));
    }
    // P was released in the loop above, so nothing but the `repeat` flag tells this event from a
    // fresh press.
    EXPECT_TRUE(handled(input, key(SDL_KEYDOWN, SDL_SCANCODE_P, 1)).empty());
}

TEST(SdlInput, ClosingTheWindowIsARequestNotAnEvent) {
    SdlInput input(fullWindow);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input.closeRequested());
    // The request is kept as a flag that is read through closeRequested(), so a caller that looks
    // just at the event list would miss it.
    EXPECT_TRUE(handled(input, quit).empty());
    EXPECT_TRUE(input.closeRequested());
}

SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event appEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(SdlInput, WindowAndAppEventsRaiseAndClearSuspendReasons) {
    using R = SuspendReason;
    struct Case {
        SDL_Event event;
        std::optional<SuspendChange> change;
    };
    // Reasons come in raise and clear pairs. Minimised has two ways to clear, since a restored
    // window and a maximised one are both no longer minimised. Events that say nothing about
    // suspending give no change at all, which differs from a change to false.
    const Case cases[] = {
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), SuspendChange{R::FocusLost, true}},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), SuspendChange{R::FocusLost, false}},
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), SuspendChange{R::Minimised, true}},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), SuspendChange{R::Minimised, false}},
        {windowEvent(SDL_WINDOWEVENT_MAXIMIZED), SuspendChange{R::Minimised, false}},
        {windowEvent(SDL_WINDOWEVENT_HIDDEN), SuspendChange{R::Hidden, true}},
        {windowEvent(SDL_WINDOWEVENT_SHOWN), SuspendChange{R::Hidden, false}},
        {appEvent(SDL_APP_WILLENTERBACKGROUND), SuspendChange{R::Background, true}},
        {appEvent(SDL_APP_DIDENTERFOREGROUND), SuspendChange{R::Background, false}},
        {windowEvent(SDL_WINDOWEVENT_MOVED), std::nullopt},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), std::nullopt},
        {appEvent(SDL_APP_LOWMEMORY), std::nullopt},
        {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("event type " + std::to_string(c.event.type) + " window event " +
                     std::to_string(c.event.window.event));
        // The translation keeps no memory: a gained focus gives a clear even when no loss came
        // before it. Ignoring such a clear is left to SuspendReasons, as the first step of the
        // next test shows.
        EXPECT_EQ(translateSdlSuspend(c.event), c.change);
    }
    // Through the input, the first reason raised suspends the game and nothing else arrives.
    SdlInput input(fullWindow);
    // A Suspend carries no position or key of its own, so the empty point and Key::Other are just
    // the values those fields hold when unused.
    EXPECT_EQ(handled(input, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)),
              (std::vector<InputEvent>{{InputEvent::Kind::Suspend, {}, Key::Other}}));
}

TEST(SdlInput, OverlappingReasonsMakeOneSuspensionUntilTheLastClears) {
    using R = SuspendReason;
    using Kind = InputEvent::Kind;
    struct Step {
        SuspendChange change;
        std::optional<Kind> event;
    };
    // The reasons form a set, not a counter: FocusLost is raised twice and a single clear removes
    // it. The held set goes from focus to focus and minimised, to minimised, to minimised and
    // background, to background, to empty. Only the changes from empty and back to empty give an
    // event.
    const Step steps[] = {
        {{R::Minimised, false}, std::nullopt},  // a restore with nothing held
        {{R::FocusLost, true}, Kind::Suspend},  {{R::Minimised, true}, std::nullopt},
        {{R::FocusLost, true}, std::nullopt},   // repeated
        {{R::FocusLost, false}, std::nullopt},  // still minimised
        {{R::Background, true}, std::nullopt},  {{R::Minimised, false}, std::nullopt},
        {{R::Background, false}, Kind::Resume}, {{R::Hidden, true}, Kind::Suspend},
        {{R::Hidden, false}, Kind::Resume},
    };
    SuspendReasons reasons;
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        const std::optional<InputEvent> event = reasons.apply(step.change);
        // The assert must stop the test on a mismatch, because the comparison below dereferences
        // `step.event` whenever `event` holds a value.
        ASSERT_EQ(event.has_value(), step.event.has_value());
        if (event) {
            EXPECT_EQ(event->kind, *step.event);
        }
    }
    EXPECT_FALSE(reasons.suspended());
}

}  // namespace
}  // namespace platform
