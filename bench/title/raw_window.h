#pragma once

#include <SDL.h>

// The bare SDL2 programs open their window one way, so that they differ only in their work.
namespace zhuxi::bench {

struct RawWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

/// A centred window with an accelerated renderer; no renderer when SDL cannot make them
/// (SDL_GetError says why).
inline RawWindow openRawWindow(const char* title, int width, int height) {
    RawWindow raw;
    raw.window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    raw.renderer =
        raw.window ? SDL_CreateRenderer(raw.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    return raw;
}

}  // namespace zhuxi::bench
