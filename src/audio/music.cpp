/*
 * Keeps one music player and one effect player across scenes and chooses each scene's music from a
 * table. Music::onCreate notes the scene's name and makes whatever objects are missing; the first
 * update that finds the music player looks the scene up and, if the clip differs, sets volume,
 * position and clip. Playback then starts shortly afterwards through wait_Play. Scenes that share
 * a clip let it run on between them.
 */
#include "audio/music.h"

#include <array>
#include <string_view>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace zhuxi {
namespace {

enum class StartAt { AsAssigned, ZeroBeforeAssigning, FiftyEightSecondsAfter };

struct MusicRow {
    std::array<std::string_view, 4> scenes;
    std::string_view clip;
    float volume;
    StartAt start;
};

constexpr std::array<MusicRow, 10> kMusicTable = {{
    {{"Story1", "Story2"}, "Fernhollow", 0.7f, StartAt::AsAssigned},
    {{"Story4", "Story5"}, "Storm", 0.82f, StartAt::AsAssigned},
    {{"Story7", "StoryEnd"}, "Best", 0.7f, StartAt::AsAssigned},
    {{"MakeFlower", "GetFlower"}, "SadWarm", 1.0f, StartAt::AsAssigned},
    {{"Boss"}, "Rain", 0.6f, StartAt::ZeroBeforeAssigning},
    {{"Bamboo"}, "ToMarry", 0.7f, StartAt::FiftyEightSecondsAfter},
    {{"Mpark1", "Mpark2", "Mpark3", "Mpark6"}, "Oldtemple", 0.6f, StartAt::AsAssigned},
    {{"Mpark4", "Mpark5"}, "Hunter", 0.83f, StartAt::AsAssigned},
    {{"School", "Street2", "Street3", "Street4"}, "Happy", 0.63f, StartAt::AsAssigned},
    {{"Night1", "Night2", "Night3", "Night4"}, "Drawlots", 0.63f, StartAt::AsAssigned},
}};

// Rows with fewer than four scenes have empty slots at the end. Skipping these keeps an empty
// scene name from matching such a row.
bool lists(const MusicRow& row, std::string_view scene) {
    for (std::string_view s : row.scenes) {
        if (!s.empty() && s == scene) {
            return true;
        }
    }
    return false;
}

/// Makes a persistent player from `path` unless one named `name` exists.
void ensurePersistentPlayer(platform::World& world, const std::string& path,
                            const std::string& name) {
    // Each scene's Music comes through here, and this test by name is what keeps a second player
    // from being made beside the one kept from an earlier scene.
    if (world.find(name)) {
        return;
    }
    if (platform::SceneObject* made = world.instantiate(path)) {
        made->setName(name);
        world.keepAcrossScenes(*made);
    }
}

/// Makes a box from `path` under "Canvas" at `siblingIndex` unless an object `name` exists.
void ensureBox(platform::World& world, const std::string& path, const std::string& name,
               std::size_t siblingIndex) {
    if (world.find(name)) {
        return;
    }
    platform::SceneObject* canvas = world.find("Canvas");
    if (!canvas) {
        world.log().error("Music: scene \"" + world.activeSceneName() + "\" has a player but no " +
                          "\"Canvas\" for its " + name + " box");
        return;
    }
    if (platform::SceneObject* box = world.instantiate(path, canvas)) {
        box->setSiblingIndex(siblingIndex);
        box->setName(name);
    }
}

}  // namespace

// Gives the bare clip name, without the "Music/BGM/" folder that Music::update puts in front.
std::string_view musicClipOf(std::string_view scene) {
    for (const MusicRow& row : kMusicTable) {
        if (lists(row, scene)) {
            return row.clip;
        }
    }
    return {};
}

std::string Music::theBGM;
std::string Music::theSe;

void Music::onCreate() {
    platform::World& w = world();
    n_s = w.activeSceneName();
    theBGM = "Prefabs/BGM";
    theSe = "Prefabs/Se";
    ensurePersistentPlayer(w, theBGM, "BGM(Clone)");
    ensurePersistentPlayer(w, theSe, "Se(Clone)");
    platform::SceneObject* player = w.find("Player");
    // Both the name and the component are needed: an object merely called "Player" brings no
    // boxes.
    if (player && player->getComponent("Player")) {
        ensureBox(w, "Prefabs/Talk", "Talk", 4);
        ensureBox(w, "Prefabs/Instruct", "Instruct", 5);
    }
}

void Music::update() {
    // Before looking for the player: the search walks the whole scene, and it ran every frame.
    if (b_s == n_s) {
        return;
    }
    platform::World& w = world();
    platform::SceneObject* bgm = w.find("BGM(Clone)");
    if (!bgm) {
        return;
    }
    // Set only once the music player is found, so a missing player is looked for again next frame,
    // whereas a missing AudioSource is logged once and not retried.
    b_s = n_s;
    if (!AudioSource) {
        AudioSource = bgm->getComponent<platform::AudioSource>();
    }
    if (!AudioSource) {
        w.log().error("Music: \"BGM(Clone)\" has no AudioSource");
        return;
    }
    for (const MusicRow& row : kMusicTable) {
        // When the source already has the row's clip, volume and position stay untouched. No scene
        // stands in two rows, so going on finds no other match.
        if (!lists(row, n_s) || AudioSource->clip().name() == row.clip) {
            continue;
        }
        AudioSource->setVolume(row.volume);
        // The two special starts differ in their order against setClip: one seeks before the new
        // clip is assigned, the other after it.
        if (row.start == StartAt::ZeroBeforeAssigning) {
            AudioSource->setTime(0);
        }
        AudioSource->setClip(platform::AudioClip("Music/BGM/" + std::string(row.clip)));
        if (row.start == StartAt::FiftyEightSecondsAfter) {
            AudioSource->setTime(58);
        }
        // The string has to match the operation name given in describe(), so the two must be
        // renamed together.
        invoke("wait_Play", 0.01f);
        break;
    }
}

void Music::wait_Play() {
    // Runs after a delay, so the source is tested again before use.
    if (AudioSource) {
        AudioSource->play();
    }
}

void registerMusicComponents(platform::ComponentRegistry& registry) {
    registry.add<Music>("Music");
}

}  // namespace zhuxi
