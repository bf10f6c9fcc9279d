#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/result.h"
#include "platform/core/systems.h"
#include "platform/render/camera_effects.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/world_graphic.h"
#include "platform/ui/ui_painter.h"

namespace platform {

class FontFamily;
class RenderDevice;
class TextureCache;

/// What the player sees, run by the world at the end of each frame: the world (through "Main
/// Camera" and its effects) and the canvases are drawn into the 16:9 letterbox of the device's
/// output.
///
/// Play draws every frame. Headless runs (`setDrawEveryFrame(false)`) draw only the frames a
/// screenshot is due in.
///
/// Pictures follow the live objects: at each scene change (and every few seconds) the ones
/// no object uses are released. In play, a new scene's pictures are decoded off this thread
/// and uploaded a few a frame, the shown ones first; until those are ready (half a second at
/// most) the previous frame stays on screen, so that no frame stalls on them.
class Screen : public FrameRenderer {
public:
    /// All outlive the screen. Without a device nothing is drawn; without fonts, texts are not
    /// drawn.
    Screen(RenderDevice* device, TextureCache& textures, FontFamily* fonts);
    ~Screen() override;

    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }

    /// Writes the next frame drawn to a PNG file, the size of the letterbox.
    void requestScreenshot(std::filesystem::path file);
    /// Writes a PNG file of the first frame that ends at or after `seconds` of world time.
    void scheduleScreenshot(double seconds, std::filesystem::path file);
    /// Files written so far, and what went wrong with the others.
    const std::vector<std::filesystem::path>& written() const { return written_; }
    const std::vector<std::string>& errors() const { return errors_; }
    /// Scheduled screenshots whose time has not come: seconds and file.
    std::vector<std::pair<double, std::filesystem::path>> pendingScreenshots() const;

    void draw(World& world) override;
    /// The letterbox of the device's output; none without a device.
    std::optional<Vec2> pictureSize() const override;
    /// Draws the frame into the device's output now; false when something failed (logged).
    bool render(World& world);
    /// The glyphs drawn so far; none without a device.
    const GlyphAtlas* atlas() const { return atlas_.get(); }

private:
    /// Reads the letterbox back into `file`; the error names the file.
    Result<void> writeScreenshot(const std::filesystem::path& file);
    /// Keeps the pictures the world uses; true while the frame should wait for them.
    bool followPictures(World& world);

    RenderDevice* device_;
    TextureCache& textures_;
    FontFamily* fonts_;
    std::unique_ptr<GlyphAtlas> atlas_;
    WorldPainter worldPainter_;
    UiPainter uiPainter_;
    CameraEffects effects_;
    std::shared_ptr<Texture> sceneTarget_;
    bool drawEveryFrame_ = true;
    std::string pictureScene_;
    int framesSinceScan_ = 0;
    bool returnMemoryDue_ = false;
    bool startAwaited_ = false;  // a new scene is loaded, its objects not started yet
    int framesHeld_ = 0;
#ifndef __EMSCRIPTEN__
    std::chrono::steady_clock::time_point lastHeld_;
#endif
    bool shownOnce_ = false;
    std::vector<Sprite> awaited_;
    std::set<std::string, std::less<>> givenWay_;  // released for room in this scene
    std::vector<std::filesystem::path> requested_;
    struct Scheduled {
        double seconds;
        std::filesystem::path file;
    };
    std::vector<Scheduled> scheduled_;
    std::vector<std::filesystem::path> written_;
    std::vector<std::string> errors_;
};

}  // namespace platform
