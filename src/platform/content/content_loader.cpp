/*
 * Builds trees of scene objects from the JSON files under a content folder. A first pass walks the
 * JSON, creates objects and components, applies names, transforms and rects, and queues each
 * component entry; a second pass runs the registered field setters over that queue. Templates are
 * expanded in place during the first pass, so an instance's own keys are applied on top of a
 * finished template tree. Inside a build, bad content is reported by throwing, and buildScene()
 * and buildTemplate() turn that into a returned Error. Parsed documents are shared between builds
 * through the loader's cache.
 */
#include "platform/content/content_loader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/content/json_file.h"
#include "platform/core/world.h"

namespace platform {

using nlohmann::json;

namespace {

/// Stops a build; caught where the build started and turned into its `Error`.
struct BuildFailure {
    // Shown to the caller unchanged, so it must already name the file and the object.
    std::string message;
};

// Never returns, so the code after a failed check may rely on what was checked, such as a pointer
// not being null.
[[noreturn]] void fail(std::string message) {
    throw BuildFailure{std::move(message)};
}

/// A resource path or scene name that stays inside the content folder.
bool isSafeRelativePath(std::string_view path) {
    // An empty path, a leading slash, a backslash or a null character is refused before the path
    // is split into segments.
    if (path.empty() || path.front() == '/' || path.find('\\') != path.npos ||
        path.find('\0') != path.npos) {
        return false;
    }
    std::size_t start = 0;
    // The bound is <= so that a trailing slash shows up as an empty last segment. For "a/b" (size
    // 3) start goes 0, 2, 4 and the loop ends; for "a/" (size 2) start reaches 2, the segment
    // there is empty and the path is refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// A single segment only: "Town" passes, "old/Town" does not.
bool isSafeSceneName(std::string_view name) {
    return isSafeRelativePath(name) && name.find('/') == name.npos;
}

// Converts one JSON value, or ends the build with `where` in front of the reader's message. `out`
// is left untouched on failure.
template <class T>
void readOrFail(const json& value, T& out, const std::string& where) {
    Result<T> read = field_io::read<T>(value);
    if (!read) {
        fail(where + ": " + read.error());
    }
    out = std::move(*read);
}

}  // namespace

/// One scene or template build: the tree is made first, then every field is set, so that
/// references may point forwards.
class ContentBuild : public FieldContext {
public:
    ContentBuild(ContentLoader& loader, World& world) : loader_(loader), world_(world) {}

    std::vector<std::unique_ptr<SceneObject>> scene(const json& doc, const std::string& file) {
        // The contains() test has to come before doc["objects"]: on a const json, operator[] with
        // a missing key is undefined behaviour.
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
            fail(file + ": a scene file is {\"objects\": [...]}");
        }
        for (const auto& [key, value] : doc.items()) {
            if (key != "objects") {
                fail(file + ": unknown key \"" + key + "\"");
            }
        }
        std::vector<std::unique_ptr<SceneObject>> roots;
        // Must be set before setFields(), whose setters may call resolve(). It points at a local
        // vector, so it is of use only while this method runs.
        sceneRoots_ = &roots;
        for (const json& spec : doc["objects"]) {
            object(spec, file, nullptr, {nullptr, &roots});
        }
        setFields();
        return roots;
    }

    // Builds a template outside a scene. sceneRoots_ stays null here, so a reference not found
    // under its template root goes straight to the world.
    std::unique_ptr<SceneObject> instance(std::string_view path, const std::string& where) {
        std::vector<std::unique_ptr<SceneObject>> roots;
        templateInstance(path, where, {nullptr, &roots});
        setFields();
        // templateInstance() puts exactly one object in roots, the template's top; all others hang
        // below it.
        return std::move(roots.front());
    }

    // Looks in the narrowest place first: the template root, the scene being built, then the
    // world. Inside a nested template the scope is that template's own root, so an object of the
    // enclosing template is not found by the first step. scope_ is null for fields written
    // directly in a scene file, where "." has no special meaning.
    SceneObject* resolve(std::string_view path) const override {
        if (scope_) {
            if (path == ".") {
                return scope_;
            }
            if (SceneObject* found = scope_->find(path)) {
                return found;
            }
        }
        if (sceneRoots_) {
            if (SceneObject* found = findInScene(path)) {
                return found;
            }
        }
        return world_.find(path);
    }

    std::string typeName(std::type_index type) const override {
        const ComponentType* t = loader_.registry_.find(type);
        return t ? t->name() : std::string("component");
    }

private:
    struct PendingFields {
        Component* component;
        // Points into a parsed document without owning it. The loader's cache keeps that document
        // alive until setFields() has run, so cached entries must not be dropped or replaced
        // during a build.
        const json* spec;
        std::string file;
        SceneObject* scope;  // template root that relative references start from
    };

