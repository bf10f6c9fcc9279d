// The title's music slider dragged back and forth with the settings panel open, in the headless
// game on its SQLite store in a temporary folder: the time of a frame during the drag and how
// many times the store is written for one drag (from the press to a quarter second after the
// release).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/components.h"
#include "app/game_session.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "support/queued_input.h"

namespace zhuxi {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kDragFrames = 60;
constexpr int kFramesAfterRelease = 15;

class CountedBackend final : public platform::StoreBackend {
public:
    CountedBackend(std::unique_ptr<platform::StoreBackend> inner, long& writes)
        : inner_(std::move(inner)), writes_(writes) {}
    std::map<std::string, platform::StoreValue, std::less<>> loadAll() override {
        return inner_->loadAll();
    }
    bool write(const std::vector<platform::StoreRow>& rows) override {
        ++writes_;
        return inner_->write(rows);
    }
    void checkpoint() override { inner_->checkpoint(); }

private:
    std::unique_ptr<platform::StoreBackend> inner_;
    long& writes_;
};

void BM_SettingsSliderDrag(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "zhuxi-drag-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const fs::path data = pattern;
    long writes = 0;
    {
        Options options;
        options.headless = true;
        options.dataDir = data;
        options.contentDir = ZHUXI_CONTENT_DIR;
        platform::ComponentRegistry registry;
        registerAllComponents(registry);
        std::ostringstream messages;
        platform::Log storeLog;
        auto backend = std::make_unique<CountedBackend>(
            platform::openSqliteStoreBackend(data / "progress.db", storeLog), writes);
        std::unique_ptr<GameSession> session =
            GameSession::open(options, registry, nullptr, messages, nullptr, std::move(backend));
        if (!session || !session->world().loadSceneNow("Title")) {
            state.SkipWithError(messages.str().c_str());
            return;
        }
        platform::test::QueuedInput input;
        session->world().setInputSource(&input);
        const auto play = [&](int frames) {
            for (; frames > 0; --frames) {
                session->step(kFrame);
            }
        };
        // The settings button shows after 11 s; the panel is open a second after the tap.
        play(12 * 60);
        input.press({1810, 970});
        play(1);
        input.release({1810, 970});
        play(60);

        long dragFrames = 0;
        double dragSeconds = 0;
        long drags = 0;
        writes = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            input.press({1292, 740});
            play(1);
            for (int i = 0; i < kDragFrames; ++i) {
                // Across most of the slide area and back, a little every frame.
                const float x =
                    1000 + 280 * std::cos(static_cast<float>(i) * 6.2832f / kDragFrames);
                input.move({x, 740});
                play(1);
            }
            dragSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            dragFrames += 1 + kDragFrames;
            input.release({1280, 740});
            play(kFramesAfterRelease);
            ++drags;
        }
        state.counters["saves_per_drag"] = static_cast<double>(writes) / std::max(1L, drags);
        state.counters["us_per_drag_frame"] = dragSeconds * 1e6 / std::max(1L, dragFrames);
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
BENCHMARK(BM_SettingsSliderDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zhuxi
