#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/delayed_calls.h"
#include "platform/core/frame_time.h"
#include "platform/core/scene_object.h"
#include "platform/core/scene_source.h"
#include "platform/core/systems.h"
#include "platform/input/input_source.h"
#include "platform/input/input_state.h"

namespace platform {

class Log;
class ProgressStore;
class Random;

/// What a world runs with. Everything outlives the world.
struct WorldServices {
    const ComponentRegistry& registry;
    Log& log;
    ProgressStore& store;
    Random& random;
};

/// The running game: the scene tree, the frame loop and the services components reach.
/// Single-threaded; time and input are handed in, never read from a clock or a device here.
class World {
public:
    explicit World(WorldServices services);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const ComponentRegistry& registry() const { return services_.registry; }
    Log& log() const { return services_.log; }
    ProgressStore& store() const { return services_.store; }
    Random& random() const { return services_.random; }
    const InputState& input() const { return input_; }
    const FrameTime& time() const { return time_; }

    void setSceneSource(SceneSource* source) { scenes_ = source; }
    void setPhysics(PhysicsSystem* physics) { physics_ = physics; }
    void setTweens(TweenSystem* tweens) { tweens_ = tweens; }
    void setTaps(TapSystem* taps) { taps_ = taps; }
    void setRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    void setInputSource(InputSource* source) { inputSource_ = source; }
    /// Sees every input event as it is applied, with the run time (for recording).
    void setInputObserver(std::function<void(double, const InputEvent&)> observer) {
        inputObserver_ = std::move(observer);
    }

    // Scenes ---------------------------------------------------------------------------------
    /// Name of the scene last loaded; empty before the first.
    const std::string& activeSceneName() const { return activeScene_; }
    /// Changes scene at the end of this frame (the last request of a frame wins). An unknown
    /// name, or a scene that fails to build, is logged and the game stays where it is.
    void loadScene(std::string_view name);
    /// Whether a scene of that name can be loaded (for checking data before asking for it).
    bool hasScene(std::string_view name) const { return scenes_ && scenes_->hasScene(name); }
    /// Changes scene at once; for the start of a run and for tests, never inside a frame.
    /// False (with the reason logged) when the scene cannot be built.
    bool loadSceneNow(std::string_view name);
    /// An instance of a resource template, named after it with "(Clone)" appended, under
    /// `parent` (keeping its local pose) or as a root. Its creation and enable hooks run inside
    /// the call. None, with the reason logged, when the template cannot be built.
    SceneObject* instantiate(std::string_view templatePath, SceneObject* parent = nullptr);
    /// Puts a tree built elsewhere (by a loader or a test) into the scene and runs its hooks.
    SceneObject& adopt(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr);

    // Objects ---------------------------------------------------------------------------------
    /// A new empty object, under `parent` or as a root.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    /// An object active in the hierarchy, by name ("Main Camera") or by a path of names from
    /// an object ("Canvas/Talk"); roots are tried first, then depth-first order.
    SceneObject* find(std::string_view nameOrPath) const;
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    /// Every component of the scene in hierarchy order (an object's, then its children's,
    /// active or not), kept until the hierarchy changes.
    const std::vector<Component*>& hierarchyOrder() const;
    /// Changes at each change of the hierarchy (objects, components, parents, sibling order),
    /// and differs between worlds: lists drawn from `hierarchyOrder` are made again when it does.
    std::uint64_t hierarchyStamp() const { return hierarchyStamp_; }
    /// Destroys the object (and its subtree) at the end of the frame, or `delay` seconds later.
    void destroy(SceneObject& object, float delay = 0);
    void destroy(Component& component);
    /// The object's root survives scene changes.
    void keepAcrossScenes(SceneObject& object);

