/*
 * Keeps a tree of named nodes consistent while it is rearranged, and derives world-space
 * transforms from local ones on demand. Detaching and reordering work on the sibling list the
 * world hands out for a parent, so roots and children are handled alike. A move first changes the
 * tree, then the cached active and live flags, and only then asks the world to run hooks, so hooks
 * see the finished shape. World position, rotation and scale are worked out by walking up the
 * parents at each call, while the local rotation and linear part are cached until a setter clears
 * them.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/world.h"

namespace platform {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// Reads the parent's cached flag, so the parent must be up to date first. When a root is switched
// off, an active child still holds true where false is now right, so the walk enters it; a child
// that is itself switched off already holds false and is skipped with its subtree.
void SceneObject::refreshActiveInHierarchy() {
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    for (auto& c : children_) {
        // A child whose flag stands is right, and so is everything under it.
        if (c->activeInHierarchy_ != (c->activeSelf_ && activeInHierarchy_)) {
            c->refreshActiveInHierarchy();
        }
    }
}

// `World::destroy` marks only the object it is given, so a descendant finds out by walking up.
bool SceneObject::destroyed() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (o->destroyPending_) {
            return true;
        }
    }
    return false;
}

void SceneObject::setActive(bool active) {
    if (active == activeSelf_) {
        return;
    }
    // The own flag can change without any effect on the hierarchy: under an inactive parent both
    // readings are false and no hooks run.
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    refreshActiveInHierarchy();
    // In a tree still being built only the flags are recorded; the hooks run once the tree is
    // adopted into the scene.
    if (!live_) {
        return;
    }
    const bool nowActive = activeInHierarchy();
    if (!wasActive && nowActive) {
        world_->activateSubtree(*this);
    } else if (wasActive && !nowActive) {
        world_->deactivateSubtree(*this);
    }
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) {
        o = o->parent_;
    }
    return *o;
}

SceneObject* SceneObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// Each pass takes the name before the next slash: "Talk/Text" goes to "Talk", then to "Text" below
// it. Only the first child of a given name is followed, with no return to a later namesake. An
// empty path gives null, not this object.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* at = this;
    while (at && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == path.npos ? std::string_view{} : path.substr(slash + 1);
        const auto it = std::find_if(at->children_.begin(), at->children_.end(),
                                     [name](const auto& c) { return c->name_ == name; });
        at = it == at->children_.end() ? nullptr : it->get();
    }
    return const_cast<SceneObject*>(at == this ? nullptr : at);
}

// Gives the length of the list when the object is not in it, which `setSiblingIndex` relies on to
// recognise a detached root.
std::size_t SceneObject::siblingIndex() const {
    const auto& siblings = world_->siblingsOf(parent_);
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto& s) { return s.get() == this; });
    return static_cast<std::size_t>(it - siblings.begin());
}

void SceneObject::setSiblingIndex(std::size_t index) {
    auto& siblings = world_->siblingsOf(parent_);
    const std::size_t from = siblingIndex();
    if (from >= siblings.size()) {
        return;  // detached root being built
    }
    // The index is the place after removal. With A, B, C, moving A to 9 clamps to 2; the erase
    // leaves B, C, and inserting at 2 gives B, C, A.
    index = std::min(index, siblings.size() - 1);
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    if (live_) {
        world_->hierarchyChanged();
    }
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    PLATFORM_ASSERT(parent != this, "an object cannot be its own parent");
    for (const SceneObject* p = parent; p; p = p->parent_) {
        PLATFORM_ASSERT(p != this, "an object cannot move under its own descendant");
    }
    // The pose and the flags must be read before detaching, because that clears `parent_`, which
    // the getters walk.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossyScale();
    const bool wasActive = activeInHierarchy();
    const bool wasLive = live_;

    // Until it is attached again, this pointer is the object's only owner.
    std::unique_ptr<SceneObject> self = detachFromParent();
    if (parent) {
        parent->attachChild(std::move(self));
    } else {
        world_->roots_.push_back(std::move(self));
    }
    if (keepWorldPose) {
        setPosition(worldPosition);
        // World rotation is parent times local, so the local one is the parent's inverse times the
        // world rotation kept from before.
        const Quat parentRotation = parent_ ? parent_->rotation() : Quat{};
        setLocalEulerAngles((parentRotation.inverse() * worldRotation).toEuler());
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 needs a local 3. A parent scale of 0 cannot
        // be divided out, so the world value is used as it is.
        const auto ratio = [](float a, float b) { return b == 0 ? a : a / b; };
        setLocalScale({ratio(worldScale.x, parentScale.x), ratio(worldScale.y, parentScale.y),
                       ratio(worldScale.z, parentScale.z)});
    }
    // The scene's roots are live by definition, so moving there brings in even an object from a
    // tree still being built.
    const bool nowLive = parent ? parent->live_ : true;
    if (nowLive != wasLive) {
        setLive(nowLive);
    }
    if (wasLive || live_) {
        world_->hierarchyChanged();  // also when it left the scene for a tree being built
    }
    if (live_) {
        const bool nowActive = activeInHierarchy();
        // Hooks run only on a real change: an object that was live and active both before and
        // after the move gets none.
        if (wasLive && wasActive && !nowActive) {
            world_->deactivateSubtree(*this);
        } else if ((!wasLive || !wasActive) && nowActive) {
            world_->activateSubtree(*this);
        }
    }
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
    return world_->adopt(std::move(child), this);
}

std::string SceneObject::path() const {
    std::string result = name_;
    for (const SceneObject* p = parent_; p; p = p->parent_) {
        result = p->name_ + "/" + result;
    }
    return result;
}

// The object must be in its sibling list. The caller receives ownership, and dropping the result
// destroys the whole subtree. With no parent left, the active flag falls back to the object's own
// setting.
std::unique_ptr<SceneObject> SceneObject::detachFromParent() {
    auto& siblings = world_->siblingsOf(parent_);
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const auto& s) { return s.get() == this; });
    PLATFORM_ASSERT(it != siblings.end(), "object is not in its parent's children");
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    refreshActiveInHierarchy();
    return self;
}

void SceneObject::attachChild(std::unique_ptr<SceneObject> child) {
    // The parent is set before the refresh, which reads the parent's flag.
    child->parent_ = this;
    child->refreshActiveInHierarchy();
    children_.push_back(std::move(child));
}

void SceneObject::setLive(bool live) {
    forEachInSubtree([live](SceneObject& o) { o.live_ = live; });
}

template <class F>
void SceneObject::forEachInSubtree(F&& f) {
    f(*this);
    for (auto& c : children_) {
        c->forEachInSubtree(f);
    }
}

// Transform --------------------------------------------------------------------------------------

Vec2 SceneObject::anchorReference() const {
    // The point, measured from the parent's pivot, that `anchoredPosition` is relative to; `rect_`
    // must be set. For a parent of 800 by 600 with a centred pivot, the low corner is (-400,
    // -300), and both anchors at (1, 1) give (400, 300). Without a parent rect it is the origin.
    const RectTransform& r = *rect_;
    Vec2 parentSize;
    Vec2 parentPivot{0.5f, 0.5f};
    if (parent_ && parent_->rect_) {
        parentSize = parent_->rectSize();
        parentPivot = parent_->rect_->pivot;
    }
    const Vec2 min = {-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y};
    return {min.x + parentSize.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
            min.y + parentSize.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
}

Vec2 SceneObject::rectSize() const {
    if (!rect_) {
        return {};
    }
    // Anchors from 0.25 to 0.75 in a parent 800 wide, with a `sizeDelta` of 20, give 420. When the
    // anchors coincide, `sizeDelta` alone is the size.
    const Vec2 parentSize = parent_ ? parent_->rectSize() : Vec2{};
    return {parentSize.x * (rect_->anchorMax.x - rect_->anchorMin.x) + rect_->sizeDelta.x,
            parentSize.y * (rect_->anchorMax.y - rect_->anchorMin.y) + rect_->sizeDelta.y};
}

RectTransform& SceneObject::makeRect() {
    if (!rect_) {
        // Saved before the rect exists, then set through it, so that the setter turns it into an
        // anchored position and the object stays where it was.
        const Vec3 p = localPosition_;
        rect_.emplace();
        setLocalPosition(p);
    }
    return *rect_;
}

Vec3 SceneObject::localPosition() const {
    if (!rect_) {
        return localPosition_;
    }
    const Vec2 a = anchorReference();
    // x and y are derived at each call, so they follow a parent's change of size; only z comes
    // from the stored position.
    return {a.x + rect_->anchoredPosition.x, a.y + rect_->anchoredPosition.y, localPosition_.z};
}

void SceneObject::setLocalPosition(Vec3 p) {
    if (rect_) {
        const Vec2 a = anchorReference();
        rect_->anchoredPosition = {p.x - a.x, p.y - a.y};
    }
    localPosition_ = p;
}

void SceneObject::setLocalEulerAngles(Vec3 degrees) {
    localEuler_ = degrees;
    localRotationValid_ = false;
    localLinearValid_ = false;
}

void SceneObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    localLinearValid_ = false;
}

const Affine& SceneObject::localLinear() const {
    if (!localLinearValid_) {
        // Translation is left out of the cache because it can change with the parent's rect
        // without any setter running here; `localToWorld` fills it in.
        localLinear_ = Affine::fromTrs({}, localRotation(), localScale_);
        localLinearValid_ = true;
    }
    return localLinear_;
}

Quat SceneObject::localRotation() const {
    if (!localRotationValid_) {
        localRotation_ = Quat::fromEuler(localEuler_);
        localRotationValid_ = true;
    }
    return localRotation_;
}

Affine SceneObject::localToWorld() const {
    Affine local = localLinear();
    local.t = localPosition();
    return parent_ ? parent_->localToWorld() * local : local;
}

Vec3 SceneObject::position() const {
    return parent_ ? parent_->localToWorld().apply(localPosition()) : localPosition();
}

void SceneObject::setPosition(Vec3 p) {
    setLocalPosition(parent_ ? parent_->localToWorld().inverse().apply(p) : p);
}

Vec3 SceneObject::lossyScale() const {
    return parent_ ? scaled(parent_->lossyScale(), localScale_) : localScale_;
}

Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation() : localRotation();
}

void SceneObject::setEulerAngles(Vec3 degrees) {
    const Quat world = Quat::fromEuler(degrees);
    // A root keeps the angles exactly as given; under a parent they pass through a quaternion and
    // may come back as other angles for the same rotation.
    setLocalEulerAngles(parent_ ? (parent_->rotation().inverse() * world).toEuler() : degrees);
}

void SceneObject::translate(Vec3 delta) {
    setPosition(position() + rotation().rotate(delta));
}

void SceneObject::translateWorld(Vec3 delta) {
    setPosition(position() + delta);
}

void SceneObject::rotate(Vec3 degrees) {
    setLocalEulerAngles((localRotation() * Quat::fromEuler(degrees)).toEuler());
}

// Components -------------------------------------------------------------------------------------

Component& SceneObject::addComponent(const ComponentType& type) {
    std::unique_ptr<Component> made = type.create();
    Component& c = *made;
    // Owner and type are filled in before any hook or lookup can reach the component. The type is
    // held by address, so it must outlive the component.
    c.object_ = this;
    c.type_ = &type;
    components_.push_back(std::move(made));
    if (live_) {
        world_->hierarchyChanged();
        if (activeInHierarchy()) {
            world_->createAndEnable(c);
        }
    }
    return c;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_) {
        if (c->type_->name() == typeName) {
            return c.get();
        }
    }
    return nullptr;
}

}  // namespace platform
