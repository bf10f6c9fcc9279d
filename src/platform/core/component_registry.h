#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/result.h"
#include "platform/math/vec.h"
#include "platform/math/vec4.h"

namespace platform {

/// Resolves object paths written in scene data while a field is read.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    /// The object at `path` ("Canvas/Dark"), or none.
    virtual SceneObject* resolve(std::string_view path) const = 0;
    /// The registered name of a component class, for messages.
    virtual std::string typeName(std::type_index type) const = 0;
};

/// Reads one field from scene data into a component; the field keeps its value on an error.
using FieldSetter =
    std::function<Result<void>(Component&, const nlohmann::json&, const FieldContext&)>;
/// An operation callable by name (delayed calls, UI bindings).
using Operation = std::function<void(Component&)>;

/// The value a UI binding hands to an operation that takes one argument.
using OperationArgument = std::variant<std::int32_t, float, bool, std::string, SceneObject*>;
/// An operation of one argument; `kind` is the index in OperationArgument of the type it takes.
struct ArgumentOperation {
    std::size_t kind = 0;
    std::function<void(Component&, const OperationArgument&)> call;
};

template <class A>
constexpr std::size_t operationArgumentKind() {
    using V = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<V, std::int32_t>) {
        return 0;
    } else if constexpr (std::is_same_v<V, float>) {
        return 1;
    } else if constexpr (std::is_same_v<V, bool>) {
        return 2;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return 3;
    } else {
        static_assert(std::is_same_v<V, SceneObject*>, "unsupported operation argument type");
        return 4;
    }
}

/// Readers of the field value types scene data can set. Vectors and colours are arrays of
/// numbers; enums are their enumerator names or numbers; references are {"ref": "path"} or null.
/// Errors say what was expected and what was found; the caller names the field.
namespace field_io {
/// Defined for bool, std::int32_t, float, std::string, Vec2, Vec3, Vec4, Color and vectors of
/// bool, std::int32_t, float, std::string, Vec2 and Vec3.
template <class T>
Result<T> read(const nlohmann::json& v);
/// The index of the enumerator named (or numbered) by `v` among `names`.
Result<std::int32_t> readEnum(const nlohmann::json& v, const std::vector<std::string>& names);
Result<SceneObject*> readObject(const nlohmann::json& v, const FieldContext& ctx);
Result<std::vector<SceneObject*>> readObjectList(const nlohmann::json& v, const FieldContext& ctx);
/// The first component of `object` that `isWanted`, or an error naming `typeName`.
Result<Component*> findComponent(SceneObject& object, bool (*isWanted)(const Component&),
                                 std::string_view typeName);
}  // namespace field_io

template <class M>
struct FieldTraits {
    static Result<M> read(const nlohmann::json& v, const FieldContext&) {
        return field_io::read<M>(v);
    }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
    static Result<Ref<SceneObject>> read(const nlohmann::json& v, const FieldContext& ctx);
};

template <class C>
requires std::is_base_of_v<Component, C>
struct FieldTraits<Ref<C>> {
    static Result<Ref<C>> read(const nlohmann::json& v, const FieldContext& ctx) {
        Result<SceneObject*> target = field_io::readObject(v, ctx);
        if (!target) {
            return Error{target.error()};
        }
        return of(*target, ctx);
    }
    /// The C of `target` (none for none), or an error naming C.
    static Result<Ref<C>> of(SceneObject* target, const FieldContext& ctx) {
        if (!target) {
            return Ref<C>();
        }
        Result<Component*> found =
            field_io::findComponent(*target, &isWanted, ctx.typeName(typeid(C)));
        if (!found) {
            return Error{found.error()};
        }
        return Ref<C>(static_cast<C*>(*found));
    }
    static bool isWanted(const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; }
};