    /// Facilities that live beside the world (audio, physics, resources): components reach them
    /// by type. The owner keeps each alive while it is set; `nullptr` removes it.
    template <class S>
    void setService(S* service) {
        servicesByType_[typeid(S)] = service;
    }
    /// The facility of type S, or none.
    template <class S>
    S* service() const {
        const auto it = servicesByType_.find(typeid(S));
        return it == servicesByType_.end() ? nullptr : static_cast<S*>(it->second);
    }

    // App ---------------------------------------------------------------------------------------
    /// Size of the screen (or headless frame) in pixels.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }
    /// Asks the program to end after this frame.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Forgets a quit request, for a host that keeps running after the game quit (a web page).
    void resumeAfterQuit() { quitRequested_ = false; }

    // Frame -------------------------------------------------------------------------------------
    /// Runs one frame of `deltaTime` seconds. While the world is suspended a frame only samples
    /// input and draws: game time, frame count, physics, starts, frame steps, delayed calls and
    /// tweens all stand still.
    void step(float deltaTime);
    /// Seconds since the run started, suspended frames included; input is polled by this clock,
    /// so a script or recording goes on while the game stands still. Equals `time().time` in a
    /// run that was never suspended.
    double runTime() const { return runTime_; }

    // Suspension ----------------------------------------------------------------------------------
    /// Whether the app is away from the player. A `Suspend` input event suspends the world and a
    /// `Resume` event lets it go on where it stood; the first frame after a resume counts as one
    /// ordinary frame, whatever time the pause took.
    bool suspended() const { return suspended_; }
    /// Called with true as the world is suspended and with false as it resumes, inside the
    /// frame that sampled the event: the owner pauses its audio and folds the store to disk.
    void addSuspendObserver(std::function<void(bool suspended)> observer) {
        suspendObservers_.push_back(std::move(observer));
    }
    /// Length counted for the frame that resumes.
    static constexpr float kResumeFrameTime = 1.0f / 60.0f;
    DelayedCalls& delayedCalls() { return delayedCalls_; }

private:
    friend class SceneObject;
    friend class Component;

    void sampleInput();
    void setSuspended(bool suspended);
    void runPhysicsSteps();
    void runDueStarts();
    void runFrameSteps();
    void routeTaps();
    void finishFrame();
    /// The components of `hierarchyOrder` whose classes have frame steps and physics steps, in
    /// the same order.
    const std::vector<Component*>& updating();
    const std::vector<Component*>& stepping();

    bool applySceneChange(const std::string& name);
    void activateSubtree(SceneObject& object);
    void deactivateSubtree(SceneObject& object);
    void createAndEnable(Component& component);
    void disable(Component& component);
    void destroyNow(SceneObject& object);
    void destroyNow(Component& component);
    void runDestroyHooks(SceneObject& object);
    void hierarchyChanged();
    std::vector<std::unique_ptr<SceneObject>>& siblingsOf(SceneObject* parent);

    WorldServices services_;
    SceneSource* scenes_ = nullptr;
    PhysicsSystem* physics_ = nullptr;
    TweenSystem* tweens_ = nullptr;
    TapSystem* taps_ = nullptr;
    FrameRenderer* renderer_ = nullptr;
    InputSource* inputSource_ = nullptr;
    std::function<void(double, const InputEvent&)> inputObserver_;

    InputState input_;
    std::vector<InputEvent> polledEvents_;
    FrameTime time_;
    double runTime_ = 0;
    bool suspended_ = false;
    std::vector<std::function<void(bool)>> suspendObservers_;
    double physicsAccumulator_ = 0;
    DelayedCalls delayedCalls_;

    std::string activeScene_;
    std::string pendingScene_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Ref<SceneObject>> pendingDestroyObjects_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    mutable std::vector<Component*> order_;
    mutable std::vector<Component*> updating_;
    mutable std::vector<Component*> stepping_;
    mutable bool orderDirty_ = true;
    std::uint64_t hierarchyStamp_;
    bool inFrame_ = false;
    std::map<std::type_index, void*> servicesByType_;
    Vec2 screenSize_{1920, 1080};
    bool quitRequested_ = false;
};

}  // namespace platform
