/*
 * Gathers the script lines of a content folder's scenes as flat records and works out from the
 * text alone which lines are shown and which can be reached. Each scene is built in a world of its
 * own, its object trees are walked, and the NPC and Instruct components found there are turned
 * into records. A record joins three separate analyses: the lines a choice reads as data, the
 * lines a walk from the first one reaches, and the steps of the enclosing StoryWayNPC group. A
 * scene that cannot be built ends the load.
 */
#include "explore/story_lines.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "app/components.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/script_line.h"
#include "dialogue/story_way_npc.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace zhuxi::explore {
namespace {

using platform::SceneObject;

// The morning of the last school day, up to the lilies; everything after is chapter two.
constexpr std::array<std::string_view, 12> kChapterOneScenes = {
    "Story1", "Story2", "Mpark1", "Mpark2",  "Mpark3",    "Mpark4",
    "Mpark5", "Mpark6", "School", "Street2", "GetFlower", "MakeFlower"};

/// The steps a StoryWayNPC group shows its children at: after the previous group's number, up
/// to its own.
std::optional<std::pair<int, int>> groupSteps(const SceneObject& object) {
    // Climbs until the parent holds a StoryWayNPC; o is then that holder's direct child, the group
    // itself. The nearest holder wins.
    for (const SceneObject* o = &object; o->parent(); o = o->parent()) {
        const SceneObject& holder = *o->parent();
        if (!holder.getComponent<StoryWayNPC>()) {
            continue;
        }
        const std::optional<int> last = script::parseDecimal(o->name());
        if (!last) {
            return std::nullopt;
        }
        // With groups named 0, 3 and 7, an object under 3 gets 1 to 3 and one under 0 gets 0 to 0.
        // Siblings whose names are no numbers leave the start as it was.
        int first = 0;
        for (std::size_t c = 0; c < holder.childCount() && holder.child(c) != o; ++c) {
            if (auto n = script::parseDecimal(holder.child(c)->name())) {
                first = *n + 1;
            }
        }
        return std::pair{first, *last};
    }
    return std::nullopt;
}

/// Marks the option labels and targets, the lines a choice reads instead of running.
std::vector<bool> choiceData(const std::vector<std::string>& lines, bool talk,
                             std::vector<std::pair<int, int>>& choices) {
    std::vector<bool> data(lines.size(), false);
    for (std::size_t k = 0; talk && k < lines.size(); ++k) {
        // Lines already marked are skipped, so a label holding the choice word starts no choice of
        // its own. A count of 2 at index 4 marks 5 to 8: two labels, then two targets.
        if (data[k] || !script::contains(lines[k], script::kChoice)) {
            continue;
        }
        const std::optional<int> n = script::parseDecimal(script::argument(lines[k]));
        if (n && *n >= 1 && *n <= 5) {
            choices.emplace_back(static_cast<int>(k), *n);
            for (std::size_t i = k + 1; i <= k + 2 * std::size_t(*n) && i < lines.size(); ++i) {
                data[i] = true;
            }
        }
    }
    return data;
}

/// Follows the list from its first line through jumps and every option.
std::vector<bool> reachableLines(const std::vector<std::string>& lines, bool talk) {
    std::vector<bool> seen(lines.size(), false);
    std::deque<int> work;
    // Lines are marked when queued, so each is queued at most once and jumps that form a loop
    // still end. A missing index and one past the end are dropped alike.
    const auto reach = [&](std::optional<int> i) {
        if (i && *i >= 0 && static_cast<std::size_t>(*i) < lines.size() && !seen[*i]) {
            seen[*i] = true;
            work.push_back(*i);
        }
    };
    reach(0);
    while (!work.empty()) {
        const int i = work.front();
        work.pop_front();
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (!script::isCommand(line)) {
            reach(i + 1);
        } else if (script::contains(line, script::kMove)) {
            continue;
        } else if (talk && script::contains(line, script::kChoice)) {
            const std::optional<int> n = script::parseDecimal(script::argument(line));
            // For 2 options at index 4 the targets are at 7 and 8 (4 + 2 + c); the labels at 5 and
            // 6 are passed over.
            for (int c = 1; n && c <= *n && static_cast<std::size_t>(i + *n + c) < lines.size();
                 ++c) {
                reach(script::lineIndex(lines, lines[static_cast<std::size_t>(i + *n + c)]));
            }
        } else if (talk && script::contains(line, script::kJump)) {
            reach(script::lineIndex(lines, script::argument(line)));
        } else {
            reach(i + 1);
        }
    }
    return seen;
}

AuthoredList authored(const std::string& scene, const SceneObject& object, std::string list,
                      const std::vector<std::string>& lines) {
    AuthoredList out;
    out.scene = scene;
    out.object = object.path();
    out.list = std::move(list);
    out.lines = lines;
    // Read from out.list, as the parameter has been moved from. In an Instruct list the choice and
    // jump words do not steer the walk.
    const bool talk = out.list != "Instruct";
    const std::vector<bool> data = choiceData(lines, talk, out.choices);
    out.reachable = reachableLines(lines, talk);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.spoken.push_back(!data[i] && !script::isCommand(lines[i]));
    }
    out.steps = groupSteps(object);
    // A group that begins after step 0 is chapter two even in a listed scene: in School, steps 0
    // to 0 count as chapter one and 1 to 3 as two.
    const bool oneScene = std::find(kChapterOneScenes.begin(), kChapterOneScenes.end(), scene) !=
                          kChapterOneScenes.end();
    out.chapter = oneScene && (!out.steps || out.steps->first == 0) ? 1 : 2;
    return out;
}

template <class F>
void forEachObject(const SceneObject& object, F&& visit) {
    visit(object);
    for (std::size_t c = 0; c < object.childCount(); ++c) {
        forEachObject(*object.child(c), visit);
    }
}

}  // namespace

std::string sceneFile(const std::string& scene) {
    return "scenes/" + scene + ".json";
}

std::vector<AuthoredList> loadStoryLines(const std::filesystem::path& contentDir,
                                         std::string& error) {
    platform::ComponentRegistry registry;
    registerAllComponents(registry);
    platform::ContentLoader loader(contentDir, registry);
    std::vector<AuthoredList> out;
    for (const std::string& scene : loader.sceneNames()) {
        // Made anew for each scene, so nothing stored while one is built carries over; declared
        // before the world, they are destroyed after it.
        platform::Log log;
        platform::ProgressStore store(platform::makeMemoryStoreBackend());
        platform::Random random;
        platform::World world({registry, log, store, random});
        world.setSceneSource(&loader);
        auto built = loader.buildScene(world, scene);
        if (!built) {
            error = sceneFile(scene) + ": " + built.error();
            // Drops the lists of scenes already read, so a failed load never looks like a partial
            // one.
            return {};
        }
        for (const std::unique_ptr<SceneObject>& root : built.value()) {
            forEachObject(*root, [&](const SceneObject& o) {
                if (const auto* npc = o.getComponent<NPC>()) {
                    out.push_back(authored(scene, o, "Talk", npc->Talk));
                    // With noLoop the repeat lines are the first-visit ones.
                    if (!npc->noLoop) {
                        out.push_back(authored(scene, o, "LoopTalk", npc->LoopTalk));
                    }
                }
                if (const auto* instruct = o.getComponent<Instruct>()) {
                    out.push_back(authored(scene, o, "Instruct", instruct->Talk));
                }
            });
        }
    }
    return out;
}

}  // namespace zhuxi::explore