    /// Where a new object goes: under `parent`, or else at the end of `roots`. Objects are
    /// placed before their keys are read, so that messages show their whole path.
    struct Place {
        // Exactly one of the two pointers is set: `parent` for a child, `roots` for a top object.
        SceneObject* parent;
        std::vector<std::unique_ptr<SceneObject>>* roots;
    };

    SceneObject& place(std::unique_ptr<SceneObject> made, Place at) {
        if (at.parent) {
            return at.parent->addChild(std::move(made));
        }
        at.roots->push_back(std::move(made));
        // The reference stays valid when the vector grows, as only the unique_ptrs move, not the
        // objects they own.
        return *at.roots->back();
    }

    /// `isTemplateRoot`: the object is the top of a template file, and the scope of the
    /// references inside it.
    SceneObject& object(const json& spec, const std::string& file, SceneObject* scope, Place at,
                        bool isTemplateRoot = false) {
        // Uses the parent's path because the object itself does not exist yet.
        const std::string location = file + (at.parent ? ": under " + at.parent->path() : "");
        if (!spec.is_object()) {
            fail(location + ": an object must be a JSON object");
        }
        if (spec.contains("template")) {
            const json& path = spec["template"];
            if (!path.is_string()) {
                fail(location + ": \"template\" must be a resource path");
            }
            SceneObject& root = templateInstance(path.get<std::string>(), location, at);
            // The template's own keys were applied inside templateInstance(), so the instance's
            // come second and win: with position [0,0,0] in the template and [5,0,0] here, the
            // object ends at [5,0,0]. References written here use the scope of the file holding
            // the instance, not that of the template it names.
            keys(root, spec, file, isTemplateRoot ? &root : scope, true);
            return root;
        }
        if (!spec.contains("name") || !spec["name"].is_string()) {
            fail(location + ": an object needs a \"name\" string");
        }
        SceneObject& made =
            place(std::make_unique<SceneObject>(world_, spec["name"].get<std::string>()), at);
        keys(made, spec, file, isTemplateRoot ? &made : scope, false);
        return made;
    }

    // Expands a template file at `at` and returns its top object. Queued fields are not set yet;
    // that waits for setFields() at the end of the whole build.
    SceneObject& templateInstance(std::string_view path, const std::string& where, Place at) {
        if (!isSafeRelativePath(path)) {
            fail(where + ": \"" + std::string(path) + "\" is not a resource path");
        }
        const std::string file = "resources/" + std::string(path) + ".json";
        // The stack holds only the templates now being expanded. A containing B containing A is
        // refused, while two instances of A side by side are fine, since the first is popped
        // before the second begins.
        if (std::find(templateStack_.begin(), templateStack_.end(), file) != templateStack_.end()) {
            fail(where + ": template \"" + std::string(path) + "\" contains itself");
        }
        auto doc = loader_.document(file);
        if (!doc) {
            fail(where + ": " + doc.error());
        }
        templateStack_.push_back(file);
        // The scope passed is null because the top object, once made, becomes the scope itself
        // through isTemplateRoot.
        SceneObject& root = object(**doc, file, nullptr, at, true);
        templateStack_.pop_back();
        return root;
    }

    // Applies an object's keys. nlohmann::json keeps object keys sorted, so they run in
    // alphabetical order whatever the file's order: "children" and "components" before "name", and
    // "overrides" after all three. An override can therefore reach a child appended by the same
    // instance.
    void keys(SceneObject& o, const json& spec, const std::string& file, SceneObject* scope,
              bool instance) {
        // Taken before the loop, so when "name" renames an instance, errors from its later keys
        // still show the old name.
        const std::string where = file + ": " + o.path();
        for (const auto& [key, value] : spec.items()) {
            if (key == "name") {
                std::string name;
                readOrFail(value, name, where + ": name");
                o.setName(std::move(name));
            } else if (key == "tag") {
                std::string tag;
                readOrFail(value, tag, where + ": tag");
                o.setTag(std::move(tag));
            } else if (key == "active") {
                bool active = true;
                readOrFail(value, active, where + ": active");
                o.setActive(active);
            } else if (key == "position") {
                Vec3 p;
                readOrFail(value, p, where + ": position");
                o.setLocalPosition(p);
            } else if (key == "rotation") {
                Vec3 r;
                readOrFail(value, r, where + ": rotation");
                o.setLocalEulerAngles(r);
            } else if (key == "scale") {
                Vec3 s;
                readOrFail(value, s, where + ": scale");
                o.setLocalScale(s);
            } else if (key == "rect") {
                rect(o, value, where);
            } else if (key == "components") {
                components(o, value, file, scope, instance);
            } else if (key == "children") {
                if (!value.is_array()) {
                    fail(where + ": \"children\" must be a list");
                }
                for (const json& child : value) {
                    // The child gets the scope of its parent's file; only the top of a template
                    // starts a new one.
                    object(child, file, scope, {&o, nullptr});
                }
            } else if (instance && key == "template") {
                // Read by object().
            } else if (instance && key == "overrides") {
                overrides(o, value, file, scope);
            } else {
                fail(where + ": unknown key \"" + key + "\"");
            }
        }
    }

