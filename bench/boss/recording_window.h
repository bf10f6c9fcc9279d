#pragma once

// A window whose device writes down what the engine asks it to draw, for raw_boss.cpp to draw
// the same straight on SDL2. The draws go on to the real device unchanged.
//
// RECORD_DIR/draws.txt holds one line a call, numbers separated by spaces:
//   texture ID W H TARGET LINEAR      a texture (TARGET 1: drawn into); static ones are
//                                     RECORD_DIR/ID.png, as they stood at the end
//   target ID | target -1             draw into a texture, or the window
//   viewport X Y W H                  (W 0: the whole target)
//   clip X Y W H | clip none
//   clear R G B A
//   draw ID SX SY SW SH DX DY DW DH ANGLE CX CY FLIPX FLIPY R G B A BLEND
//   fill X Y W H R G B A BLEND
//   present                           the end of a frame

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/bitmap.h"
#include "platform/render/window.h"

namespace zhuxi::bench {

class RecordingDevice : public platform::RenderDevice {
public:
    explicit RecordingDevice(platform::RenderDevice& inner) : inner_(inner) {}

    void start() { recording_ = true; }
    bool write(const std::filesystem::path& dir) const {
        std::filesystem::create_directories(dir);
        for (const auto& [id, pixels] : pixels_) {
            if (!platform::savePng(pixels, dir / (std::to_string(id) + ".png"))) {
                return false;
            }
        }
        std::FILE* out = std::fopen((dir / "draws.txt").c_str(), "w");
        if (!out) {
            return false;
        }
        for (const std::string& line : textures_) {
            std::fputs(line.c_str(), out);
        }
        for (const std::string& line : calls_) {
            std::fputs(line.c_str(), out);
        }
        return std::fclose(out) == 0;
    }

    platform::PixelRect outputSize() const override { return inner_.outputSize(); }
    bool software() const override { return inner_.software(); }
    std::shared_ptr<platform::Texture> createTexture(int width, int height,
                                                     platform::TextureUse use,
                                                     bool linear) override {
        std::shared_ptr<platform::Texture> t = inner_.createTexture(width, height, use, linear);
        if (t) {
            const int id = nextId_++;
            ids_[t.get()] = id;
            const bool target = use == platform::TextureUse::Target;
            textures_.push_back(line("texture %d %d %d %d %d\n", id, width, height, target ? 1 : 0,
                                     linear ? 1 : 0));
            if (!target) {
                pixels_.emplace(id, platform::Bitmap(width, height));
            }
        }
        return t;
    }
    bool updateTexture(platform::Texture& texture, platform::PixelRect area,
                       const platform::Rgba8* pixels, int pixelsPerRow) override {
        if (auto it = pixels_.find(idOf(&texture)); it != pixels_.end()) {
            for (int y = 0; y < area.h; ++y) {
                for (int x = 0; x < area.w; ++x) {
                    it->second.at(area.x + x, area.y + y) =
                        pixels[std::size_t(y) * pixelsPerRow + x];
                }
            }
        }
        return inner_.updateTexture(texture, area, pixels, pixelsPerRow);
    }
    bool setTarget(platform::Texture* target) override {
        record(line("target %d\n", target ? idOf(target) : -1));
        return inner_.setTarget(target);
    }
    bool setViewport(platform::PixelRect a) override {
        record(line("viewport %d %d %d %d\n", a.x, a.y, a.w, a.h));
        return inner_.setViewport(a);
    }
    bool clear(platform::Rgba8 c) override {
        record(line("clear %d %d %d %d\n", c.r, c.g, c.b, c.a));
        return inner_.clear(c);
    }
    bool draw(platform::Texture& texture, const platform::TextureDraw& d) override {
        const platform::PixelRect& s = d.source;
        record(line("draw %d %d %d %d %d %.3f %.3f %.3f %.3f %.4f %.3f %.3f %d %d %d %d %d %d %d\n",
                    idOf(&texture), s.x, s.y, s.w, s.h, d.dest.x, d.dest.y, d.dest.w, d.dest.h,
                    d.angleDegrees, d.center.x, d.center.y, d.flipX ? 1 : 0, d.flipY ? 1 : 0,
                    d.tint.r, d.tint.g, d.tint.b, d.tint.a, int(d.blend)));
        return inner_.draw(texture, d);
    }
    bool fillRect(platform::FloatRect a, platform::Rgba8 c, platform::BlendMode blend) override {
        record(line("fill %.3f %.3f %.3f %.3f %d %d %d %d %d\n", a.x, a.y, a.w, a.h, c.r, c.g, c.b,
                    c.a, int(blend)));
        return inner_.fillRect(a, c, blend);
    }
    bool readPixels(platform::PixelRect area, platform::Bitmap& out) override {
        return inner_.readPixels(area, out);
    }
    void present() override {
        record("present\n");
        inner_.present();
    }

protected:
    bool applyClip(const platform::PixelRect* area) override {
        // The inner device holds one limit at a time: the one in force here.
        if (innerClipped_) {
            inner_.popClip();
        }
        innerClipped_ = area != nullptr;
        if (area) {
            record(line("clip %d %d %d %d\n", area->x, area->y, area->w, area->h));
            return inner_.pushClip(*area);
        }
        record("clip none\n");
        return true;
    }

private:
    template <class... A>
    static std::string line(const char* format, A... args) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, args...);
        return buffer;
    }
    int idOf(const platform::Texture* t) const {
        const auto it = ids_.find(t);
        return it == ids_.end() ? -1 : it->second;
    }
    void record(std::string call) {
        if (recording_) {
            calls_.push_back(std::move(call));
        }
    }

    platform::RenderDevice& inner_;
    bool recording_ = false;
    bool innerClipped_ = false;
    int nextId_ = 0;
    std::map<const platform::Texture*, int> ids_;
    std::map<int, platform::Bitmap> pixels_;
    std::vector<std::string> textures_;
    std::vector<std::string> calls_;
};

/// The window, drawing through a RecordingDevice.
class RecordingWindow : public platform::Window {
public:
    explicit RecordingWindow(platform::Window& inner) : inner_(inner), device_(inner.device()) {}

    void start() { device_.start(); }
    bool write(const std::filesystem::path& dir) const { return device_.write(dir); }

    platform::RenderDevice& device() override { return device_; }
    platform::InputSource& input() override { return inner_.input(); }
    bool closeRequested() const override { return inner_.closeRequested(); }
    bool setResolution(int width, int height, bool fullScreen) override {
        return inner_.setResolution(width, height, fullScreen);
    }
    bool fullScreen() const override { return inner_.fullScreen(); }
    void waitForEvent(int milliseconds) override { inner_.waitForEvent(milliseconds); }
    bool openUrl(std::string_view url) override { return inner_.openUrl(url); }

private:
    platform::Window& inner_;
    RecordingDevice device_;
};

}  // namespace zhuxi::bench
