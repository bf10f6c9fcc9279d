/*
 * Holds the table of component types and turns JSON scene data into typed field values.
 * Registration stores a ComponentType once and indexes it by name and by C++ class; the header's
 * builder then adds its fields and operations. When a field is set, its FieldSetter goes through
 * FieldTraits to the readers in field_io, which return either a value or an error describing what
 * was found. Composite readers are built on the scalar ones, so number and range rules are decided
 * in one place.
 */
#include "platform/core/component_registry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"
#include "platform/log/log.h"

namespace platform {

using nlohmann::json;

// Types ------------------------------------------------------------------------------------------

std::size_t nextComponentQuery() {
    // One counter serves the whole process, because the number is used as an index into every
    // ComponentType's answers_. Counting up from 0 keeps those vectors short, and the atomic
    // increment keeps two classes first asked about on different threads from sharing a number.
    static std::atomic<std::size_t> next{0};
    return next++;
}

std::vector<std::string> ComponentType::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& [name, setter] : fields_) {
        names.push_back(name);
    }
    return names;
}

// A linear scan over the declared fields. The pointer leads into the fields_ vector, so a later
// addField may reallocate and invalidate it.
const FieldSetter* ComponentType::field(std::string_view name) const {
    const auto it = std::find_if(fields_.begin(), fields_.end(),
                                 [name](const auto& f) { return f.first == name; });
    return it == fields_.end() ? nullptr : &it->second;
}

// The pointer leads into a map node, which stays put when more operations are added. DelayedCalls
// depends on this: it queues the operation's address and calls through it frames later.
const Operation* ComponentType::operation(std::string_view name) const {
    const auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
}

void ComponentType::addField(std::string name, FieldSetter setter) {
    PLATFORM_ASSERT(!field(name), name_ + " declares field \"" + name + "\" twice");
    fields_.emplace_back(std::move(name), std::move(setter));
}

void ComponentType::addOperation(std::string name, Operation op) {
    // The name is copied, not moved, because the message below still needs it. On a duplicate,
    // emplace leaves the operation declared first in place.
    const bool added = operations_.emplace(name, std::move(op)).second;
    PLATFORM_ASSERT(added, name_ + " declares operation \"" + name + "\" twice");
}

ComponentType& ComponentRegistry::add(std::string name, std::type_index type,
                                      std::function<std::unique_ptr<Component>()> factory) {
    PLATFORM_ASSERT(!find(name), "component type \"" + name + "\" registered twice");
    PLATFORM_ASSERT(!find(type), "C++ class registered twice, as \"" + name + "\"");
    // Each type is allocated on its own, so its address survives growth of types_; both maps and
    // the builders keep raw pointers to it. The name is copied here because byName_ takes the
    // original two lines on.
    types_.push_back(std::make_unique<ComponentType>(name, type, std::move(factory)));
    ComponentType& t = *types_.back();
    byName_.emplace(std::move(name), &t);
    byType_.emplace(type, &t);
    return t;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// Matches the exact class only: looking up a base class does not find a registered class derived
// from it.
const ComponentType* ComponentRegistry::find(std::type_index type) const {
    const auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Field readers ----------------------------------------------------------------------------------

namespace field_io {
namespace {

// What a value is, short enough for a message however large it is.
std::string describe(const json& v) {
    // Large containers are summarised before anything is dumped, so the cost stays small too. Four
    // numbers are printed in full, five become "an array of 5 items".
    if (v.is_array() && v.size() > 4) {
        return "an array of " + std::to_string(v.size()) + " items";
    }
    if (v.is_object() && v.size() > 4) {
        return "an object of " + std::to_string(v.size()) + " keys";
    }
    // The replace handler matters because dump throws by default on invalid UTF-8, which would
    // turn a report about bad data into an exception.
    const std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
    // The count is of the whole dumped text, quotes included: a plain 100-letter string is
    // reported as 102 bytes.
    return text.size() > 80 ? shortened(text, 80) + " (" + std::to_string(text.size()) + " bytes)"
                            : text;
}

Error expected(const char* what, const json& v) {
    return Error{std::string("expected ") + what + ", got " + describe(v)};
}

template <std::size_t N>
Result<std::array<float, N>> readNumbers(const json& v, const char* what) {
    if (!v.is_array() || v.size() != N) {
        return expected(what, v);
    }
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        Result<float> value = read<float>(v[i]);
        if (!value) {
            // The element's own error is dropped in favour of one that shows the whole array, so
            // [1,"a"] read as a Vec2 gives: expected [x, y], got [1,"a"].
            return expected(what, v);
        }
        values[i] = *value;
    }
    return values;
}

// Stops at the first bad entry and returns no partial list. Entries are numbered from 0, and an
// empty array gives an empty list.
template <class T>
Result<std::vector<T>> readList(const json& v) {
    if (!v.is_array()) {
        return expected("a list", v);
    }
    std::vector<T> items;
    items.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        Result<T> item = read<T>(v[i]);
        if (!item) {
            return errorIn("entry " + std::to_string(i), item);
        }
        items.push_back(*item);
    }
    return items;
}

}  // namespace

template <>
Result<bool> read<bool>(const json& v) {
    if (!v.is_boolean()) {
        return expected("true or false", v);
    }
    return v.get<bool>();
}

template <>
Result<std::int32_t> read<std::int32_t>(const json& v) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Unsigned first: is_number_integer() holds for them too, and above 2^63 they would read
    // back as negative 64-bit numbers.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)) {
            return static_cast<std::int32_t>(v.get<std::uint64_t>());
        }
    } else if (v.is_number_integer() && v.get<std::int64_t>() >= lo &&
               v.get<std::int64_t>() <= hi) {
        return static_cast<std::int32_t>(v.get<std::int64_t>());
    }
    // Reached by out-of-range integers such as 2147483648, and by every floating-point number,
    // even a whole one like 3.0.
    return expected("a 32-bit integer", v);
}

