// The title workload as a bare SDL2 program, the yardstick for engine_title.cpp: the same
// picture, text, music, sprites and linear filtering, with nothing else. Music is streamed
// from libsndfile into a short OpenAL buffer queue, as a careful program would.
//
//   zhuxi-title-raw DIR WORKLOAD FRAMES      (DIR as prepared by zhuxi-title-engine)

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "title/bench_measure.h"
#include "title/raw_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kSprites = 300;
// 720 / 1080 = 2/3, so a 32-pixel dot comes out about 21.3 pixels wide.
constexpr float kScale = float(kHeight) / 1080;  // the picture's 1080 rows onto the window

/// Looping music: four quarter-second buffers refilled as they are played.
class Music {
public:
    // On false, whatever was opened so far stays in the members for the destructor to release. The
    // context has to be current before the source and buffers are made, and the file's format has
    // to be known before chunk_ is sized.
    bool open(const std::string& file) {
        device_ = alcOpenDevice(nullptr);
        context_ = device_ ? alcCreateContext(device_, nullptr) : nullptr;
        if (!context_ || !alcMakeContextCurrent(context_)) {
            return false;
        }
        in_ = sf_open(file.c_str(), SFM_READ, &info_);
        if (!in_) {
            return false;
        }
        alGenSources(1, &source_);
        alGenBuffers(kBuffers, buffers_.data());
        // A quarter second of interleaved samples: at 48000 Hz in stereo, 12000 frames times 2
        // channels, or 24000 shorts.
        chunk_.resize(std::size_t(info_.samplerate / 4) * info_.channels);
        for (ALuint b : buffers_) {
            fill(b);
        }
        alSourcePlay(source_);
        return true;
    }
    // Takes back the buffers already played, oldest first, and fill() queues each again at the
    // end, so the tune stays in order. The queue holds about one second, so this has to be called
    // more often than that.
    void pump() {
        ALint done = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
        while (done-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source_, 1, &b);
            fill(b);
        }
    }
    ~Music() {
        // in_ is set only just before the source and buffers are made, so it also tells whether
        // they exist. The source is deleted before the buffers, since OpenAL refuses to delete a
        // buffer still attached to one.
        if (in_) {
            alSourceStop(source_);
            alDeleteSources(1, &source_);
            alDeleteBuffers(kBuffers, buffers_.data());
            sf_close(in_);
        }
        // A context must not be current when it is destroyed, and the device can close only once
        // its contexts are gone.
        alcMakeContextCurrent(nullptr);
        if (context_) {
            alcDestroyContext(context_);
        }
        if (device_) {
            alcCloseDevice(device_);
        }
    }

private:
    static constexpr int kBuffers = 4;
    void fill(ALuint buffer) {
        const sf_count_t frames = sf_count_t(chunk_.size()) / info_.channels;
        sf_count_t got = sf_readf_short(in_, chunk_.data(), frames);
        // A short read means the end of the tune, so the rest comes from its start and the loop
        // has no gap. With 5000 of 12000 stereo frames left, the other 7000 are written from short
        // 10000 on.
        if (got < frames) {  // loop
            sf_seek(in_, 0, SEEK_SET);
            got += sf_readf_short(in_, chunk_.data() + got * info_.channels, frames - got);
        }
        // OpenAL copies the samples, so chunk_ can serve the next buffer at once. The size is in
        // bytes, two for each 16-bit sample.
        alBufferData(buffer, info_.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     chunk_.data(), ALsizei(got * info_.channels * 2), info_.samplerate);
        alSourceQueueBuffers(source_, 1, &buffer);
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    SNDFILE* in_ = nullptr;
    SF_INFO info_{};
    ALuint source_ = 0;
    std::array<ALuint, kBuffers> buffers_{};
    std::vector<short> chunk_;
};

// Returns a new texture that the caller owns, or null on failure; w and h are written only if the
// text could be rendered. The surface can be freed here because the texture has its own copy of
// the pixels.
SDL_Texture* textTexture(SDL_Renderer* r, TTF_Font* font, const std::string& text, int& w, int& h) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
    if (s) {
        w = s->w;
        h = s->h;
        SDL_FreeSurface(s);
    }
    return t;
}

struct Dot {
    float x, y, vx, vy;  // pixels of the 1920x1080 picture, and pixels a second
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zhuxi-title-raw DIR WORKLOAD FRAMES\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int workload = std::stoi(argv[2]);
    const int frames = std::stoi(argv[3]);
    zhuxi::bench::FramePacer pacer;  // from the start, as the game's clock

