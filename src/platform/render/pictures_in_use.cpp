/*
 * Walks the object trees of a world from their roots and sorts the non-empty sprites their
 * components report into those of active objects and the rest. One Walk carries the results, the
 * paths met so far and a scratch list through the whole recursion, and a final pass drops from the
 * second list the paths also in the first.
 */
#include "platform/render/pictures_in_use.h"

#include <set>
#include <string>

#include "platform/core/world.h"

namespace platform {
namespace {

struct Walk {
    PicturesInUse out;
    std::set<std::string, std::less<>> shown;
    std::set<std::string, std::less<>> later;
    std::vector<const Sprite*> found;

    void visit(const SceneObject& object, bool active) {
        active = active && object.activeSelf();
        for (const auto& component : object.components()) {
            if (const auto* user = componentAs<SpriteUser>(component.get())) {
                found.clear();
                user->addSprites(found);
                for (const Sprite* s : found) {
                    if (s->empty()) {
                        continue;
                    }
                    // Repeats are dropped by path within each list, so the Sprite kept is the
                    // first one met with that path.
                    if (active ? shown.insert(s->path).second : later.insert(s->path).second) {
                        (active ? out.shown : out.later).push_back(*s);
                    }
                }
            }
        }
        for (std::size_t i = 0; i < object.childCount(); ++i) {
            visit(*object.child(i), active);
        }
    }
};

}  // namespace

PicturesInUse picturesInUse(const World& world) {
    Walk walk;
    for (const auto& root : world.roots()) {
        walk.visit(*root, true);
    }
    // A picture on both an active and an inactive object counts as shown.
    std::erase_if(walk.out.later, [&](const Sprite& s) { return walk.shown.count(s.path) > 0; });
    return std::move(walk.out);
}

}  // namespace platform
