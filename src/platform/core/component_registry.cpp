#include "platform/core/component_registry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"

namespace platform {

using nlohmann::json;

// Types ------------------------------------------------------------------------------------------

std::vector<std::string> ComponentType::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& [name, setter] : fields_) {
        names.push_back(name);
    }
    return names;
}

const FieldSetter* ComponentType::field(std::string_view name) const {
    const auto it = std::find_if(fields_.begin(), fields_.end(),
                                 [name](const auto& f) { return f.first == name; });
    return it == fields_.end() ? nullptr : &it->second;
}

const Operation* ComponentType::operation(std::string_view name) const {
    const auto it = operations_.find(name);
    return it == operations_.end() ? nullptr : &it->second;
}

void ComponentType::addField(std::string name, FieldSetter setter) {
    PLATFORM_ASSERT(!field(name), name_ + " declares field \"" + name + "\" twice");
    fields_.emplace_back(std::move(name), std::move(setter));
}

void ComponentType::addOperation(std::string name, Operation op) {
    const bool added = operations_.emplace(name, std::move(op)).second;
    PLATFORM_ASSERT(added, name_ + " declares operation \"" + name + "\" twice");
}

ComponentType& ComponentRegistry::add(std::string name, std::type_index type,
                                      std::function<std::unique_ptr<Component>()> factory) {
    PLATFORM_ASSERT(!find(name), "component type \"" + name + "\" registered twice");
    PLATFORM_ASSERT(!find(type), "C++ class registered twice, as \"" + name + "\"");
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

const ComponentType* ComponentRegistry::find(std::type_index type) const {
    const auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Field readers ----------------------------------------------------------------------------------

namespace field_io {
namespace {

std::string expected(const char* what, const json& v) {
    return std::string("expected ") + what + ", got " + v.dump();
}

std::string readNumbers(const json& v, float* out, std::size_t count, const char* what) {
    if (!v.is_array() || v.size() != count) {
        return expected(what, v);
    }
    float values[4] = {};  // written out only once all are read, as every reader does
    for (std::size_t i = 0; i < count; ++i) {
        if (std::string error = read(v[i], values[i]); !error.empty()) {
            return expected(what, v);
        }
    }
    std::copy(values, values + count, out);
    return {};
}

template <class T>
std::string readList(const json& v, std::vector<T>& out) {
    if (!v.is_array()) {
        return expected("a list", v);
    }
    std::vector<T> items(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        T item{};
        if (std::string error = read(v[i], item); !error.empty()) {
            return "entry " + std::to_string(i) + ": " + error;
        }
        items[i] = item;
    }
    out = std::move(items);
    return {};
}

}  // namespace

std::string read(const json& v, bool& out) {
    if (!v.is_boolean()) {
        return expected("true or false", v);
    }
    out = v.get<bool>();
    return {};
}

std::string read(const json& v, std::int32_t& out) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // Unsigned first: is_number_integer() holds for them too, and above 2^63 they would read
    // back as negative 64-bit numbers.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)) {
            out = static_cast<std::int32_t>(v.get<std::uint64_t>());
            return {};
        }
    } else if (v.is_number_integer() && v.get<std::int64_t>() >= lo &&
               v.get<std::int64_t>() <= hi) {
        out = static_cast<std::int32_t>(v.get<std::int64_t>());
        return {};
    }
    return expected("a 32-bit integer", v);
}

std::string read(const json& v, float& out) {
    if (!v.is_number()) {
        return expected("a number", v);
    }
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
        return expected("a number within float range", v);
    }
    out = static_cast<float>(d);
    return {};
}

std::string read(const json& v, std::string& out) {
    if (!v.is_string()) {
        return expected("a string", v);
    }
    out = v.get<std::string>();
    return {};
}

std::string read(const json& v, Vec2& out) {
    return readNumbers(v, &out.x, 2, "[x, y]");
}

