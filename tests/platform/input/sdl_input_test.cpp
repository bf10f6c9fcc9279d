#include "platform/input/sdl/sdl_input.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

TEST(SdlInput, PointerEventsFlipToABottomLeftOrigin) {
    using Kind = InputEvent::Kind;
    const auto down =
        translateSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0), 720);
    ASSERT_TRUE(down);
    EXPECT_EQ(*down, (InputEvent{Kind::PointerDown, {10, 720}, Key::Other}));

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 700;
    EXPECT_EQ(*translateSdlEvent(motion, 720),
              (InputEvent{Kind::PointerMove, {5, 20}, Key::Other}));

    const auto up = translateSdlEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2), 100);
    EXPECT_EQ(*up, (InputEvent{Kind::PointerUp, {1, 98}, Key::Other}));
    EXPECT_FALSE(translateSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2), 100));
}

TEST(SdlInput, KeysMapToTheNamedKeysAndRepeatsAreDropped) {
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
    for (const auto& c : cases) {
        const auto down = translateSdlEvent(key(SDL_KEYDOWN, c.code), 720);
        ASSERT_TRUE(down) << SDL_GetScancodeName(c.code);
        EXPECT_EQ(down->kind, InputEvent::Kind::KeyDown);
        EXPECT_EQ(down->key, c.expected) << SDL_GetScancodeName(c.code);
        EXPECT_EQ(translateSdlEvent(key(SDL_KEYUP, c.code), 720)->kind, InputEvent::Kind::KeyUp);
    }
    EXPECT_FALSE(translateSdlEvent(key(SDL_KEYDOWN, SDL_SCANCODE_P, 1), 720));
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
        EXPECT_EQ(translateSdlSuspend(c.event), c.change);
    }
    // Suspend changes are not input.
    EXPECT_FALSE(translateSdlEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 720));
}

TEST(SdlInput, OverlappingReasonsMakeOneSuspensionUntilTheLastClears) {
    using R = SuspendReason;
    using Kind = InputEvent::Kind;
    struct Step {
        SuspendChange change;
        std::optional<Kind> event;
    };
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
        ASSERT_EQ(event.has_value(), step.event.has_value());
        if (event) {
            EXPECT_EQ(event->kind, *step.event);
        }
    }
    EXPECT_FALSE(reasons.suspended());
}

}  // namespace
}  // namespace platform