template <>
Result<float> read<float>(const json& v) {
    if (!v.is_number()) {
        return expected("a number", v);
    }
    const double d = v.get<double>();
    // Checked while still a double, since converting a value beyond float's range is undefined.
    // 1e39 is refused here; integers pass through the same test.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
        return expected("a number within float range", v);
    }
    return static_cast<float>(d);
}

template <>
Result<std::string> read<std::string>(const json& v) {
    if (!v.is_string()) {
        return expected("a string", v);
    }
    return v.get<std::string>();
}

template <>
Result<Vec2> read<Vec2>(const json& v) {
    Result<std::array<float, 2>> xy = readNumbers<2>(v, "[x, y]");
    if (!xy) {
        return Error{xy.error()};
    }
    return Vec2{(*xy)[0], (*xy)[1]};
}

template <>
Result<Vec3> read<Vec3>(const json& v) {
    // Two numbers are a 2D position on the z = 0 plane.
    if (v.is_array() && v.size() == 2) {
        Result<Vec2> xy = read<Vec2>(v);
        if (!xy) {
            return Error{xy.error()};
        }
        return Vec3{xy->x, xy->y, 0};
    }
    // Anything but a two-element array ends up here, so a wrong length or type is reported against
    // the three-number form.
    Result<std::array<float, 3>> xyz = readNumbers<3>(v, "[x, y, z]");
    if (!xyz) {
        return Error{xyz.error()};
    }
    return Vec3{(*xyz)[0], (*xyz)[1], (*xyz)[2]};
}

template <>
Result<Vec4> read<Vec4>(const json& v) {
    Result<std::array<float, 4>> xyzw = readNumbers<4>(v, "[x, y, z, w]");
    if (!xyzw) {
        return Error{xyzw.error()};
    }
    return Vec4{(*xyzw)[0], (*xyzw)[1], (*xyzw)[2], (*xyzw)[3]};
}

