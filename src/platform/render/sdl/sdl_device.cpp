/*
 * Implements RenderDevice on an SDL renderer, and reads and writes PNG files. On an accelerated
 * renderer, draws collect as quads of one texture page and blend mode and go out in one
 * SDL_RenderGeometry call; whatever would change their result, such as a new target, viewport or
 * clip, a clear or a texture update, flushes them first. On a software renderer each draw is
 * copied at once, and a headless device draws into a screen texture made on first use.
 */
#include "platform/render/sdl/sdl_device.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::sdl {
namespace {

// The native order of the software surface and of the fast blitters.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// Pixels converted per texture update at most: 256 KiB of buffer.
constexpr int kConversionPixels = 64 * 1024;

// The order is that of kFormat, as a number and not as bytes in memory: r 0x11, g 0x22, b 0x33, a
// 0xff gives 0xff112233.
std::uint32_t packArgb(Rgba8 c) {
    return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) |
           c.b;
}

}  // namespace

// The pointer behind device_ is shared with the device, which sets it to null when it goes. A
// texture that outlives its device then does nothing here, since SDL destroyed the SDL texture
// together with the renderer.
SdlTexture::~SdlTexture() {
    if (SdlDevice* device = *device_) {
        // SDL sends its queued draws of a texture before destroying it, not those still gathered.
        device->flushDrawsOf(*this);
        SDL_DestroyTexture(texture_);
    }
}

SDL_BlendMode toSdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::None:
            return SDL_BLENDMODE_NONE;
        case BlendMode::Blend:
            return SDL_BLENDMODE_BLEND;
        case BlendMode::Add:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Mod:
            return SDL_BLENDMODE_MOD;
        case BlendMode::Mul:
            return SDL_BLENDMODE_MUL;
    }
    // Reached only by a value outside the enum; each named mode returns above.
    return SDL_BLENDMODE_BLEND;
}

SdlDevice::SdlDevice(SDL_Renderer* renderer, SDL_Surface* ownedSurface, PixelRect softwareScreen)
    : renderer_(renderer), surface_(ownedSurface), softwareScreen_(softwareScreen) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        // Asked of the renderer and not inferred from the surface, because a window can be given a
        // software renderer too. It decides between copying and gathering in draw.
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
}

// The shared pointer is cleared first, so that textures released later, white_ among them, do not
// call into a dead device. The renderer goes before the surface it was made on.
SdlDevice::~SdlDevice() {
    *self_ = nullptr;
    if (screen_) {
        SDL_DestroyTexture(screen_);
    }
    SDL_DestroyRenderer(renderer_);
    if (surface_) {
        SDL_FreeSurface(surface_);
    }
}

bool SdlDevice::sdlFail(const char* what) {
    return fail(std::string(what) + ": " + SDL_GetError());
}

// Gives the SDL texture that stands for the output. For a window it is null, which SDL takes as
// the window itself; for a software screen it is made on the first call, and a failure leaves
// screen_ null so that the next call tries again.
bool SdlDevice::screenTarget(SDL_Texture*& out) {
    if (softwareScreen_.w > 0 && !screen_) {
        screen_ = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_TARGET, softwareScreen_.w,
                                    softwareScreen_.h);
        if (!screen_) {
            return fail("no software screen of " + std::to_string(softwareScreen_.w) + "x" +
                        std::to_string(softwareScreen_.h) + ": " + SDL_GetError());
        }
    }
    out = screen_;
    return true;
}

bool SdlDevice::drawable() {
    // Only a software screen with no target set yet needs work: setTarget(nullptr) then makes the
    // screen and selects it. A window, or a target already chosen, passes as it is.
    return softwareScreen_.w == 0 || SDL_GetRenderTarget(renderer_) != nullptr ||
           setTarget(nullptr);
}

