#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/rect_transform.h"
#include "platform/core/ref.h"
#include "platform/math/rotation.h"
#include "platform/math/vec.h"

namespace platform {

/// A node of the scene tree: name, tag, active flag, transform, ordered children, components.
///
/// Objects are made by the world (`World::createObject`, scene loading, instantiation) and
/// owned by their parent, or by the world when they are roots. An object that is not yet in
/// the world's tree (while a loader builds it) runs no hooks.
class SceneObject : public Tracked {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    World& world() const { return *world_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Runs the creation or enable hooks of everything that becomes active, or the disable
    /// hooks of everything that stops being active, depth-first.
    void setActive(bool active);

    /// Destroy was called on this object or an ancestor: it leaves at the end of the frame
    /// and still counts as a child until then.
    bool destroyed() const;

    // Hierarchy --------------------------------------------------------------------------
    SceneObject* parent() const { return parent_; }
    SceneObject& root();
    std::size_t childCount() const { return children_.size(); }
    /// Child by position (0 first); none when out of range.
    SceneObject* child(std::size_t index) const;
    /// Descendant by a path of child names, "Talk" or "Talk/Text"; inactive objects count.
    SceneObject* find(std::string_view path) const;
    std::size_t siblingIndex() const;
    void setSiblingIndex(std::size_t index);
    /// Moves the object under `parent` (none: to the scene's roots), last among its siblings.
    /// With `keepWorldPose` the world position, rotation and scale stay where they are.
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    /// Makes `child` the last child. Under an object in the scene the child's hooks run as for
    /// `World::adopt`; under a tree still being built, none run.
    SceneObject& addChild(std::unique_ptr<SceneObject> child);
    /// Path of names from the root, "Canvas/Talk/Text".
    std::string path() const;

    // Transform ----------------------------------------------------------------------------
    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    Vec3 position() const;
    void setPosition(Vec3 p);
    /// Degrees, as authored (not normalised).
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 degrees);
    /// World rotation as degrees in [0, 360).
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 degrees);
    Quat localRotation() const;
    Quat rotation() const;
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    /// Product of the local scales up to the root (rotations ignored).
    Vec3 lossyScale() const;
    /// Moves along the object's own axes (rotation applied, scale not).
    void translate(Vec3 delta);
    /// Moves along world axes.
    void translateWorld(Vec3 delta);
    /// Rotates about the object's own axes by Euler angles in degrees.
    void rotate(Vec3 degrees);
    /// Local space to world space.
    Affine localToWorld() const;

    // UI layout ----------------------------------------------------------------------------
    /// The UI rect, for UI objects; none for scene objects.
    RectTransform* rect() { return rect_ ? &*rect_ : nullptr; }
    const RectTransform* rect() const { return rect_ ? &*rect_ : nullptr; }
    /// Makes this a UI object; its local position then follows its rect.
    RectTransform& makeRect();
    /// Width and height of the UI rect in canvas units; zero for scene objects.
    Vec2 rectSize() const;

    // Components ----------------------------------------------------------------------------
    /// Adds a component of a registered type. On an object in the scene, its creation and
    /// enable hooks run inside the call when the object is active.
    template <class T>
    T& addComponent();
    Component& addComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const;
    /// First component whose registered type name is `typeName`.
    Component* getComponent(std::string_view typeName) const;

private:
    friend class World;

    Vec2 anchorReference() const;
    void attachChild(std::unique_ptr<SceneObject> child);
    std::unique_ptr<SceneObject> detachFromParent();
    void setLive(bool live);
    /// Brings the cached active-in-hierarchy flags of this subtree in line with its parent.
    void refreshActiveInHierarchy();
    /// The local linear part (rotation and scale), computed once per change of either.
    const Affine& localLinear() const;
    template <class F>
    void forEachInSubtree(F&& f);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // activeSelf_ of this object and every ancestor
    bool live_ = false;              // part of the world's tree: hooks run
    bool keepAcrossScenes_ = false;
    bool destroyPending_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_;
    Vec3 localEuler_;
    Vec3 localScale_{1, 1, 1};
    // Euler angles to a rotation take six sines and cosines: kept until the angles change, and
    // the linear part until they or the scale change (a scale tween leaves the rotation be).
    mutable bool localRotationValid_ = false;
    mutable bool localLinearValid_ = false;
    mutable Quat localRotation_;
    mutable Affine localLinear_;
    std::optional<RectTransform> rect_;
};

}  // namespace platform

#include "platform/core/component_registry.h"

namespace platform {

template <class T>
T& SceneObject::addComponent() {
    return static_cast<T&>(addComponent(componentTypeOf<T>(*world_)));
}

template <class T>
T* SceneObject::getComponent() const {
    for (const auto& c : components_) {
        if (auto* t = componentAs<T>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace platform