template <class C>
struct FieldTraits<std::vector<Ref<C>>> {
    static Result<std::vector<Ref<C>>> read(const nlohmann::json& v, const FieldContext& ctx) {
        Result<std::vector<SceneObject*>> targets = field_io::readObjectList(v, ctx);
        if (!targets) {
            return Error{targets.error()};
        }
        std::vector<Ref<C>> refs;
        for (std::size_t i = 0; i < targets->size(); ++i) {
            SceneObject* target = (*targets)[i];
            if constexpr (std::is_same_v<C, SceneObject>) {
                refs.emplace_back(target);
            } else {
                Result<Ref<C>> ref = FieldTraits<Ref<C>>::of(target, ctx);
                if (!ref) {
                    return errorIn("entry " + std::to_string(i), ref);
                }
                refs.push_back(*ref);
            }
        }
        return refs;
    }
};

/// A small number of its own for each class components are asked to be (see ComponentType::is).
std::size_t nextComponentQuery();
template <class T>
std::size_t componentQueryIndex() {
    static const std::size_t index = nextComponentQuery();
    return index;
}

/// A component class known by name: how to make one, the public fields scene data may set
/// and the operations callable by name.
class ComponentType {
public:
    ComponentType(std::string name, std::type_index cppType,
                  std::function<std::unique_ptr<Component>()> factory)
        : name_(std::move(name)), cppType_(cppType), factory_(std::move(factory)) {}

    const std::string& name() const { return name_; }
    std::type_index cppType() const { return cppType_; }
    std::unique_ptr<Component> create() const { return factory_(); }

    /// Whether the class has frame steps or physics steps of its own: the world calls those
    /// hooks only on components whose class does.
    bool updates() const { return updates_; }
    bool stepsPhysics() const { return stepsPhysics_; }
    void setSteps(bool updates, bool stepsPhysics) {
        updates_ = updates;
        stepsPhysics_ = stepsPhysics;
    }

    /// Field names in declaration order.
    std::vector<std::string> fieldNames() const;
    const FieldSetter* field(std::string_view name) const;
    const Operation* operation(std::string_view name) const;

    void addField(std::string name, FieldSetter setter);
    void addOperation(std::string name, Operation op);

    /// An operation of one argument, by name; none when there is no such operation.
    const ArgumentOperation* argumentOperation(std::string_view name) const {
        const auto it = argumentOperations_.find(name);
        return it == argumentOperations_.end() ? nullptr : &it->second;
    }
    void addArgumentOperation(std::string name, ArgumentOperation op) {
        const bool added = argumentOperations_.emplace(name, std::move(op)).second;
        PLATFORM_ASSERT(added, name_ + " declares operation \"" + name + "\" twice");
    }

    /// `c`, a component of this type, as a T (the class or any class it derives from); none
    /// when components of this type are not Ts. Every component of a type has the same class,
    /// so one look at the first answers for all: systems that scan every component each frame
    /// ask this instead of casting each one. A T beside Component (a mixin) lies at the same
    /// place in each of them, which that look remembers too.
    template <class T>
    T* as(Component& c) const {
        const std::size_t i = componentQueryIndex<T>();
        if (i >= answers_.size()) {
            answers_.resize(i + 1);
        }
        Answer& a = answers_[i];
        if (a.known == Known::notYet) {
            T* t = dynamic_cast<T*>(&c);
            a.known = t ? Known::yes : Known::no;
            if (t) {
                a.offset = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(&c);
            }
        }
        if (a.known != Known::yes) {
            return nullptr;
        }
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(&c);
        } else {
            return reinterpret_cast<T*>(reinterpret_cast<char*>(&c) + a.offset);
        }
    }

private:
    enum class Known : std::int8_t { notYet, yes, no };
    struct Answer {
        Known known = Known::notYet;
        std::ptrdiff_t offset = 0;
    };
    mutable std::vector<Answer> answers_;
    std::string name_;
    std::type_index cppType_;
    bool updates_ = true;
    bool stepsPhysics_ = true;
    std::function<std::unique_ptr<Component>()> factory_;
    std::vector<std::pair<std::string, FieldSetter>> fields_;
    std::map<std::string, Operation, std::less<>> operations_;
    std::map<std::string, ArgumentOperation, std::less<>> argumentOperations_;
};