PixelRect SdlDevice::outputSize() const {
    // The surface behind a software screen is a single pixel, so the size comes from what was
    // asked for, which also avoids making the screen just to measure it.
    if (softwareScreen_.w > 0) {
        return softwareScreen_;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {0, 0, w, h};
}

std::shared_ptr<Texture> SdlDevice::createTexture(int width, int height, TextureUse use,
                                                  bool linear) {
    // Not SDL's streaming access: its GL renderers keep a second copy of such a texture.
    const int access =
        use == TextureUse::Target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC;
    SDL_Texture* t = SDL_CreateTexture(renderer_, kFormat, access, width, height);
    if (!t) {
        sdlFail("SDL_CreateTexture");
        return nullptr;
    }
    if (SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) != 0 ||
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND) != 0) {
        sdlFail("SDL_SetTexture*Mode");
        SDL_DestroyTexture(t);
        return nullptr;
    }
    // The texture shares self_, through which it learns whether this device still exists.
    return std::make_shared<SdlTexture>(self_, t, width, height);
}

bool SdlDevice::updateTexture(Texture& texture, PixelRect area, const Rgba8* pixels,
                              int pixelsPerRow) {
    // Draws still gathered from this texture were asked for with its old pixels, so they go out
    // before the upload.
    if (!flushDrawsOf(static_cast<SdlTexture&>(texture))) {
        return false;
    }
    // Converted a band of rows at a time, so the buffer stays small for full-screen pictures.
    const int bandRows = std::max(1, std::min(area.h, kConversionPixels / std::max(area.w, 1)));
    scratch_.resize(std::size_t(area.w) * bandRows);
    for (int top = 0; top < area.h; top += bandRows) {
        const int rows = std::min(bandRows, area.h - top);
        for (int y = 0; y < rows; ++y) {
            // With pixelsPerRow 0 this stays on the first row, which then fills the whole area.
            const Rgba8* row = pixels + std::size_t(top + y) * pixelsPerRow;
            std::uint32_t* to = scratch_.data() + std::size_t(y) * area.w;
            for (int x = 0; x < area.w; ++x) {
                to[x] = packArgb(row[x]);
            }
        }
        const SDL_Rect r{area.x, area.y + top, area.w, rows};
        if (SDL_UpdateTexture(static_cast<SdlTexture&>(texture).get(), &r, scratch_.data(),
                              area.w * 4) != 0) {
            return sdlFail("SDL_UpdateTexture");
        }
    }
    return true;
}

bool SdlDevice::setTarget(Texture* target) {
    SDL_Texture* t = nullptr;
    if (target) {
        t = static_cast<SdlTexture*>(target)->get();
    } else if (!screenTarget(t)) {
        return false;
    }
    // Setting a target flushes SDL's queued draws, a stall on GL drivers: skip no-op changes.
    if (SDL_GetRenderTarget(renderer_) == t) {
        return true;
    }
    // The gathered draws belong to the old target, so they must leave before it is changed.
    if (!flush()) {
        return false;
    }
    if (SDL_SetRenderTarget(renderer_, t) != 0) {
        return sdlFail("SDL_SetRenderTarget");
    }
    return true;
}

bool SdlDevice::setViewport(PixelRect area) {
    // Done before the size is asked below, so that a software screen is already the target and its
    // own size is the one found.
    if (!drawable()) {
        return false;
    }
    SDL_Rect whole{0, 0, 0, 0};
    if (SDL_Texture* t = SDL_GetRenderTarget(renderer_)) {
        SDL_QueryTexture(t, nullptr, nullptr, &whole.w, &whole.h);
    } else {
        SDL_GetRendererOutputSize(renderer_, &whole.w, &whole.h);
    }
    // An empty area means the whole target, spelled out in pixels so that it can be compared with
    // the viewport in force.
    const SDL_Rect r = area.w > 0 ? SDL_Rect{area.x, area.y, area.w, area.h} : whole;
    SDL_Rect current;
    SDL_RenderGetViewport(renderer_, &current);
    // An unchanged viewport returns before the flush, so setting it again does not split a batch.
    if (SDL_RectEquals(&current, &r)) {
        return true;
    }
    if (!flush()) {
        return false;
    }
    if (SDL_RenderSetViewport(renderer_, &r) != 0) {
        return sdlFail("SDL_RenderSetViewport");
    }
    return true;
}

