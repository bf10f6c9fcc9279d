#include "platform/ui/screen.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/pictures_in_use.h"
#include "platform/render/texture_cache.h"
#include "platform/render/window.h"
#include "platform/system/freed_memory.h"

namespace platform {
namespace {

// Pictures switched by the story within a scene are let go this often too (frames).
constexpr int kFramesBetweenScans = 180;
// Longest a new scene waits for its pictures before drawing anyway (frames).
constexpr int kMostFramesHeld = 30;
// Pictures of objects not shown yet are prefetched up to a full screen's size (pixels).
constexpr std::size_t kLargestPrefetchedLater = 1920 * 1080;
// Pictures only objects not shown use (the talk box's portraits of every speaker, a story's
// next views) are prefetched and kept up to this much; beyond it, the ones not drawn for a
// while give way, and are read again when shown.
constexpr std::size_t kRoomForUnshown = std::size_t{24} << 20;
constexpr std::uint64_t kUnshownDrawnFramesKept = 600;
// Upload time a drawn frame may spend on prefetched pictures.
constexpr std::chrono::microseconds kUploadBudget{4000};
// A frame held for the new scene's pictures draws nothing, so it may spend more on them.
constexpr std::chrono::microseconds kHeldUploadBudget{10000};
#ifndef __EMSCRIPTEN__
// A held frame presents nothing, so no display waits for it: held frames come at most this
// often, as drawn ones would, so that the frames held give the picture loader's thread the
// time they stand for, also where nothing waits for the display (no vsync). (A page's frames
// are the browser's, one a display frame already.)
constexpr std::chrono::microseconds kHeldFramePeriod{16667};
#endif
// Frames after a scene change before freed memory is handed back: the frames around the
// change are the busiest, and the old scene's textures go only once a frame no longer draws
// them.
constexpr int kFramesBeforeReturningMemory = 3;

}  // namespace

Screen::Screen(RenderDevice* device, TextureCache& textures, FontFamily* fonts)
    : device_(device), textures_(textures), fonts_(fonts) {
    if (device_) {
        atlas_ = std::make_unique<GlyphAtlas>(*device_);
    }
}

Screen::~Screen() = default;

void Screen::requestScreenshot(std::filesystem::path file) {
    requested_.push_back(std::move(file));
}

void Screen::scheduleScreenshot(double seconds, std::filesystem::path file) {
    scheduled_.push_back({seconds, std::move(file)});
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.seconds < b.seconds; });
}

std::vector<std::pair<double, std::filesystem::path>> Screen::pendingScreenshots() const {
    std::vector<std::pair<double, std::filesystem::path>> pending;
    for (const Scheduled& s : scheduled_) {
        pending.emplace_back(s.seconds, s.file);
    }
    return pending;
}

std::optional<Vec2> Screen::pictureSize() const {
    if (!device_) {
        return std::nullopt;
    }
    const PixelRect box = letterbox(device_->outputSize());
    return Vec2{float(box.w), float(box.h)};
}

void Screen::draw(World& world) {
    const bool waiting = followPictures(world);
    std::vector<std::filesystem::path> due = std::move(requested_);
    requested_.clear();
    while (!scheduled_.empty() && scheduled_.front().seconds <= world.time().time + 1e-9) {
        due.push_back(std::move(scheduled_.front().file));
        scheduled_.erase(scheduled_.begin());
    }
    if (!device_ || (!drawEveryFrame_ && due.empty())) {
        for (const auto& file : due) {
            errors_.push_back(file.string() + ": nothing to draw with");
        }
        return;
    }
    if (waiting && due.empty()) {
        return;  // the last frame stays on screen
    }
    textures_.beginFrame();
    render(world);
    for (const auto& file : due) {
        if (Result<void> written = writeScreenshot(file); !written) {
            errors_.push_back(written.error());
            world.log().error("screenshot " + written.error());
        }
    }
    if (drawEveryFrame_) {
        device_->present();
    }
}

