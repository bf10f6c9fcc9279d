// The boss frames as a bare SDL2 program, the yardstick for engine_boss.cpp: the same textures
// and the same draws, recorded from the engine (recording_window.h says how), replayed at 60
// frames a second with nothing else.
//
//   zhuxi-boss-raw RECORD_DIR

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "title/bench_measure.h"
#include "title/raw_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The recorder writes a blend mode as the engine's integer, so the order of this table has to
// match those numbers: 2 gives SDL_BLENDMODE_ADD. A number outside 0 to 4, such as 7, falls back
// to alpha blending.
SDL_BlendMode blendOf(int mode) {
    constexpr SDL_BlendMode modes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD,
                                       SDL_BLENDMODE_MOD, SDL_BLENDMODE_MUL};
    return mode >= 0 && mode < 5 ? modes[mode] : SDL_BLENDMODE_BLEND;
}

/// One call of a frame, read before the frames start.
struct Call {
    enum Kind { Target, Viewport, Clip, NoClip, Clear, Draw, Fill, Present } kind;
    int texture = -1;
    SDL_Rect rect{};
    SDL_Rect source{};
    SDL_FRect dest{};
    double angle = 0;
    SDL_FPoint center{};
    int flip = 0;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
};

// The caller has already read the line's first word; the numbers after it come from the same
// stream. The call starts as a Present, so a kind with no branch here stays one and ends the frame
// in main.
Call readCall(const std::string& kind, std::istringstream& in) {
    Call c{Call::Present};
    int r = 0, g = 0, b = 0, a = 0, blend = 1;
    if (kind == "target") {
        c.kind = Call::Target;
        in >> c.texture;
    } else if (kind == "viewport") {
        c.kind = Call::Viewport;
        in >> c.rect.x >> c.rect.y >> c.rect.w >> c.rect.h;
    } else if (kind == "clip") {
        c.kind = Call::Clip;
        // "clip none" has a word where a number is due, so the extraction fails and the call
        // becomes NoClip.
        if (!(in >> c.rect.x >> c.rect.y >> c.rect.w >> c.rect.h)) {
            c.kind = Call::NoClip;
        }
    } else if (kind == "clear") {
        c.kind = Call::Clear;
        in >> r >> g >> b >> a;
    } else if (kind == "draw") {
        c.kind = Call::Draw;
        int flipX = 0, flipY = 0;
        in >> c.texture >> c.source.x >> c.source.y >> c.source.w >> c.source.h >> c.dest.x >>
            c.dest.y >> c.dest.w >> c.dest.h >> c.angle >> c.center.x >> c.center.y >> flipX >>
            flipY >> r >> g >> b >> a >> blend;
        c.flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    } else if (kind == "fill") {
        c.kind = Call::Fill;
        in >> c.dest.x >> c.dest.y >> c.dest.w >> c.dest.h >> r >> g >> b >> a >> blend;
    }
    // The channels are read as int because extracting into a Uint8 would take a single character:
    // 255 would come out as the digit 2.
    c.color = {Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
    c.blend = blendOf(blend);
    return c;
}

// Target, viewport and clip stay set on the renderer until a later call changes them, so calls
// have to run in their recorded order to draw the same frame.
void run(SDL_Renderer* renderer, std::map<int, SDL_Texture*>& textures, const Call& c) {
    switch (c.kind) {
        case Call::Target:
            SDL_SetRenderTarget(renderer, c.texture < 0 ? nullptr : textures[c.texture]);
            break;
        case Call::Viewport:
            SDL_RenderSetViewport(renderer, c.rect.w > 0 ? &c.rect : nullptr);
            break;
        case Call::Clip:
            SDL_RenderSetClipRect(renderer, &c.rect);
            break;
        case Call::NoClip:
            SDL_RenderSetClipRect(renderer, nullptr);
            break;
        case Call::Clear:
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(renderer);
            break;
        case Call::Draw: {
            SDL_Texture* t = textures[c.texture];
            // Blend mode and tint belong to the texture and outlast the call, so each draw sets
            // them again; otherwise it would inherit those of the texture's previous draw.
            SDL_SetTextureBlendMode(t, c.blend);
            SDL_SetTextureColorMod(t, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(t, c.color.a);
            const SDL_Rect* source = c.source.w > 0 ? &c.source : nullptr;
            // The angle was recorded with four decimals, so 0.00003 was written as 0.0000 and
            // takes the plain copy.
            if (c.angle == 0 && c.flip == 0) {
                SDL_RenderCopyF(renderer, t, source, &c.dest);
            } else {
                SDL_RenderCopyExF(renderer, t, source, &c.dest, c.angle, &c.center,
                                  SDL_RendererFlip(c.flip));
            }
            break;
        }
        case Call::Fill:
            SDL_SetRenderDrawBlendMode(renderer, c.blend);
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectF(renderer, &c.dest);
            break;
        case Call::Present:
            SDL_RenderPresent(renderer);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zhuxi-boss-raw RECORD_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zhuxi-boss-raw: %s\n", SDL_GetError());
        return 1;
    }
    const auto [window, renderer] =
        zhuxi::bench::openRawWindow("boss workload (raw)", kWidth, kHeight);
    std::ifstream draws(dir + "/draws.txt");
    if (!renderer || !draws) {
        std::fprintf(stderr, "zhuxi-boss-raw: cannot set up: %s\n", SDL_GetError());
        return 1;
    }
    std::map<int, SDL_Texture*> textures;
    std::vector<std::vector<Call>> frames(1);
    for (std::string text; std::getline(draws, text);) {
        std::istringstream in(text);
        std::string kind;
        in >> kind;
        // Texture lines set up the replay and belong to no frame. A target is only created, since
        // the replayed calls draw into it; the others are loaded from the PNG named after their
        // ID.
        if (kind == "texture") {
            int id = 0, w = 0, h = 0, target = 0, linear = 0;
            in >> id >> w >> h >> target >> linear;
            SDL_Texture* t =
                target
                    ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, w, h)
                    : IMG_LoadTexture(renderer, (dir + "/" + std::to_string(id) + ".png").c_str());
            if (!t) {
                std::fprintf(stderr, "zhuxi-boss-raw: texture %d: %s\n", id, SDL_GetError());
                return 1;
            }
            SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            textures[id] = t;
            continue;
        }
        frames.back().push_back(readCall(kind, in));
        // A present closes its frame and opens the next, so three presents leave four entries, the
        // last holding whatever follows the third.
        if (frames.back().back().kind == Call::Present) {
            frames.emplace_back();
        }
    }
    // The list starts with one entry and only grows, so there is one to remove even when the
    // record holds no calls.
    frames.pop_back();  // after the last present

    zhuxi::bench::FramePacer pacer;
    zhuxi::bench::FrameCpu cpu;
    int frame = 0;
    for (const std::vector<Call>& calls : frames) {
        pacer.next();
        // Events are taken and dropped, which keeps the queue from filling and the window
        // responsive.
        for (SDL_Event e; SDL_PollEvent(&e);) {
        }
        for (const Call& c : calls) {
            run(renderer, textures, c);
        }
        cpu.frameDone(++frame);
    }
    // Counted after the frame loop, so the tally adds no work to the frames. Two frames with 30
    // and 31 draws and fills print 30.5.
    std::size_t drawn = 0;
    for (const std::vector<Call>& calls : frames) {
        for (const Call& c : calls) {
            drawn += c.kind == Call::Draw || c.kind == Call::Fill ? 1 : 0;
        }
    }
    std::printf("draws_per_frame %.1f\n",
                frames.empty() ? 0.0 : double(drawn) / double(frames.size()));
    cpu.report();
    // SDL_DestroyRenderer frees the renderer's textures too, so these go first; destroying one
    // afterwards would use a dangling pointer.
    for (auto& [id, t] : textures) {
        SDL_DestroyTexture(t);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