std::string read(const json& v, Vec3& out) {
    // Two numbers are a 2D position on the z = 0 plane.
    if (v.is_array() && v.size() == 2) {
        Vec2 xy;
        std::string error = read(v, xy);
        if (error.empty()) {
            out = {xy.x, xy.y, 0};
        }
        return error;
    }
    return readNumbers(v, &out.x, 3, "[x, y, z]");
}

std::string read(const json& v, Color& out) {
    if (v.is_array() && v.size() == 3) {
        float rgb[3] = {};
        std::string error = readNumbers(v, rgb, 3, "[r, g, b] or [r, g, b, a]");
        if (error.empty()) {
            out = {rgb[0], rgb[1], rgb[2], 1};
        }
        return error;
    }
    return readNumbers(v, &out.r, 4, "[r, g, b] or [r, g, b, a]");
}

std::string read(const json& v, std::vector<bool>& out) {
    if (!v.is_array()) {
        return expected("a list", v);
    }
    std::vector<bool> items;
    for (std::size_t i = 0; i < v.size(); ++i) {
        bool item = false;
        if (std::string error = read(v[i], item); !error.empty()) {
            return "entry " + std::to_string(i) + ": " + error;
        }
        items.push_back(item);
    }
    out = std::move(items);
    return {};
}

std::string read(const json& v, std::vector<std::int32_t>& out) {
    return readList(v, out);
}
std::string read(const json& v, std::vector<float>& out) {
    return readList(v, out);
}
std::string read(const json& v, std::vector<std::string>& out) {
    return readList(v, out);
}
std::string read(const json& v, std::vector<Vec3>& out) {
    return readList(v, out);
}

std::string readEnum(const json& v, const std::vector<std::string>& names, std::int32_t& out) {
    if (v.is_string()) {
        const auto it = std::find(names.begin(), names.end(), v.get<std::string>());
        if (it != names.end()) {
            out = static_cast<std::int32_t>(it - names.begin());
            return {};
        }
    } else if (std::int32_t n = 0;
               read(v, n).empty() && n >= 0 && static_cast<std::size_t>(n) < names.size()) {
        out = n;
        return {};
    }
    std::string choices;
    for (const auto& n : names) {
        choices += (choices.empty() ? "" : ", ") + n;
    }
    return expected(("one of " + choices).c_str(), v);
}

std::string readObject(const json& v, const FieldContext& ctx, SceneObject*& out) {
    if (v.is_null()) {
        out = nullptr;
        return {};
    }
    if (!v.is_object() || v.size() != 1 || !v.contains("ref") || !v["ref"].is_string()) {
        return expected("{\"ref\": \"path\"} or null", v);
    }
    const std::string path = v["ref"].get<std::string>();
    out = ctx.resolve(path);
    return out ? std::string{} : "no object at \"" + path + "\"";
}

std::string readObjectList(const json& v, const FieldContext& ctx, std::vector<SceneObject*>& out) {
    if (!v.is_array()) {
        return expected("a list of references", v);
    }
    std::vector<SceneObject*> items;
    for (std::size_t i = 0; i < v.size(); ++i) {
        SceneObject* item = nullptr;
        if (std::string error = readObject(v[i], ctx, item); !error.empty()) {
            return "entry " + std::to_string(i) + ": " + error;
        }
        items.push_back(item);
    }
    out = std::move(items);
    return {};
}

std::string findComponent(SceneObject& object, bool (*isWanted)(const Component&),
                          std::string_view typeName, Component*& out) {
    for (const auto& c : object.components()) {
        if (isWanted(*c)) {
            out = c.get();
            return {};
        }
    }
    out = nullptr;
    return "\"" + object.path() + "\" has no " + std::string(typeName);
}

}  // namespace field_io

std::string FieldTraits<Ref<SceneObject>>::read(const json& v, const FieldContext& ctx,
                                                Ref<SceneObject>& out) {
    SceneObject* target = nullptr;
    std::string error = field_io::readObject(v, ctx, target);
    out = target;
    return error;
}

}  // namespace platform