    void rect(SceneObject& o, const json& value, const std::string& where) {
        if (!value.is_object()) {
            fail(where + ": \"rect\" must be an object");
        }
        // Keys left out keep the values the rect already has, so an instance may change "pivot"
        // alone.
        RectTransform& r = o.makeRect();
        for (const auto& [key, v] : value.items()) {
            // The file's names match the members except "size", which sets sizeDelta.
            Vec2* target = key == "anchorMin"          ? &r.anchorMin
                           : key == "anchorMax"        ? &r.anchorMax
                           : key == "pivot"            ? &r.pivot
                           : key == "anchoredPosition" ? &r.anchoredPosition
                           : key == "size"             ? &r.sizeDelta
                                                       : nullptr;
            if (!target) {
                fail(where + ": rect: unknown key \"" + key + "\"");
            }
            readOrFail(v, *target, where + ": rect." + key);
        }
    }

    // Finds or adds the component for each entry and sets "enabled" at once. Other keys are only
    // queued, since their references may name objects not made yet.
    void components(SceneObject& o, const json& list, const std::string& file, SceneObject* scope,
                    bool instance) {
        const std::string where = file + ": " + o.path();
        if (!list.is_array()) {
            fail(where + ": \"components\" must be a list");
        }
        for (const json& entry : list) {
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                fail(where + ": a component is {\"type\": \"Name\", ...fields}");
            }
            const std::string typeName = entry["type"].get<std::string>();
            const ComponentType* type = loader_.registry_.find(typeName);
            if (!type) {
                fail(where + ": unknown component type \"" + typeName + "\"");
            }
            // On an instance or override an entry changes the component of that type already
            // there. Two entries of one type therefore meet in one component, whereas on a plain
            // object they add two.
            Component* c = instance ? o.getComponent(typeName) : nullptr;
            if (!c) {
                c = &o.addComponent(*type);
            }
            if (entry.contains("enabled")) {
                bool enabled = true;
                readOrFail(entry["enabled"], enabled, where + ": " + typeName + ".enabled");
                c->setEnabled(enabled);
            }
            // Queue order is build order: a template's entry for a component comes before the
            // entry of the instance that changes it.
            pending_.push_back({c, &entry, file, scope});
        }
    }

    void overrides(SceneObject& root, const json& value, const std::string& file,
                   SceneObject* scope) {
        if (!value.is_object()) {
            fail(file + ": " + root.path() + ": \"overrides\" must map child paths to objects");
        }
        for (const auto& [path, spec] : value.items()) {
            // An empty path and "." both mean the instance's own root.
            SceneObject* target = path.empty() || path == "." ? &root : root.find(path);
            if (!target) {
                fail(file + ": " + root.path() + ": overrides: no child \"" + path + "\"");
            }
            // Checked here because keys() is called below as for an instance, and would pass over
            // "template" in silence and accept nested "overrides".
            if (!spec.is_object() || spec.contains("template") || spec.contains("overrides")) {
                fail(file + ": " + target->path() + ": an override is an object's keys");
            }
            keys(*target, spec, file, scope, true);
        }
    }

    // The second pass, run once the whole tree stands. A component queued twice has its setters
    // run twice, the template's values first and then the instance's.
    void setFields() {
        for (const PendingFields& p : pending_) {
            // Read by resolve() when the setter below calls back through the context, so it has to
            // change with each entry.
            scope_ = p.scope;
            const ComponentType& type = p.component->type();
            for (const auto& [key, value] : p.spec->items()) {
                // Already dealt with by components().
                if (key == "type" || key == "enabled") {
                    continue;
                }
                const std::string where =
                    p.file + ": " + p.component->object().path() + ": " + type.name() + "." + key;
                const FieldSetter* setter = type.field(key);
                if (!setter) {
                    fail(where + ": no such field");
                }
                if (Result<void> set = (*setter)(*p.component, value, *this); !set) {
                    fail(where + ": " + set.error());
                }
            }
        }
        pending_.clear();
        scope_ = nullptr;
    }

