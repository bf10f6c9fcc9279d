#include "app/game_session.h"

#include <ostream>
#include <string>

#include "platform/render/window.h"
#include "platform/system/data_folder.h"
#include "platform/system/freed_memory.h"
#include "story/stored_values.h"

namespace zhuxi {
namespace {

constexpr std::string_view kSaveNotice = "Prefabs/SaveNotice";

std::optional<std::filesystem::path> dataFolder(const Options& options, std::ostream& messages) {
    std::optional<std::filesystem::path> dir = options.dataDir;
    if (!dir) {
        dir = platform::defaultDataFolder();
    }
    if (!dir) {
        messages << "zhuxi: no data folder available; pass --data-dir DIR\n";
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    if (ec) {
        messages << "zhuxi: cannot create data folder " << *dir << ": " << ec.message() << "\n";
        return std::nullopt;
    }
    return dir;
}

/// Headless runs draw only the frames a screenshot asks for, in software.
std::unique_ptr<platform::RenderDevice> softwareDevice(const Options& options, platform::Log& log) {
    auto device = platform::createSoftwareDevice(static_cast<int>(options.screen.x),
                                                 static_cast<int>(options.screen.y));
    if (!device) {
        log.error("no software renderer for screenshots: " + device.error());
        return nullptr;
    }
    return std::move(*device);
}

/// The game's font, opened when a text first asks for a face: content without text (test
/// fixtures) needs none, and a missing font is logged once, when it would have been used.
class FontOnFirstUse : public platform::FontFamily {
public:
    FontOnFirstUse(std::filesystem::path fontsDir, platform::Log& log)
        : fontsDir_(std::move(fontsDir)), log_(log) {}

    platform::FontFace* face(platform::FaceStyle style) override {
        if (!opened_) {
            opened_ = true;
            auto fonts = platform::openGameFont(fontsDir_);
            if (fonts) {
                fonts_ = std::move(*fonts);
            } else {
                log_.error("texts will not be drawn: " + fonts.error());
            }
        }
        return fonts_ ? fonts_->face(style) : nullptr;
    }

private:
    std::filesystem::path fontsDir_;
    platform::Log& log_;
    bool opened_ = false;
    std::unique_ptr<platform::FontFamily> fonts_;
};

// A page can sound nothing before the player's first gesture, and a new player's store holds
// nothing to read: on the web the audio context is made, the first scene's music started and
// the store's first changes written (making its file) once the first frame is on screen, so
// that it shows sooner. Natively the sound card is opened on a thread while the first frame is
// made (the system's audio can take a tenth of a second to answer) and taken up at the first
// frame after it that finds it open.
#ifdef __EMSCRIPTEN__
constexpr bool kAfterFirstFrame = true;
constexpr platform::OutputStart kWindowOutput = platform::OutputStart::Later;
#else
constexpr bool kAfterFirstFrame = false;
constexpr platform::OutputStart kWindowOutput = platform::OutputStart::Meanwhile;
#endif

// Headless runs are heard by nobody: the null device keeps the state tests read, unless the
// mix is asked for.
std::unique_ptr<platform::AudioDevice> audioDevice(const Options& options, bool window,
                                                   platform::Log& log) {
    if (window) {
        return platform::openAudioDevice({options.contentDir, log, kWindowOutput});
    }
    if (options.mixTo) {
        if (auto mix = platform::openOfflineMixDevice({options.contentDir, log}, *options.mixTo)) {
            return mix;
        }
    }
    return platform::makeNullAudioDevice({options.contentDir, log});
}

}  // namespace

GameSession::SessionLog::SessionLog(std::shared_ptr<platform::LogSink> echo,
                                    std::shared_ptr<platform::FileLogSink> file) {
    if (echo) {
        log.addSink(std::move(echo));
    }
    if (file) {
        log.addSink(std::make_shared<platform::RepeatFoldingSink>(std::move(file)));
    } else if (!echo) {
        log.addSink(std::make_shared<platform::StderrLogSink>());
    }
}

std::unique_ptr<GameSession> GameSession::open(const Options& options,
                                               const platform::ComponentRegistry& registry,
                                               platform::Window* window, std::ostream& messages,
                                               std::shared_ptr<platform::LogSink> echo,
                                               std::unique_ptr<platform::StoreBackend> store) {
    platform::mapLargeBlocks();
    const std::optional<std::filesystem::path> data = dataFolder(options, messages);
    if (!data) {
        return nullptr;
    }
    const std::filesystem::path logPath = options.logFile.value_or(*data / "zhuxi.log");
    auto logFile = std::make_shared<platform::FileLogSink>(logPath);
    if (!logFile->ok()) {
        // A read-only data folder: the game still plays, from what it can read.
        messages << "zhuxi: cannot write log file " << logPath
                 << "; the log goes to standard error only\n";
        logFile.reset();
    }
    return std::unique_ptr<GameSession>(new GameSession(
        options, registry, *data, window, std::move(echo), std::move(logFile), std::move(store)));
}

GameSession::GameSession(const Options& options, const platform::ComponentRegistry& registry,
                         const std::filesystem::path& data, platform::Window* window,
                         std::shared_ptr<platform::LogSink> echo,
                         std::shared_ptr<platform::FileLogSink> logFile,
                         std::unique_ptr<platform::StoreBackend> store)
    : log_(std::move(echo), std::move(logFile)),
      software_(window ? nullptr : softwareDevice(options, log_.log)),
      fonts_(std::make_unique<FontOnFirstUse>(options.contentDir / "fonts", log_.log)),
      store_(store ? std::move(store)
                   : platform::openPlatformStoreBackend(data / "progress.db", log_.log)),
      random_(options.seed),
      content_(options.contentDir, registry),
      audio_(audioDevice(options, window != nullptr, log_.log)),
      textures_(options.contentDir / "resources", log_.log,
                window ? &window->device() : software_.get()),
      controllers_(options.contentDir / "resources", log_.log),
      screen_(window ? &window->device() : software_.get(), textures_, fonts_.get()),
      taps_(textures_),
      display_(screen_, window),
      dataFolder_{data},
      frontendSettings_(readFrontendSettings(options.contentDir, log_.log)),
      world_({registry, log_.log, store_, random_}),
      physics_(world_) {
    if (kAfterFirstFrame && window) {
        firstFrameChanges_.emplace(store_);
    }
    screen_.setDrawEveryFrame(window != nullptr);
    for (const auto& [seconds, file] : options.screenshots) {
        screen_.scheduleScreenshot(seconds, file);
    }
    repairStoredValues(store_, log_.log);
    world_.setRenderer(&screen_);
    world_.setTaps(&taps_);
    world_.setService<platform::TextureCache>(&textures_);
    world_.setService<platform::AnimatorControllers>(&controllers_);
    world_.setService<platform::Display>(&display_);
    world_.setService<platform::AppDataFolder>(&dataFolder_);
    world_.setSceneSource(&content_);
    world_.setService<platform::AudioDevice>(audio_.get());
    world_.setService<FrontendSettings>(&frontendSettings_);
    world_.setTweens(&tweens_);
    world_.setService<platform::TweenRunner>(&tweens_);
    world_.setScreenSize(options.screen);
    // Over every scene; content without it (test fixtures) simply has no notice.
    if (content_.hasTemplate(kSaveNotice)) {
        world_.instantiate(kSaveNotice);
    }
    world_.addSuspendObserver([this](bool suspended) {
        audio_->setPaused(suspended);
        if (suspended) {
            // A phone may end an app in the background without asking.
            store_.checkpoint();
        }
    });
}

void GameSession::step(float dt) {
    if (steps_ == 1) {
        // The first frame has been shown: what was left until then is done now.
        firstFrameChanges_.reset();
        store_.prepareWrites();
    }
    if (steps_ >= 1 && audio_->outputHeld() && !audio_->outputStillOpening()) {
        audio_->startOutput();
    }
    world_.step(dt);
    audio_->update(world_);
    ++steps_;
}

}  // namespace zhuxi