bool SdlDevice::applyClip(const PixelRect* area) {
    // Draws gathered so far were made under the previous limit and would be cut by the new one if
    // they were sent after it.
    if (!flush() || !drawable()) {
        return false;
    }
    const SDL_Rect r = area ? SDL_Rect{area->x, area->y, area->w, area->h} : SDL_Rect{};
    if (SDL_RenderSetClipRect(renderer_, area ? &r : nullptr) != 0) {
        return sdlFail("SDL_RenderSetClipRect");
    }
    return true;
}

bool SdlDevice::clear(Rgba8 c) {
    // Gathered draws go out first, or they would land on top of the cleared picture.
    if (!flush() || !drawable()) {
        return false;
    }
    if (SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE) != 0 ||
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a) != 0 ||
        SDL_RenderClear(renderer_) != 0) {
        return sdlFail("SDL_RenderClear");
    }
    return true;
}

bool SdlDevice::draw(Texture& texture, const TextureDraw& d) {
    // The software renderer's triangles are not its turned copies pixel for pixel; it keeps
    // copying one at a time.
    return software_ ? copy(texture, d) : gather(texture, d);
}

bool SdlDevice::drawAll(Texture& texture, const std::vector<TextureDraw>& draws) {
    if (software_) {
        return RenderDevice::drawAll(texture, draws);
    }
    for (const TextureDraw& d : draws) {
        // Gathering fails only when an earlier batch cannot be sent; the remaining draws are then
        // dropped, unlike in the base version, which goes on.
        if (!gather(texture, d)) {
            return false;
        }
    }
    return true;
}

// Draws one rectangle at once. Blend mode and tint are state of the SDL texture, shared by all
// parts of a page, so they are set again for each draw.
bool SdlDevice::copy(Texture& picture, const TextureDraw& d) {
    auto& texture = static_cast<SdlTexture&>(picture.page());
    if (!drawable()) {
        return false;
    }
    SDL_Texture* t = texture.get();
    if (SDL_SetTextureBlendMode(t, toSdl(d.blend)) != 0) {
        return sdlFail("SDL_SetTextureBlendMode");
    }
    if (SDL_SetTextureColorMod(t, d.tint.r, d.tint.g, d.tint.b) != 0 ||
        SDL_SetTextureAlphaMod(t, d.tint.a) != 0) {
        return sdlFail("SDL_SetTextureColorMod");
    }
    const PixelRect source = picture.onPage(d.source);
    const SDL_Rect src{source.x, source.y, source.w, source.h};
    const SDL_FRect dst{d.dest.x, d.dest.y, d.dest.w, d.dest.h};
    // Null means the whole SDL texture. A part needs its rectangle even when the draw names no
    // source, or the entire page would be drawn.
    const SDL_Rect* srcp = d.source.w > 0 || picture.part() ? &src : nullptr;
    int rc;
    if (d.angleDegrees == 0 && !d.flipX && !d.flipY) {
        rc = SDL_RenderCopyF(renderer_, t, srcp, &dst);
    } else {
        const SDL_FPoint center{d.center.x, d.center.y};
        const int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
        rc = SDL_RenderCopyExF(renderer_, t, srcp, &dst, d.angleDegrees, &center,
                               static_cast<SDL_RendererFlip>(flip));
    }
    if (rc != 0) {
        return sdlFail("SDL_RenderCopy");
    }
    return true;
}

