/*
 * Runs a scene tree frame by frame: input is sampled, then physics, starts, updates, delayed
 * calls, tweens and taps follow in a fixed order, and drawing comes last. Changes that would pull
 * objects away in the middle of a frame are queued, and `finishFrame` carries out the destructions
 * first and the scene change after them. Components are stepped through flat lists, rebuilt from
 * the tree on the next request after `hierarchyChanged`. Objects entering the tree are first
 * marked live and then activated, which runs their creation and enable hooks; their start waits
 * for `runDueStarts`.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>

#include "platform/log/log.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

// Destroy hooks may destroy further objects; past this many rounds the rest waits a frame.
constexpr int kMaxDestroyRounds = 16;

// One count for every world: a stamp never repeats, even in a world made where another was.
std::atomic<std::uint64_t> hierarchyStamps{0};

}  // namespace

const ComponentRegistry& registryOf(const World& world) {
    return world.registry();
}

World::World(WorldServices services) : services_(services), hierarchyStamp_(++hierarchyStamps) {}

World::~World() {
    // Destroy hooks still run, so that components can let go of what they hold.
    while (!roots_.empty()) {
        // This takes the root out of `roots_`, which is what ends the loop. Reading the list
        // afresh each round also catches roots added by a destroy hook.
        destroyNow(*roots_.back());
    }
}

// The frame ----------------------------------------------------------------------------------

void World::step(float deltaTime) {
    PLATFORM_ASSERT(!inFrame_, "World::step called from inside a frame");
    inFrame_ = true;
    // This clock also runs while suspended and stamps the input; `time_.time` stands still then.
    runTime_ += deltaTime;
    store().advance(deltaTime);
    // Read before the input is sampled, since a resume event there clears `suspended_` and this
    // frame must still be known as the resuming one.
    const bool wasSuspended = suspended_;
    sampleInput();
    if (suspended_) {
        // Presses and releases while away belong to nobody; what is held stays held.
        input_.beginFrame();
        if (renderer_) {
            renderer_->draw(*this);
        }
        inFrame_ = false;
        return;
    }
    // The time measured for the frame that resumes spans the whole pause.
    time_.deltaTime = wasSuspended ? std::min(deltaTime, kResumeFrameTime) : deltaTime;
    // Adds the shortened step, so game time leaves the pause out and delayed calls do not fall due
    // because of it.
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    // Physics comes before the starts and updates after them, so a new component gets its first
    // `update` in the frame it starts, but its first `physicsUpdate` in a later frame at the
    // earliest.
    runPhysicsSteps();
    runDueStarts();
    runFrameSteps();
    delayedCalls_.runDue(time_.time, *this);
    if (tweens_) {
        tweens_->advance(*this, time_.deltaTime);
    }
    routeTaps();
    finishFrame();
    if (renderer_) {
        renderer_->draw(*this);
    }
    inFrame_ = false;
}

void World::sampleInput() {
    input_.beginFrame();
    if (inputSource_) {
        polledEvents_.clear();
        inputSource_->poll(runTime_, polledEvents_);
        for (const InputEvent& e : polledEvents_) {
            // Suspend and resume change the world's state and are not passed to `input_`, while
            // the observer sees every event. If one poll brings several, the last decides whether
            // this frame runs.
            if (e.kind == InputEvent::Kind::Suspend || e.kind == InputEvent::Kind::Resume) {
                setSuspended(e.kind == InputEvent::Kind::Suspend);
            } else {
                input_.apply(e);
            }
            if (inputObserver_) {
                inputObserver_(runTime_, e);
            }
        }
    }
    // Read with the input, so that taps, frame steps and drawing of a frame agree on it.
    if (const std::optional<Vec2> size = renderer_ ? renderer_->pictureSize() : std::nullopt) {
        screenSize_ = *size;
    }
}

void World::setSuspended(bool suspended) {
    // Repeated events of the same kind stop here, so observers hear only real changes.
    if (suspended_ == suspended) {
        return;
    }
    suspended_ = suspended;
    for (const auto& observer : suspendObservers_) {
        observer(suspended);
    }
}

void World::runPhysicsSteps() {
    constexpr double kStep = FrameTime::kFixedDeltaTime;
    // The remainder carries over: from empty, a frame of 0.05 s runs two steps of 0.02 s and
    // leaves 0.01 s for the next frame.
    physicsAccumulator_ += time_.deltaTime;
    // The slack keeps five 0.02 s steps in every six 1/60 s frames despite rounding.
    while (physicsAccumulator_ >= kStep - 1e-9) {
        physicsAccumulator_ -= kStep;
        for (Component* c : stepping()) {
            // Tested at the moment of the call, because a hook earlier in this loop may have
            // disabled the component.
            if (c->started_ && c->activeAndEnabled()) {
                c->physicsUpdate();
            }
        }
        if (physics_) {
            physics_->step(*this, FrameTime::kFixedDeltaTime);
        }
    }
}

void World::runDueStarts() {
    for (Component* c : hierarchyOrder()) {
        if (c->created_ && !c->started_ && c->activeAndEnabled()) {
            // Set before the call, so `start` runs once in a component's life, however often it is
            // disabled and enabled again.
            c->started_ = true;
            c->start();
        }
    }
}

void World::runFrameSteps() {
    for (Component* c : updating()) {
        if (c->started_ && c->activeAndEnabled()) {
            c->update();
        }
    }
}

void World::routeTaps() {
    // After the tweens, so that taps meet the layout this frame is drawn with; before the
    // end-of-frame destruction and scene change, so that a tap belongs to the scene it was made
    // on, never to the next scene's objects, which have not started.
    if (taps_) {
        taps_->route(*this);
    }
}

void World::finishFrame() {
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty()) {
            break;
        }
        // The queues are emptied before any hook runs, so whatever the hooks destroy lands in
        // fresh lists and is handled in the next round.
        auto objects = std::move(pendingDestroyObjects_);
        auto components = std::move(pendingDestroyComponents_);
        pendingDestroyObjects_.clear();
        pendingDestroyComponents_.clear();
        for (const Ref<Component>& c : components) {
            if (c) {
                destroyNow(*c);
            }
        }
        for (const Ref<SceneObject>& o : objects) {
            // An earlier destruction may have taken this object along, as when a parent and its
            // child were both queued.
            if (o) {
                destroyNow(*o);
            }
        }
    }
    if (!pendingScene_.empty()) {
        // The name is cleared before the change is applied, so a hook of the arriving scene can
        // ask for another scene, which then waits for the end of the next frame.
        const std::string name = std::exchange(pendingScene_, {});
        applySceneChange(name);
    }
}

void World::hierarchyChanged() {
    // Only marks the lists as stale; they are not rebuilt here, so a hook that changes the tree
    // does not by that alone alter the list being walked. The flag is used up by the next rebuild,
    // while the stamp keeps its new value.
    orderDirty_ = true;
    hierarchyStamp_ = ++hierarchyStamps;
}

const std::vector<Component*>& World::hierarchyOrder() const {
    if (orderDirty_) {
        order_.clear();
        updating_.clear();
        stepping_.clear();
        // Visits an object's components before its children, and siblings in list order. One walk
        // fills all three lists, so they agree on order. Inactive objects are included, which is
        // why the callers test `activeAndEnabled`. The lambda receives itself as an argument in
        // order to recurse.
        const auto visit = [this](auto& self, SceneObject& o) -> void {
            for (const auto& c : o.components_) {
                order_.push_back(c.get());
                if (c->type_->updates()) {
                    updating_.push_back(c.get());
                }
                if (c->type_->stepsPhysics()) {
                    stepping_.push_back(c.get());
                }
            }
            for (const auto& child : o.children_) {
                self(self, *child);
            }
        };
        for (const auto& root : roots_) {
            visit(visit, *root);
        }
        orderDirty_ = false;
    }
    return order_;
}

const std::vector<Component*>& World::updating() {
    // Called for its side effect of refreshing `updating_` along with the full order.
    hierarchyOrder();
    return updating_;
}

const std::vector<Component*>& World::stepping() {
    hierarchyOrder();
    return stepping_;
}

// Scenes -------------------------------------------------------------------------------------

void World::loadScene(std::string_view name) {
    if (!scenes_ || !scenes_->hasScene(name)) {
        log().error("there is no scene \"" + std::string(name) + "\"; staying in \"" +
                    activeScene_ + "\"");
        return;
    }
    // A later request in the same frame replaces this one. A name that fails the check above
    // leaves an earlier request standing.
    pendingScene_ = name;
}

bool World::loadSceneNow(std::string_view name) {
    PLATFORM_ASSERT(!inFrame_, "loadSceneNow inside a frame: use loadScene");
    if (!scenes_ || !scenes_->hasScene(name)) {
        log().error("there is no scene \"" + std::string(name) + "\"");
        return false;
    }
    return applySceneChange(std::string(name));
}

bool World::applySceneChange(const std::string& name) {
    // Build first: a scene that fails to load must leave the current one untouched.
    auto built = scenes_->buildScene(*this, name);
    if (!built) {
        log().error("cannot load scene \"" + name + "\": " + built.error() + "; staying in \"" +
                    activeScene_ + "\"");
        return false;
    }
    // Collected first, because `destroyNow` removes roots from the list this loop walks.
    std::vector<SceneObject*> leaving;
    for (const auto& root : roots_) {
        if (!root->keepAcrossScenes_) {
            leaving.push_back(root.get());
        }
    }
    for (SceneObject* o : leaving) {
        destroyNow(*o);
    }
    // A scene change is where a phone most often stops the game for good: nothing the last
    // scene saved should depend on the journal. Folded aside: the new scene does not wait.
    store().checkpointSoon();
    activeScene_ = name;
    std::vector<Ref<SceneObject>> arrived;
    for (auto& root : *built) {
        root->parent_ = nullptr;
        root->refreshActiveInHierarchy();
        arrived.emplace_back(root.get());
        roots_.push_back(std::move(root));
    }
    hierarchyChanged();
    // All new roots become live before any of them is activated, so a hook in the first root
    // already meets the others as part of the scene. References are used because those hooks run
    // in between and may remove a root.
    for (const Ref<SceneObject>& o : arrived) {
        if (o) {
            o->setLive(true);
        }
    }
    for (const Ref<SceneObject>& o : arrived) {
        if (o && o->activeInHierarchy()) {
            activateSubtree(*o);
        }
    }
    return true;
}

SceneObject* World::instantiate(std::string_view templatePath, SceneObject* parent) {
    if (!scenes_) {
        log().error("cannot instantiate \"" + std::string(templatePath) + "\": no content");
        return nullptr;
    }
    auto built = scenes_->buildTemplate(*this, templatePath);
    if (!built) {
        log().error("cannot instantiate \"" + std::string(templatePath) + "\": " + built.error());
        return nullptr;
    }
    (*built)->setName((*built)->name() + "(Clone)");
    return &adopt(std::move(*built), parent);
}

SceneObject& World::adopt(std::unique_ptr<SceneObject> object, SceneObject* parent) {
    // Ownership moves below, but the object stays at the same address, so this reference remains
    // good.
    SceneObject& o = *object;
    if (parent) {
        parent->attachChild(std::move(object));
    } else {
        o.parent_ = nullptr;
        o.refreshActiveInHierarchy();
        roots_.push_back(std::move(object));
    }
    hierarchyChanged();
    // Inside a tree still being built the object is only attached; when that tree is adopted,
    // `setLive` and `activateSubtree` cover it as well.
    if (parent && !parent->live_) {
        return o;
    }
    o.setLive(true);
    if (o.activeInHierarchy()) {
        activateSubtree(o);
    }
    return o;
}

// Objects ----------------------------------------------------------------------------------------

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    return adopt(std::make_unique<SceneObject>(*this, std::move(name)), parent);
}

// Tries the roots first and then searches depth-first below them, so a matching root wins over a
// nested object. For "Canvas/Talk", a Canvas counts only if an active Talk is found under it;
// otherwise the search moves on to the next Canvas.
SceneObject* World::find(std::string_view nameOrPath) const {
    const std::size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    const std::string_view rest =
        slash == nameOrPath.npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    const auto resolve = [&](SceneObject& o) -> SceneObject* {
        if (o.name_ != first || !o.activeInHierarchy()) {
            return nullptr;
        }
        SceneObject* found = rest.empty() ? &o : o.find(rest);
        return found && found->activeInHierarchy() ? found : nullptr;
    };
    for (const auto& root : roots_) {
        if (SceneObject* found = resolve(*root)) {
            return found;
        }
    }
    const auto search = [&](auto& self, SceneObject& o) -> SceneObject* {
        for (const auto& child : o.children_) {
            // The own flag is enough here, since the walk only comes down through active objects,
            // and everything below an inactive one is inactive too.
            if (!child->activeSelf_) {
                continue;
            }
            if (SceneObject* found = resolve(*child)) {
                return found;
            }
            if (SceneObject* found = self(self, *child)) {
                return found;
            }
        }
        return nullptr;
    };
    for (const auto& root : roots_) {
        if (root->activeSelf_) {
            if (SceneObject* found = search(search, *root)) {
                return found;
            }
        }
    }
    return nullptr;
}

void World::destroy(SceneObject& object, float delay) {
    if (delay > 0) {
        // Nothing is marked until the delay is over, so `destroyed` stays false in the meantime.
        // At game time 10 with a delay of 2, the call is set for 12.
        delayedCalls_.scheduleDestroy(time_.time + delay, object);
        return;
    }
    // The mark keeps an object from being queued twice.
    if (!object.destroyPending_) {
        object.destroyPending_ = true;
        pendingDestroyObjects_.emplace_back(&object);
    }
}

void World::destroy(Component& component) {
    if (!component.destroyPending_) {
        component.destroyPending_ = true;
        pendingDestroyComponents_.emplace_back(&component);
    }
}

void World::keepAcrossScenes(SceneObject& object) {
    // A scene change looks at this flag on roots only, so the mark goes to the root and the whole
    // tree stays with it.
    object.root().keepAcrossScenes_ = true;
}

std::vector<std::unique_ptr<SceneObject>>& World::siblingsOf(SceneObject* parent) {
    return parent ? parent->children_ : roots_;
}

// Lifecycle --------------------------------------------------------------------------------------

void World::activateSubtree(SceneObject& object) {
    // Indices, not iterators: hooks may add components and children as we go.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        // A hook just run may have deactivated the object; going on would enable components of an
        // object that is no longer active.
        if (!object.activeInHierarchy()) {
            return;
        }
        createAndEnable(*object.components_[i]);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        if (!object.activeInHierarchy()) {
            return;
        }
        SceneObject& child = *object.children_[i];
        // An inactive child is passed over with its whole subtree, whose components are not
        // created until it is first activated.
        if (child.activeSelf_) {
            activateSubtree(child);
        }
    }
}

void World::createAndEnable(Component& c) {
    if (!c.created_) {
        // Set before the hook, so creation happens once and later activations run only `onEnable`.
        c.created_ = true;
        c.onCreate();
    }
    // Checked after `onCreate`, which may have disabled the component or deactivated its object.
    if (c.enabled_ && c.object_->activeInHierarchy()) {
        c.onEnable();
    }
}

void World::deactivateSubtree(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        disable(*object.components_[i]);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        SceneObject& child = *object.children_[i];
        // A child that was switched off itself was inactive already, so its disable hooks must not
        // run again.
        if (child.activeSelf_) {
            deactivateSubtree(child);
        }
    }
}

void World::disable(Component& c) {
    // A component that was not created or is switched off has no enable to undo.
    if (c.created_ && c.enabled_) {
        ++c.disableCount_;
        c.onDisable();
    }
}

void World::destroyNow(SceneObject& object) {
    // The hooks run while the object still hangs in its tree, so they can reach its parent and
    // siblings. Disable hooks come first, and only for an object that is live and active.
    if (object.live_ && object.activeInHierarchy()) {
        deactivateSubtree(object);
    }
    runDestroyHooks(object);
    // The subtree is freed when this pointer goes out of scope at the end of the function, so
    // `object` must not be used by the caller afterwards.
    std::unique_ptr<SceneObject> owned = object.detachFromParent();
    hierarchyChanged();
}

void World::runDestroyHooks(SceneObject& object) {
    // Marks every descendant in turn, so a hook that calls `World::destroy` on one of them queues
    // nothing.
    object.destroyPending_ = true;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        // Components that were never created, as under an object that was never active, get no
        // destroy hook.
        if (c.created_) {
            c.onDestroy();
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        runDestroyHooks(*object.children_[i]);
    }
}

void World::destroyNow(Component& c) {
    if (c.object_->live_ && c.object_->activeInHierarchy()) {
        disable(c);
    }
    if (c.created_) {
        c.onDestroy();
    }
    auto& list = c.object_->components_;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&c](const auto& owned) { return owned.get() == &c; });
    if (it != list.end()) {
        // The component is freed here; nothing after this line may touch `c`.
        list.erase(it);
    }
    hierarchyChanged();
}

}  // namespace platform