/// Declares a type's fields and operations, in the class's declaration order.
template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : type_(&type) {}

    /// `member` may be declared by a base class of T.
    template <class M, class C>
    requires std::is_base_of_v<C, T> ComponentTypeBuilder& field(std::string name, M C::*member) {
        type_->addField(std::move(name),
                        [member](Component& c, const nlohmann::json& v,
                                 const FieldContext& ctx) -> Result<void> {
                            Result<M> read = FieldTraits<M>::read(v, ctx);
                            if (!read) {
                                return Error{read.error()};
                            }
                            static_cast<T&>(c).*member = std::move(*read);
                            return {};
                        });
        return *this;
    }

    /// An enum field read by its enumerator names, `names[i]` being the value i.
    template <class E, class C>
    requires(std::is_enum_v<E>&& std::is_base_of_v<C, T>) ComponentTypeBuilder& field(
        std::string name, E C::*member, std::vector<std::string> names) {
        static_assert(sizeof(E) == sizeof(std::int32_t), "enum fields are 32-bit");
        type_->addField(std::move(name),
                        [member, names = std::move(names)](Component& c, const nlohmann::json& v,
                                                           const FieldContext&) -> Result<void> {
                            Result<std::int32_t> raw = field_io::readEnum(v, names);
                            if (!raw) {
                                return Error{raw.error()};
                            }
                            static_cast<T&>(c).*member = static_cast<E>(*raw);
                            return {};
                        });
        return *this;
    }

    ComponentTypeBuilder& operation(std::string name, void (T::*fn)()) {
        type_->addOperation(std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
        return *this;
    }

    /// An operation of one argument (int, float, bool, string or scene object) for UI bindings.
    template <class A, class C>
    requires std::is_base_of_v<C, T> ComponentTypeBuilder& operation(std::string name,
                                                                     void (C::*fn)(A)) {
        constexpr std::size_t kind = operationArgumentKind<A>();
        type_->addArgumentOperation(std::move(name),
                                    {kind, [fn](Component& c, const OperationArgument& a) {
                                         (static_cast<T&>(c).*fn)(std::get<kind>(a));
                                     }});
        return *this;
    }

private:
    ComponentType* type_;
};

/// Every component type of a program, by name and by C++ type.
class ComponentRegistry {
public:
    /// Registers T under `name`. A class keeps its field table beside its fields, as
    ///
    ///     static void describe(platform::ComponentTypeBuilder<Title>& type) {
    ///         type.field("Set", &Title::Set).operation("Play", &Title::Play);
    ///     }
    ///
    /// which is applied here; more can be chained onto the builder returned.
    template <class T>
    requires std::is_base_of_v<Component, T> ComponentTypeBuilder<T> add(std::string name) {
        ComponentType& added =
            add(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
        // A class that declares neither hook (nor inherits one) names Component's own.
        added.setSteps(!std::is_same_v<decltype(&T::update), void (Component::*)()>,
                       !std::is_same_v<decltype(&T::physicsUpdate), void (Component::*)()>);
        ComponentTypeBuilder<T> type(added);
        if constexpr (requires { T::describe(type); }) {
            T::describe(type);
        }
        return type;
    }

    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;

private:
    ComponentType& add(std::string name, std::type_index type,
                       std::function<std::unique_ptr<Component>()> factory);

    std::vector<std::unique_ptr<ComponentType>> types_;
    std::map<std::string, ComponentType*, std::less<>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
};

/// `c` as a T (a class derived from Component, or another base of component classes); none
/// when it is not one.
template <class T>
T* componentAs(Component* c) {
    return c ? c->type().as<T>(*c) : nullptr;
}
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<T>(const_cast<Component*>(c));
}

const ComponentRegistry& registryOf(const World& world);

template <class T>
const ComponentType& componentTypeOf(const World& world) {
    const ComponentType* type = registryOf(world).find(typeid(T));
    PLATFORM_ASSERT(type, std::string("component type not registered: ") + typeid(T).name());
    return *type;
}

}  // namespace platform
