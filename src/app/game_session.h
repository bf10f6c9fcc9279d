#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/options.h"
#include "frontend/frontend_settings.h"
#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/render/font.h"
#include "platform/render/render_device.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "platform/system/app_data_folder.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"
#include "platform/ui/tap_router.h"

namespace platform {
class ComponentRegistry;
class Window;
}  // namespace platform

namespace zhuxi {

/// Everything one run of the game stands on, wired as the program wires it: the log (to a file
/// in the data folder), the progress store there, content, audio, drawing, physics and the
/// world. Without a window it draws in software, only the frames a screenshot asks for, and
/// plays into the null audio device. Input is the caller's to connect.
class GameSession {
public:
    /// The session, or none after saying why to `messages`. `echo`, if given, receives every log
    /// line as well as the log file. `window` (may be none) must outlive the session. `store`,
    /// if given, holds the progress instead of the SQLite file in the data folder.
    static std::unique_ptr<GameSession> open(
        const Options& options, const platform::ComponentRegistry& registry,
        platform::Window* window, std::ostream& messages,
        std::shared_ptr<platform::LogSink> echo = nullptr,
        std::unique_ptr<platform::StoreBackend> store = nullptr);

    platform::World& world() { return world_; }
    platform::ProgressStore& store() { return store_; }
    platform::Log& log() { return log_.log; }
    platform::Screen& screen() { return screen_; }

    /// One frame of `dt` seconds, then the audio catches up with it. What was left until the
    /// first frame is shown (a held audio output, the store's first changes) is done at the
    /// second.
    void step(float dt);

private:
    GameSession(const Options& options, const platform::ComponentRegistry& registry,
                const std::filesystem::path& data, platform::Window* window,
                std::shared_ptr<platform::LogSink> echo,
                std::shared_ptr<platform::FileLogSink> logFile,
                std::unique_ptr<platform::StoreBackend> store);

    /// Built first, with its sinks, so that what the other members report on the way is kept.
    struct SessionLog {
        SessionLog(std::shared_ptr<platform::LogSink> echo,
                   std::shared_ptr<platform::FileLogSink> file);
        platform::Log log;
    };

    SessionLog log_;
    std::unique_ptr<platform::RenderDevice> software_;
    std::unique_ptr<platform::FontFamily> fonts_;
    platform::ProgressStore store_;
    platform::Random random_;
    platform::ContentLoader content_;
    std::unique_ptr<platform::AudioDevice> audio_;
    platform::TextureCache textures_;
    platform::AnimatorControllers controllers_;
    platform::Screen screen_;
    platform::TapRouter taps_;
    platform::Display display_;
    platform::AppDataFolder dataFolder_;
    FrontendSettings frontendSettings_;
    platform::TweenRunner tweens_;
    platform::World world_;
    platform::PhysicsWorld physics_;
    // Changes made before the first frame is shown, written together at the second.
    std::optional<platform::ProgressStore::Transaction> firstFrameChanges_;
    std::uint64_t steps_ = 0;
};

}  // namespace zhuxi