template <>
Result<Color> read<Color>(const json& v) {
    constexpr const char* kWhat = "[r, g, b] or [r, g, b, a]";
    if (v.is_array() && v.size() == 3) {
        Result<std::array<float, 3>> rgb = readNumbers<3>(v, kWhat);
        if (!rgb) {
            return Error{rgb.error()};
        }
        // Three numbers mean an opaque colour, with alpha 1. Components are not clamped to any
        // range.
        return Color{(*rgb)[0], (*rgb)[1], (*rgb)[2], 1};
    }
    Result<std::array<float, 4>> rgba = readNumbers<4>(v, kWhat);
    if (!rgba) {
        return Error{rgba.error()};
    }
    return Color{(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
}

template <>
Result<std::vector<bool>> read<std::vector<bool>>(const json& v) {
    return readList<bool>(v);
}
template <>
Result<std::vector<std::int32_t>> read<std::vector<std::int32_t>>(const json& v) {
    return readList<std::int32_t>(v);
}
template <>
Result<std::vector<float>> read<std::vector<float>>(const json& v) {
    return readList<float>(v);
}
template <>
Result<std::vector<std::string>> read<std::vector<std::string>>(const json& v) {
    return readList<std::string>(v);
}
template <>
Result<std::vector<Vec2>> read<std::vector<Vec2>>(const json& v) {
    return readList<Vec2>(v);
}
template <>
Result<std::vector<Vec3>> read<std::vector<Vec3>>(const json& v) {
    return readList<Vec3>(v);
}

// With names {"A", "B", "C"}, both "B" and 1 give 1, while 3, -1 and the string "1" are refused.
// Names match exactly, case included.
Result<std::int32_t> readEnum(const json& v, const std::vector<std::string>& names) {
    if (v.is_string()) {
        const auto it = std::find(names.begin(), names.end(), v.get<std::string>());
        if (it != names.end()) {
            return static_cast<std::int32_t>(it - names.begin());
        }
    } else if (Result<std::int32_t> n = read<std::int32_t>(v);
               n && *n >= 0 && static_cast<std::size_t>(*n) < names.size()) {
        return *n;
    }
    std::string choices;
    for (const auto& n : names) {
        choices += (choices.empty() ? "" : ", ") + n;
    }
    return expected(("one of " + choices).c_str(), v);
}

Result<SceneObject*> readObject(const json& v, const FieldContext& ctx) {
    if (v.is_null()) {
        // Null is a successful read of no object, distinct from an error. It is the only way a
        // success holds a null pointer, as an unresolved path fails below.
        return static_cast<SceneObject*>(nullptr);
    }
    // The order of the tests matters: indexing a const object by a missing key is undefined, so
    // contains has to come before v["ref"]. Extra keys are refused as well.
    if (!v.is_object() || v.size() != 1 || !v.contains("ref") || !v["ref"].is_string()) {
        return expected("{\"ref\": \"path\"} or null", v);
    }
    const std::string path = v["ref"].get<std::string>();
    SceneObject* found = ctx.resolve(path);
    if (!found) {
        return Error{"no object at \"" + path + "\""};
    }
    return found;
}

Result<std::vector<SceneObject*>> readObjectList(const json& v, const FieldContext& ctx) {
    if (!v.is_array()) {
        return expected("a list of references", v);
    }
    std::vector<SceneObject*> items;
    for (std::size_t i = 0; i < v.size(); ++i) {
        Result<SceneObject*> item = readObject(v[i], ctx);
        if (!item) {
            return errorIn("entry " + std::to_string(i), item);
        }
        // A null entry is kept as a null pointer, so positions match the JSON list and FieldTraits
        // can name the right entry when a component is missing.
        items.push_back(*item);
    }
    return items;
}

// Takes the first match in the order of object.components(). The predicate FieldTraits passes is a
// dynamic_cast test, so a component of a derived class matches too; typeName serves only the
// message.
Result<Component*> findComponent(SceneObject& object, bool (*isWanted)(const Component&),
                                 std::string_view typeName) {
    for (const auto& c : object.components()) {
        if (isWanted(*c)) {
            return c.get();
        }
    }
    return Error{"\"" + object.path() + "\" has no " + std::string(typeName)};
}

}  // namespace field_io

Result<Ref<SceneObject>> FieldTraits<Ref<SceneObject>>::read(const json& v,
                                                             const FieldContext& ctx) {
    Result<SceneObject*> target = field_io::readObject(v, ctx);
    if (!target) {
        return Error{target.error()};
    }
    // Wrapping the pointer takes the target's lifetime token, so the stored field reads as none
    // after the object is destroyed. A null target gives an empty Ref.
    return Ref<SceneObject>(*target);
}

}  // namespace platform
