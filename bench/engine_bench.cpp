/*
 * Times three pieces of the engine without a window: parsing a scene's JSON, replacing one
 * 300-object scene with another, and stepping a world of 250 moving objects. The first two use the
 * same generated scene text. The last two use a fixture whose constructor registers the component
 * types and connects the world to its loader; the scene files are written after that, but before
 * the first load.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content_loader.h"
#include "platform/content/json_file.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

// Scales by the frame's time: with the default speed of 1, a step of 1/60 s moves the object about
// 0.0167 along x.
struct Mover : Component {
    float speed = 1;
    Vec3 direction{1, 0, 0};
    std::string label;
    void update() override {
        object().setLocalPosition(object().localPosition() +
                                  direction * (speed * world().time().deltaTime));
    }
};
struct Counter : Component {
    std::int32_t count = 0;
    void update() override { ++count; }
};
struct Tinted : Component {
    Color tint;
    bool visible = true;
};

// Members are built in declaration order and destroyed in reverse. The world is built from those
// above it and points at the loader, so it stays last.
struct Bench {
    Bench() {
        // The scene text uses these same names for types and fields, so a rename has to be made in
        // both places.
        registry.add<Mover>("Mover")
            .field("speed", &Mover::speed)
            .field("direction", &Mover::direction)
            .field("label", &Mover::label);
        registry.add<Counter>("Counter").field("count", &Counter::count);
        registry.add<Tinted>("Tinted")
            .field("tint", &Tinted::tint)
            .field("visible", &Tinted::visible);
        world.setSceneSource(&loader);
    }
    ComponentRegistry registry;
    Log log;
    ProgressStore store{makeMemoryStoreBackend()};
    Random random;
    std::filesystem::path root = std::filesystem::temp_directory_path() / "zhuxi-engine-bench";
    ContentLoader loader{root, registry};
    World world{{registry, log, store, random}};
};

/// 30 groups of 9 items: 300 objects, each with three components and a few fields.
std::string sceneOf300Objects() {
    // The braces around the object are left out, so that a group can add its children after the
    // same components.
    const std::string components =
        "\"position\": [1, 2, 0], \"components\": ["
        "{\"type\": \"Mover\", \"speed\": 2.5, \"direction\": [0, 1, 0], \"label\": \"竹溪\"},"
        "{\"type\": \"Counter\", \"count\": 3},"
        "{\"type\": \"Tinted\", \"tint\": [1, 0.5, 0.25, 1], \"visible\": true}]";
    std::string text = "{\"objects\": [";
    for (int g = 0; g < 30; ++g) {
        text += g ? "," : "";
        text +=
            "{\"name\": \"Group" + std::to_string(g) + "\", " + components + ", \"children\": [";
        for (int i = 0; i < 9; ++i) {
            text += i ? "," : "";
            text += "{\"name\": \"Item" + std::to_string(i) + "\", " + components + "}";
        }
        text += "]}";
    }
    return text + "]}";
}

void writeScene(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "scenes");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a load reads it.
    std::ofstream(root / "scenes/Big.json") << sceneOf300Objects();
    std::ofstream(root / "scenes/Empty.json") << R"({"objects": []})";
}

void BM_ParseScene300(benchmark::State& state) {
    const std::string text = sceneOf300Objects();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseJson(text, "Big.json"));
    }
}
BENCHMARK(BM_ParseScene300)->Unit(benchmark::kMicrosecond);

// A scene change into the 300-object scene, file already read: build, hooks, and the
// destruction of the scene it replaces.
void BM_LoadScene300(benchmark::State& state) {
    Bench b;
    writeScene(b.root);
    // An untimed first load, so that even the first timed one has a full scene to replace.
    b.world.loadSceneNow("Big");
    std::size_t objects = 0;
    for (auto _ : state) {
        b.world.loadSceneNow("Big");
        // Only top-level objects are in this count: the groups, not the 270 items under them.
        objects = b.world.roots().size();
    }
    state.counters["roots"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadScene300)->Unit(benchmark::kMicrosecond);

void BM_HeadlessFrame500(benchmark::State& state) {
    Bench b;
    SceneObject& root = b.world.createObject("Root");
    // Two updating components on each of 250 objects make 500 updates a frame.
    for (int i = 0; i < 250; ++i) {
        SceneObject& o = b.world.createObject("Item" + std::to_string(i), &root);
        o.addComponent<Mover>();
        o.addComponent<Counter>();
    }
    b.world.step(1.0f / 60);  // runs the start hooks
    for (auto _ : state) {
        b.world.step(1.0f / 60);
    }
}
BENCHMARK(BM_HeadlessFrame500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