bool Screen::followPictures(World& world) {
    const bool sceneChanged = world.activeSceneName() != pictureScene_;
    // A new scene's objects start in the frame after it is loaded, and only then do its story
    // steps hide the groups for other steps: in play its pictures are asked for from then on,
    // the last frame staying on screen meanwhile.
    if (sceneChanged && drawEveryFrame_ && shownOnce_ && !startAwaited_) {
        startAwaited_ = true;
        return true;
    }
    startAwaited_ = false;
    if (sceneChanged || ++framesSinceScan_ >= kFramesBetweenScans) {
        PicturesInUse pictures = picturesInUse(world);
        std::set<std::string, std::less<>> used;
        for (const auto* list : {&pictures.shown, &pictures.later}) {
            for (const Sprite& s : *list) {
                used.insert(s.path);
            }
        }
        // Prefetches first, so that released textures of their sizes are kept for them.
        if (drawEveryFrame_) {
            if (sceneChanged) {
                givenWay_.clear();
                textures_.prefetch(pictures.shown);
            }
            for (std::string& path : textures_.releaseUndrawn(
                     pictures.later, kUnshownDrawnFramesKept, kRoomForUnshown)) {
                givenWay_.insert(std::move(path));
            }
            // Pictures wider than the screen on objects not shown (a street's dressings for
            // other story steps) are rarely shown later; they wait until drawn, as do the
            // ones that gave way in this scene.
            std::erase_if(pictures.later,
                          [&](const Sprite& s) { return givenWay_.count(s.path) > 0; });
            // A story's views in turn: the ones it has moved on from make room for the next.
            for (std::string& path : textures_.prefetch(pictures.later, kLargestPrefetchedLater,
                                                        kRoomForUnshown, kUnshownDrawnFramesKept)) {
                givenWay_.insert(std::move(path));
            }
        }
        textures_.keepOnly(used);
        framesSinceScan_ = 0;
        returnMemoryDue_ = returnMemoryDue_ || sceneChanged;
        if (sceneChanged && drawEveryFrame_) {
            awaited_ = std::move(pictures.shown);
            framesHeld_ = 0;
        }
        pictureScene_ = world.activeSceneName();
    }
    // Once the new scene's pictures are in: what the change, the decodes and uploads freed.
    if (returnMemoryDue_ && framesSinceScan_ >= kFramesBeforeReturningMemory &&
        !textures_.prefetching()) {
        returnFreedMemory();
        returnMemoryDue_ = false;
    }
    if (!drawEveryFrame_) {
        return false;
    }
    // The very first frame has nothing earlier to show.
    const bool holding = shownOnce_ && !awaited_.empty() && framesHeld_ < kMostFramesHeld;
    textures_.uploadPrefetched(holding ? kHeldUploadBudget : kUploadBudget);
    std::erase_if(awaited_, [&](const Sprite& s) { return textures_.ready(s); });
    if (holding) {
        // Even when the last picture just went up: the first drawn frame gets a time of its own.
#ifndef __EMSCRIPTEN__
        if (framesHeld_ > 0) {
            std::this_thread::sleep_until(lastHeld_ + kHeldFramePeriod);
        }
        lastHeld_ = std::chrono::steady_clock::now();
#endif
        ++framesHeld_;
        return true;
    }
    awaited_.clear();
    shownOnce_ = true;
    return false;
}

bool Screen::render(World& world) {
    if (!device_) {
        return false;
    }
    RenderDevice& d = *device_;
    const PixelRect output = d.outputSize();
    const PixelRect box = letterbox(output);
    const Vec2 size{float(box.w), float(box.h)};
    const bool offscreen = CameraEffects::readPicture(world);
    // Without bars the clear can paint the background itself: one full-screen pass fewer.
    const bool clearIsBackground = !offscreen && box == output;
    bool ok = d.setTarget(nullptr) && d.setViewport({}) &&
              d.clear(clearIsBackground ? WorldPainter::background(world) : Rgba8{0, 0, 0, 255});
    if (offscreen) {
        if (!sceneTarget_ || sceneTarget_->width() != box.w || sceneTarget_->height() != box.h) {
            sceneTarget_ = d.createTexture(box.w, box.h, TextureUse::Target, true);
        }
        if (sceneTarget_ && d.setTarget(sceneTarget_.get())) {
            worldPainter_.paint(world, d, textures_, size);
            ok = effects_.apply(world, d, *sceneTarget_, box, world.time().time, world.log()) && ok;
        } else {
            ok = false;
        }
    } else {
        ok = d.setViewport(box) && ok;
        worldPainter_.paint(world, d, textures_, size, clearIsBackground);
        ok = effects_.drawOver(world, d, size, world.time().time, world.log()) && ok;
    }
    ok = d.setTarget(nullptr) && d.setViewport(box) && ok;
    uiPainter_.paint(world,
                     UiPaint{d, textures_, fonts_, atlas_.get(), {1, 0, size.y}, 1, world.log()});
    if (!ok) {
        world.log().error("drawing the frame: " + d.lastError());
    }
    return ok;
}

Result<void> Screen::writeScreenshot(const std::filesystem::path& file) {
    const PixelRect box = letterbox(device_->outputSize());
    Bitmap pixels;
    if (!device_->setTarget(nullptr) || !device_->setViewport({}) ||
        !device_->readPixels(box, pixels)) {
        return Error{file.string() + ": " + device_->lastError()};
    }
    for (Rgba8& p : pixels.pixels) {
        p.a = 255;
    }
    if (!savePng(pixels, file)) {
        return Error{file.string() + ": cannot write the file"};
    }
    written_.push_back(file);
    return {};
}

}  // namespace platform