bool SdlDevice::gather(Texture& picture, const TextureDraw& d) {
    auto& texture = static_cast<SdlTexture&>(picture.page());
    // The page is compared, not the picture, so different parts of one atlas page share a batch.
    // After a flush gathered_ is null, which always starts a new one.
    if (gathered_ != &texture || gatheredBlend_ != d.blend) {
        if (!flush()) {
            return false;
        }
        gathered_ = &texture;
        gatheredBlend_ = d.blend;
    }
    const float tw = float(texture.width()), th = float(texture.height());
    const PixelRect src = picture.onPage(d.source);
    // Texture coordinates are fractions of the page: a source at x 64, 32 wide, on a page of 256
    // gives 0.25 and 0.375.
    float u0 = float(src.x) / tw, u1 = float(src.x + src.w) / tw;
    float v0 = float(src.y) / th, v1 = float(src.y + src.h) / th;
    // Swapping the coordinates mirrors the picture while the corners keep their places, so a flip
    // does not affect the turn.
    if (d.flipX) {
        std::swap(u0, u1);
    }
    if (d.flipY) {
        std::swap(v0, v1);
    }
    // Turned clockwise on screen (y down) about the centre, as SDL_RenderCopyEx does. Runs of
    // draws share an angle (the rain's drops, unturned sprites): its sine and cosine are kept.
    if (d.angleDegrees != turn_.degrees) {
        const float radians = d.angleDegrees * 3.14159265358979f / 180.0f;
        turn_ = {d.angleDegrees, std::cos(radians), std::sin(radians)};
    }
    const float c = turn_.cos, s = turn_.sin;
    // The centre in target pixels; the corners below are given relative to dest and turned around
    // it. At 90 degrees, with c 0 and s 1, a corner 10 to the right of the centre lands 10 below
    // it, which is clockwise with y down.
    const float px = d.dest.x + d.center.x, py = d.dest.y + d.center.y;
    const SDL_Color color{d.tint.r, d.tint.g, d.tint.b, d.tint.a};
    const auto corner = [&](float x, float y, float u, float v) {
        const float dx = x - d.center.x, dy = y - d.center.y;
        vertices_.push_back(
            SDL_Vertex{{px + dx * c - dy * s, py + dx * s + dy * c}, color, {u, v}});
    };
    // Indices count from the start of the batch, so the quad's first vertex is noted before its
    // corners are added.
    const int base = int(vertices_.size());
    corner(0, 0, u0, v0);
    corner(d.dest.w, 0, u1, v0);
    corner(d.dest.w, d.dest.h, u1, v1);
    corner(0, d.dest.h, u0, v1);
    // Two triangles share the diagonal from the first corner to the third. The second quad of a
    // batch has base 4 and adds 4, 5, 6, 4, 6, 7.
    for (const int i : {0, 1, 2, 0, 2, 3}) {
        indices_.push_back(base + i);
    }
    return true;
}

// Sends the gathered quads in one call. gathered_ alone tells whether there are any, so calling
// this with nothing waiting costs nothing and succeeds.
bool SdlDevice::flush() {
    if (!gathered_) {
        return true;
    }
    SDL_Texture* t = gathered_->get();
    const BlendMode blend = gatheredBlend_;
    gathered_ = nullptr;
    // The tints are in the vertex colours; SDL would multiply the texture's own in as well.
    const bool ok = SDL_SetTextureColorMod(t, 255, 255, 255) == 0 &&
                    SDL_SetTextureAlphaMod(t, 255) == 0 &&
                    SDL_SetTextureBlendMode(t, toSdl(blend)) == 0 &&
                    SDL_RenderGeometry(renderer_, t, vertices_.data(), int(vertices_.size()),
                                       indices_.data(), int(indices_.size())) == 0;
    // Emptied even when SDL refused the batch: a failed one is dropped, not sent again under the
    // next texture. The vectors keep their capacity for the next batch.
    vertices_.clear();
    indices_.clear();
    return ok || sdlFail("SDL_RenderGeometry");
}

bool SdlDevice::flushDrawsOf(const SdlTexture& texture) {
    // Draws gathered from another texture stay where they are and count as success.
    return gathered_ != &texture || flush();
}

bool SdlDevice::fillRect(FloatRect area, Rgba8 c, BlendMode blend) {
    if (!software_) {
        // A tinted white texel: SDL's untextured fill would switch its GL program and vertex
        // layout away from the pictures' and back, a handful of GL calls more each time.
        if (!white_ &&
            !(white_ = RenderDevice::createTexture(Bitmap(1, 1, {255, 255, 255, 255}), false))) {
            return false;
        }
        // The source is left empty, so the single white texel covers the whole area and the tint
        // alone gives the colour. The fill joins the batch like a picture and so keeps its place
        // in the drawing order.
        TextureDraw d;
        d.dest = area;
        d.tint = c;
        d.blend = blend;
        return gather(*white_, d);
    }
    if (!flush() || !drawable()) {
        return false;
    }
    const SDL_FRect r{area.x, area.y, area.w, area.h};
    if (SDL_SetRenderDrawBlendMode(renderer_, toSdl(blend)) != 0) {
        return sdlFail("SDL_SetRenderDrawBlendMode");
    }
    if (SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a) != 0 ||
        SDL_RenderFillRectF(renderer_, &r) != 0) {
        return sdlFail("SDL_RenderFillRect");
    }
    return true;
}

