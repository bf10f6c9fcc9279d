/*
 * Measures the cost of one TweenRunner step with 1000 endless tweens spread over position,
 * rotation and alpha. The world, the runner and the tweens are built once, ahead of the timed
 * loop, so the loop times advance alone, at a step of 1/60 s.
 */
#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"

namespace platform {
namespace {

// 1000 objects each moving, turning and fading for ever: a busy scene's worth of tweens.
void BM_Advance1000Tweens(benchmark::State& state) {
    ComponentRegistry registry;
    Log log;
    ProgressStore store{makeMemoryStoreBackend()};
    Random random;
    World world{{registry, log, store, random}};
    TweenRunner runner;
    world.setService<TweenRunner>(&runner);
    // The alpha tweens keep pointers into this vector, so it must not be resized while they run.
    // Their index i / 3 goes from 0 (i = 2) to 332 (i = 998), inside the 334 entries.
    std::vector<Color> colours(334, Color::white());
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = world.createObject("o" + std::to_string(i));
        switch (i % 3) {
            case 0:
                tweenPosition(o, {5, 3, 0}, 1.5f).setLoops(-1, LoopType::Yoyo);
                break;
            case 1:
                tweenRotation(o, {0, 0, 170}, 2).setLoops(-1, LoopType::Yoyo);
                break;
            default:
                Color* c = &colours[i / 3];
                tweenAlpha(
                    o, [c] { return *c; }, [c](Color x) { *c = x; }, 0, 1)
                    .setEase(Ease::InOutSine)
                    .setLoops(-1, LoopType::Yoyo);
        }
    }
    runner.advance(world, 1.0f / 60);  // every tween has started
    for (auto _ : state) {
        runner.advance(world, 1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Advance1000Tweens);

}  // namespace
}  // namespace platform