    // SDL reads this hint when a texture is created, so it has to come before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "zhuxi-title-raw: %s\n", SDL_GetError());
        return 1;
    }
    const auto [window, renderer] =
        zhuxi::bench::openRawWindow("title workload (raw)", kWidth, kHeight);
    // The text is rendered at its final size instead of being scaled: 40 * 2/3 + 0.5 = 27.17, cut
    // to 27.
    TTF_Font* font =
        TTF_OpenFont((dir + "/fonts/NotoSansCJKtc-Regular.otf").c_str(), int(40 * kScale + 0.5f));
    SDL_Texture* background =
        renderer ? IMG_LoadTexture(renderer, (dir + "/resources/BG/Title.png").c_str()) : nullptr;
    SDL_Texture* dot =
        renderer ? IMG_LoadTexture(renderer, (dir + "/resources/Bench/dot.png").c_str()) : nullptr;
    if (!renderer || !font || !background || !dot) {
        std::fprintf(stderr, "zhuxi-title-raw: cannot set up: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);  // opaque
    int lineW = 0, lineH = 0;
    SDL_Texture* line = textTexture(renderer, font, "—— 一束野百合，等爸爸回家 ——", lineW, lineH);
    Music music;
    // The tune the title plays, built as Opus (or Vorbis by an older build).
    const std::string tune = dir + "/resources/Music/BGM/Fernhollow";
    const bool opus = std::filesystem::exists(tune + ".opus");
    if (!music.open(tune + (opus ? ".opus" : ".ogg"))) {
        std::fprintf(stderr, "zhuxi-title-raw: cannot play the music\n");
        return 1;
    }
    std::vector<Dot> dots;
    if (workload == 2) {
        for (int i = 0; i < kSprites; ++i) {
            // The starts and speeds of BenchSwarm at 100 pixels a unit. The added 0.3 keeps a dot
            // from standing still: i = 3 gives 0 * 0.6 + 0.3, or 30 pixels a second across.
            dots.push_back({float(i * 37 % 1920), float(i * 53 % 1080),
                            (float(i % 7 - 3) * 0.6f + 0.3f) * 100,
                            (float(i % 5 - 2) * 0.6f + 0.3f) * 100});
        }
    }

    zhuxi::bench::FrameCpu cpu;
    SDL_Texture* counter = nullptr;
    int counterW = 0, counterH = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        const float dt = pacer.next();
        // Events are taken off the queue and ignored, so the run always lasts the given number of
        // frames.
        for (SDL_Event e; SDL_PollEvent(&e);) {
        }
        music.pump();
        for (Dot& d : dots) {
            d.x += d.vx * dt;
            d.y += d.vy * dt;
            d.vx = d.x < 0 || d.x > 1920 ? -d.vx : d.vx;
            d.vy = d.y < 0 || d.y > 1080 ? -d.vy : d.vy;
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (const Dot& d : dots) {
            // x and y are the dot's centre, so half its 32 pixels come off before scaling.
            const SDL_FRect r{(d.x - 16) * kScale, (d.y - 16) * kScale, 32 * kScale, 32 * kScale};
            SDL_RenderCopyF(renderer, dot, nullptr, &r);
        }
        // lineW and lineH are already window pixels, because the font was scaled, so kScale is not
        // applied again.
        const SDL_Rect lineAt{(kWidth - lineW) / 2, (kHeight - lineH) / 2, lineW, lineH};
        SDL_RenderCopy(renderer, line, nullptr, &lineAt);
        if (workload == 2) {
            // The text changes each frame, so last frame's texture is freed before its pointer is
            // replaced.
            if (counter) {
                SDL_DestroyTexture(counter);
            }
            counter = textTexture(renderer, font, std::to_string(frame), counterW, counterH);
            const SDL_Rect at{int(20 * kScale), int(20 * kScale), counterW, counterH};
            SDL_RenderCopy(renderer, counter, nullptr, &at);
        }
        SDL_RenderPresent(renderer);
        if (frame == 1) {
            zhuxi::bench::reportFirstFrame();
        }
        // Called after the present, so its CPU time counts too. Frame 60 sets the starting point;
        // a run of 60 frames or fewer reports 0.
        cpu.frameDone(frame);
    }
    cpu.report();
    TTF_CloseFont(font);
    // Destroying the renderer also frees its textures: background, dot, line and the last counter.
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