bool SdlDevice::readPixels(PixelRect area, Bitmap& out) {
    // Without the flush the pixels would lack the draws still gathered.
    if (!flush() || !drawable()) {
        return false;
    }
    // The old contents of out are gone even when the read below fails.
    out = Bitmap(area.w, area.h);
    const SDL_Rect r{area.x, area.y, area.w, area.h};
    // ABGR8888 is r, g, b, a in memory on a little-endian machine, the layout of Rgba8.
    static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "pixel layout assumes little endian");
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ABGR8888, out.pixels.data(),
                             area.w * 4) != 0) {
        return sdlFail("SDL_RenderReadPixels");
    }
    return true;
}

void SdlDevice::present() {
    flush();  // a failure stays in lastError(); the frame is shown all the same
    // A device with its own surface has no window to show; its pixels are fetched with readPixels.
    if (!surface_) {
        SDL_RenderPresent(renderer_);
    }
}

}  // namespace platform::sdl

namespace platform {

Result<std::unique_ptr<RenderDevice>> createSoftwareDevice(int width, int height) {
    if (!softwareScreenFits(width, height)) {
        return Error{"a software screen of " + std::to_string(width) + "x" +
                     std::to_string(height) + " cannot be drawn (each side 1 to " +
                     std::to_string(kMaxSoftwareScreenSide) + ", at most " +
                     std::to_string(kMaxSoftwareScreenPixels) + " pixels)"};
    }
    // One pixel is enough to make a software renderer on; the screen of the requested size is a
    // texture that screenTarget makes later. Once the device is built it owns both surface and
    // renderer, and until then each failure frees what was made.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, sdl::kFormat);
    if (!surface) {
        return Error{std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError()};
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Error error{std::string("SDL_CreateSoftwareRenderer: ") + SDL_GetError()};
        SDL_FreeSurface(surface);
        return error;
    }
    return std::unique_ptr<RenderDevice>(
        std::make_unique<sdl::SdlDevice>(renderer, surface, PixelRect{0, 0, width, height}));
}

std::optional<Bitmap> loadPng(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        return std::nullopt;
    }
    // A palette or a colour key needs a blit to become alpha; anything else is converted
    // straight into the bitmap, without a picture-sized surface between.
    SDL_Surface* direct = loaded;
    if (loaded->format->palette != nullptr || SDL_HasColorKey(loaded)) {
        direct = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        // Freed before the result is tested, so that both outcomes release the original.
        SDL_FreeSurface(loaded);
        if (!direct) {
            return std::nullopt;
        }
    }
    Bitmap image(direct->w, direct->h);
    SDL_LockSurface(direct);
    // The outcome is kept until the surface is unlocked and freed. Source rows may be padded, so
    // their own pitch is passed, while the bitmap's rows are packed at 4 bytes a pixel.
    const bool converted =
        SDL_ConvertPixels(direct->w, direct->h, direct->format->format, direct->pixels,
                          direct->pitch, SDL_PIXELFORMAT_ABGR8888, image.pixels.data(),
                          direct->w * static_cast<int>(sizeof(Rgba8))) == 0;
    SDL_UnlockSurface(direct);
    SDL_FreeSurface(direct);
    if (!converted) {
        return std::nullopt;
    }
    return image;
}

// SDL frees its per-thread data (the error text IMG_Load may set) only for threads it started.
void releaseDecoderThreadState() {
    // It acts on the calling thread's data, so it has to be called on the decoding thread itself,
    // after its last use of SDL.
    SDL_TLSCleanup();
}

bool savePng(const Bitmap& image, const std::filesystem::path& file) {
    // The surface borrows the bitmap's pixels without copying them, and saving only reads them,
    // which is why the const can be cast away. Freeing the surface leaves the pixels to the
    // bitmap.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(image.pixels.data()),
                                                        image.width, image.height, 32,
                                                        image.width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        return false;
    }
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform
