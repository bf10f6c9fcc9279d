#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/render_device.h"

namespace platform::sdl {

class SdlDevice;

/// A texture of an `SdlDevice`. `device` names the device while it lives; it is cleared when the
/// device goes, and SDL's textures go with its renderer.
class SdlTexture : public Texture {
public:
    SdlTexture(std::shared_ptr<SdlDevice*> device, SDL_Texture* texture, int w, int h)
        : Texture(w, h), device_(std::move(device)), texture_(texture) {}
    ~SdlTexture() override;
    SDL_Texture* get() const { return texture_; }

private:
    std::shared_ptr<SdlDevice*> device_;
    SDL_Texture* texture_;
};

/// A device over an SDL renderer; owns the renderer, and the surface for a software one. A
/// software one draws its screen, of `softwareScreen`'s size, into a target texture made when
/// it is first drawn to; its surface stays a pixel. An accelerated one gathers consecutive draws
/// of one texture and blend mode into one geometry call (SDL's GL renderers make each copy a
/// draw call of its own), fills among them as a tinted white texture; every other call hands
/// the gathered draws to SDL first.
class SdlDevice : public RenderDevice {
public:
    SdlDevice(SDL_Renderer* renderer, SDL_Surface* ownedSurface, PixelRect softwareScreen = {});
    ~SdlDevice() override;

    PixelRect outputSize() const override;
    bool software() const override { return software_; }
    std::shared_ptr<Texture> createTexture(int width, int height, TextureUse use,
                                           bool linear) override;
    bool updateTexture(Texture& texture, PixelRect area, const Rgba8* pixels,
                       int pixelsPerRow) override;
    bool setTarget(Texture* target) override;
    bool setViewport(PixelRect area) override;
    bool clear(Rgba8 color) override;
    bool draw(Texture& texture, const TextureDraw& draw) override;
    bool drawAll(Texture& texture, const std::vector<TextureDraw>& draws) override;
    bool fillRect(FloatRect area, Rgba8 color, BlendMode blend) override;
    bool readPixels(PixelRect area, Bitmap& out) override;
    void present() override;

    SDL_Renderer* renderer() const { return renderer_; }
    /// Hands the gathered draws to SDL if they are of `texture`: before it changes or goes.
    bool flushDrawsOf(const SdlTexture& texture);

protected:
    bool applyClip(const PixelRect* area) override;

private:
    bool sdlFail(const char* what);
    /// Sets `out` to the SDL target that stands for the screen (none: the window itself);
    /// false when a software screen cannot be made.
    bool screenTarget(SDL_Texture*& out);
    /// Makes sure nothing is drawn on the software device's one-pixel surface.
    bool drawable();
    /// One draw as SDL copies it: the software renderer's way.
    bool copy(Texture& picture, const TextureDraw& draw);
    /// Adds a draw to the gathered ones, handing those to SDL first when they are of another
    /// texture (the page, for a part of one) or blend mode.
    bool gather(Texture& picture, const TextureDraw& draw);
    /// Hands the gathered draws to SDL as one geometry call.
    bool flush();

    std::shared_ptr<SdlDevice*> self_ = std::make_shared<SdlDevice*>(this);  // for its textures
    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    PixelRect softwareScreen_;
    SDL_Texture* screen_ = nullptr;
    bool software_ = false;
    std::vector<std::uint32_t> scratch_;
    const SdlTexture* gathered_ = nullptr;  // the texture of the gathered draws; none: none
    BlendMode gatheredBlend_ = BlendMode::Blend;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::shared_ptr<Texture> white_;  // what fills draw on an accelerated device
    struct Turn {
        float degrees, cos, sin;
    } turn_{0, 1, 0};  // the last gathered draw's angle
};

SDL_BlendMode toSdl(BlendMode mode);

}  // namespace platform::sdl