    // Finds an object by the first segment of the path, then follows the rest below it. Roots are
    // tried before deeper objects, so for "Door/Handle" a root named Door is preferred to a nested
    // one. An object with the right first name but no such rest does not end the search; the next
    // match is tried.
    SceneObject* findInScene(std::string_view path) const {
        const std::size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        // Empty for a path without a slash, in which case the first match is itself the answer.
        const std::string_view rest =
            slash == path.npos ? std::string_view{} : path.substr(slash + 1);
        const auto at = [&](SceneObject& o) -> SceneObject* {
            if (o.name() != first) {
                return nullptr;
            }
            return rest.empty() ? &o : o.find(rest);
        };
        for (const auto& root : *sceneRoots_) {
            if (SceneObject* found = at(*root)) {
                return found;
            }
        }
        // Depth first, each child before its own children. The lambda receives itself as `self`
        // because it cannot name itself in its own body.
        const auto search = [&](auto& self, SceneObject& o) -> SceneObject* {
            for (std::size_t i = 0; i < o.childCount(); ++i) {
                SceneObject& child = *o.child(i);
                if (SceneObject* found = at(child)) {
                    return found;
                }
                if (SceneObject* found = self(self, child)) {
                    return found;
                }
            }
            return nullptr;
        };
        for (const auto& root : *sceneRoots_) {
            if (SceneObject* found = search(search, *root)) {
                return found;
            }
        }
        return nullptr;
    }

    ContentLoader& loader_;
    World& world_;
    std::vector<PendingFields> pending_;
    // Files being expanded, outermost first.
    std::vector<std::string> templateStack_;
    const std::vector<std::unique_ptr<SceneObject>>* sceneRoots_ = nullptr;
    SceneObject* scope_ = nullptr;
};

ContentLoader::ContentLoader(std::filesystem::path root, const ComponentRegistry& registry)
    : root_(std::move(root)), registry_(registry) {}

ContentLoader::~ContentLoader() = default;

bool ContentLoader::hasScene(std::string_view name) const {
    // The error_code overload makes a file system error count as "no such scene" instead of
    // throwing.
    std::error_code ec;
    return isSafeSceneName(name) &&
           std::filesystem::is_regular_file(root_ / "scenes" / (std::string(name) + ".json"), ec);
}

bool ContentLoader::hasTemplate(std::string_view path) const {
    std::error_code ec;
    return isSafeRelativePath(path) && std::filesystem::is_regular_file(
                                           root_ / "resources" / (std::string(path) + ".json"), ec);
}

std::vector<std::string> ContentLoader::sceneNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder cannot be opened the iterator starts at its end, and the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "scenes", ec)) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified, so sorting gives the same list on each run.
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::vector<std::unique_ptr<SceneObject>>> ContentLoader::buildScene(World& world,
                                                                            std::string_view name) {
    if (!isSafeSceneName(name)) {
        return Error{"\"" + std::string(name) + "\" is not a scene name"};
    }
    const std::string file = "scenes/" + std::string(name) + ".json";
    auto doc = document(file);
    if (!doc) {
        return Error{doc.error()};
    }
    // When a build fails, unwinding destroys the objects made so far along with the local roots,
    // and the caller gets only the message.
    try {
        ContentBuild build(*this, world);
        return build.scene(**doc, file);
    } catch (const BuildFailure& failure) {
        return Error{failure.message};
    }
}

Result<std::unique_ptr<SceneObject>> ContentLoader::buildTemplate(World& world,
                                                                  std::string_view path) {
    try {
        ContentBuild build(*this, world);
        // This label starts errors found before the file is open, such as a bad path; later ones
        // start with the file's name.
        return build.instance(path, "template \"" + std::string(path) + "\"");
    } catch (const BuildFailure& failure) {
        return Error{failure.message};
    }
}

Result<std::shared_ptr<const json>> ContentLoader::document(const std::string& relativePath) {
    // Only successful reads are kept, so a file that was missing or malformed is read again on the
    // next call.
    if (const auto it = documents_.find(relativePath); it != documents_.end()) {
        return it->second;
    }
    // The relative path is also the label, which keeps the content root out of error messages.
    auto doc = readJsonFile(root_ / relativePath, relativePath);
    if (doc) {
        documents_.emplace(relativePath, *doc);
    }
    return doc;
}

}  // namespace platform
