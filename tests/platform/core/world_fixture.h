#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform::core_test {

/// Hook calls in the order they ran, each "hook:label".
using Events = std::vector<std::string>;
using Roots = std::vector<std::unique_ptr<SceneObject>>;

/// Records every hook it receives into the world's `Events` service.
class Recorder : public Component {
public:
    /// Names the component in events; the object's name when empty.
    std::string label;
    /// Runs after each hook is recorded, with the hook's name: the way a test makes a
    /// component act at a chosen moment.
    std::function<void(Recorder&, std::string_view hook)> onHook;
    /// Physics steps are frequent; only tests about them record them.
    bool recordPhysics = false;

    void onCreate() override { record("create"); }
    void onEnable() override { record("enable"); }
    void onDisable() override { record("disable"); }
    void start() override { record("start"); }
    void update() override { record("update"); }
    void physicsUpdate() override {
        if (recordPhysics) {
            record("physics");
        }
    }
    void onDestroy() override { record("destroy"); }

    void Ping() { record("Ping"); }
    void Pong() { record("Pong"); }
    /// Schedules Ping for "now" from inside a delayed call.
    void Chain() {
        record("Chain");
        invoke("Ping", 0);
    }

    std::string name() const { return label.empty() ? object().name() : label; }

private:
    void record(std::string_view hook) {
        if (Events* events = world().service<Events>()) {
            events->push_back(std::string(hook) + ":" + name());
        }
        if (onHook) {
            onHook(*this, hook);
        }
    }
};

inline void registerRecorder(ComponentRegistry& registry) {
    registry.add<Recorder>("Recorder")
        .operation("Ping", &Recorder::Ping)
        .operation("Pong", &Recorder::Pong)
        .operation("Chain", &Recorder::Chain);
}

using SceneResult = Result<Roots>;
using TemplateResult = Result<std::unique_ptr<SceneObject>>;

/// Scenes and templates built by C++ lambdas, detached from the world as a loader builds them.
class TestScenes : public SceneSource {
public:
    std::map<std::string, std::function<SceneResult(World&)>, std::less<>> scenes;
    std::map<std::string, std::function<TemplateResult(World&)>, std::less<>> templates;

    bool hasScene(std::string_view name) const override { return scenes.contains(name); }
    SceneResult buildScene(World& world, std::string_view name) override {
        const auto it = scenes.find(name);
        if (it == scenes.end()) {
            return Error{"no scene \"" + std::string(name) + "\""};
        }
        return it->second(world);
    }
    TemplateResult buildTemplate(World& world, std::string_view path) override {
        const auto it = templates.find(path);
        if (it == templates.end()) {
            return Error{"no template \"" + std::string(path) + "\""};
        }
        return it->second(world);
    }
};

/// A detached object carrying one Recorder.
inline std::unique_ptr<SceneObject> recorded(World& world, std::string name, bool active = true) {
    auto o = std::make_unique<SceneObject>(world, std::move(name));
    o->addComponent<Recorder>();
    o->setActive(active);
    return o;
}

/// `parent` with `children` appended in order.
template <class... C>
std::unique_ptr<SceneObject> tree(std::unique_ptr<SceneObject> parent, C... children) {
    (parent->addChild(std::move(children)), ...);
    return parent;
}

template <class... R>
Roots rootsOf(R... roots) {
    Roots out;
    (out.push_back(std::move(roots)), ...);
    return out;
}

/// Sees when the world hands it control within a frame.
class StageProbe : public PhysicsSystem,
                   public TweenSystem,
                   public TapSystem,
                   public FrameRenderer,
                   public InputSource {
public:
    explicit StageProbe(Events& events) : events_(&events) {}

    void step(World&, float fixedDeltaTime) override {
        ++physicsSteps;
        lastFixedDeltaTime = fixedDeltaTime;
        events_->push_back("physics-system");
    }
    void advance(World&, float) override { events_->push_back("tweens"); }
    void route(World&) override { events_->push_back("taps"); }
    void draw(World& world) override {
        events_->push_back("draw");
        drawnScene = world.activeSceneName();
    }
    void poll(double, std::vector<InputEvent>&) override { events_->push_back("input"); }

    int physicsSteps = 0;
    float lastFixedDeltaTime = 0;
    std::string drawnScene;

private:
    Events* events_;
};

/// A world with every service in memory, Recorder registered, and `scenes` as its content.
class WorldFixture : public ::testing::Test {
protected:
    WorldFixture() {
        registerRecorder(registry);
        log.addSink(sink);
        world.setService<Events>(&events);
        world.setSceneSource(&scenes);
    }

    /// A live object with a Recorder, under `parent` or as a root.
    SceneObject& spawn(std::string name, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(std::move(name), parent);
        o.addComponent<Recorder>();
        return o;
    }
    static Recorder& rec(SceneObject& o) { return *o.getComponent<Recorder>(); }

    /// The events so far, forgetting them.
    Events take() { return std::exchange(events, {}); }

    void steps(int frames, float deltaTime = 1.0f / 60) {
        for (int i = 0; i < frames; ++i) {
            world.step(deltaTime);
        }
    }

    bool logged(std::string_view fragment) const { return sink->contains(fragment); }

    Events events;
    ComponentRegistry registry;
    Log log;
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    ProgressStore store{makeMemoryStoreBackend()};
    Random random{7};
    TestScenes scenes;
    World world{WorldServices{registry, log, store, random}};
};

}  // namespace platform::core_test
