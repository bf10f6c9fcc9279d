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

}  // namespace
}  // namespace platform
