/*
 * Stands in for a render device in tests that care about which draw calls are made, not about
 * pixels. Batched draws are kept whole, in call order, and single draws are only counted, so a
 * test can tell the two paths apart.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/render/render_device.h"

namespace platform::render_test {

// Records what is drawn, and with which call, on a device that draws nothing.
class RecordingDevice : public RenderDevice {
public:
    // Holds a bare pointer to the texture, so it is good for comparing only while that texture
    // lives; the draws are copied.
    struct Call {
        const Texture* texture;
        std::vector<TextureDraw> draws;
    };
    struct Page : Texture {
        Page() : Texture(64, 64) {}
    };
    std::vector<Call> batches;
    int singleDraws = 0;

    PixelRect outputSize() const override { return {0, 0, 320, 180}; }
    bool software() const override { return false; }
    // The size asked for is ignored: each texture is 64x64.
    std::shared_ptr<Texture> createTexture(int, int, TextureUse, bool) override {
        return std::make_shared<Page>();
    }
    bool updateTexture(Texture&, PixelRect, const Rgba8*, int) override { return true; }
    bool setTarget(Texture*) override { return true; }
    bool setViewport(PixelRect) override { return true; }
    bool clear(Rgba8) override { return true; }
    bool draw(Texture&, const TextureDraw&) override {
        ++singleDraws;
        return true;
    }
    bool drawAll(Texture& texture, const std::vector<TextureDraw>& draws) override {
        batches.push_back({&texture, draws});
        return true;
    }
    bool fillRect(FloatRect, Rgba8, BlendMode) override { return true; }
    bool readPixels(PixelRect, Bitmap&) override { return false; }
    void present() override {}

protected:
    bool applyClip(const PixelRect*) override { return true; }
};

}  // namespace platform::render_test
