/*
 * Resets saved progress by overwriting known keys with 0 or an empty string, so the keys stay in
 * the store. ReSet covers a new game; ReSetAll clears achievements and dogs first and then runs
 * ReSet, all under one outer transaction. Some keys are composed by the key helpers and others are
 * listed in full, so a new piece of saved progress has to be added here to be cleared. The volume
 * keys and kFirst are left as they are by both.
 */
#include "story/setting.h"

#include <array>
#include <string_view>

#include "audio/sound_effects.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// Speakers whose "HaveTalk" key is cleared, for example "FatBoyHaveTalk".
constexpr std::array<std::string_view, 8> kMetSpeakers = {
    "FatBoy", "Teacher", "Uncle3", "Girl2", "Uncle", "OldSister", "Mom", "Leader"};

// Finished keys, which must match letter for letter what keys::talk and keys::instruct compose:
// "MomStreet24Talk" is speaker "Mom", scene "Street2", step 4. Keep the array size equal to the
// number of entries, since a larger size would leave empty names at the end for ReSet to write.
constexpr std::array<std::string_view, 31> kResetTalkKeys = {"Instruct1Mpark10Instruct",
                                                             "GMA2Mpark40Talk",
                                                             "GMA2Mpark60Talk",
                                                             "FatBoySchool0Talk",
                                                             "TeacherSchool0Talk",
                                                             "FatBoySchool5Talk",
                                                             "TeacherSchool5Talk",
                                                             "FatBoySchool10Talk",
                                                             "TeacherSchool10Talk",
                                                             "MomStreet20Talk",
                                                             "OldStreet20Talk",
                                                             "MomStreet24Talk",
                                                             "OldStreet24Talk",
                                                             "MomStreet25Talk",
                                                             "OldStreet25Talk",
                                                             "MomStreet210Talk",
                                                             "OldStreet210Talk",
                                                             "Uncle3Street35Talk",
                                                             "OldSisterStreet35Talk",
                                                             "Instruct1Street45Instruct",
                                                             "LeaderNight25Talk",
                                                             "Girl2Night25Talk",
                                                             "MomNight35Talk",
                                                             "UncleNight35Talk",
                                                             "Uncle3Street310Talk",
                                                             "OldSisterStreet310Talk",
                                                             "Instruct1Street410Instruct",
                                                             "LeaderNight210Talk",
                                                             "Girl2Night210Talk",
                                                             "MomNight310Talk",
                                                             "UncleNight310Talk"};

// Scene names combined with the speaker "StartTalk" and each step from 0 to 10 in ReSet.
constexpr std::array<std::string_view, 14> kStartTalkScenes = {
    "Mpark1",  "Mpark2",  "Mpark3",  "Mpark4", "Mpark5", "Mpark6", "School",
    "Street2", "Street3", "Street4", "Boss",   "Night1", "Night2", "Night3"};

}  // namespace

std::vector<std::string> Setting::AllTalk;
// Neither reset touches this, so it keeps its value when a new game begins.
std::string Setting::before_scene;

void Setting::ReSet(platform::World& world) {
    platform::ProgressStore& store = world.store();
    // One change: a kill part-way must not start the new game with keys of the old one.
    const platform::ProgressStore::Transaction reset(store);
    store.setInt(keys::kMoreHp1, 0);
    store.setInt(keys::kMoreHp2, 0);
    store.setInt(keys::kSayNo, 0);
    for (std::string_view speaker : kMetSpeakers) {
        store.setInt(keys::met(speaker), 0);
    }
    store.setInt(keys::kStoryWay, 0);
    store.setString(keys::kMap, "");
    store.setInt(keys::kFlower, 0);
    for (std::string_view key : kResetTalkKeys) {
        store.setInt(key, 0);
    }
    // Both ends count: 11 steps times 14 scenes clears 154 keys, from "StartTalkMpark10Talk"
    // (scene "Mpark1", step 0) onwards. A story step above 10 would need a higher bound.
    for (int step = 0; step <= 10; ++step) {
        for (std::string_view scene : kStartTalkScenes) {
            store.setInt(keys::talk("StartTalk", scene, step), 0);
        }
    }
    // The only "Die" key cleared here, "OldSisterStreet3Die"; another speaker or scene using
    // keys::gone needs its own line.
    store.setInt(keys::gone("OldSister", "Street3"), 0);
    world.log().info("現在的主線：" + std::to_string(store.getInt(keys::kStoryWay)));
    if (soundEffectPlayer(world)) {
        playEffect(world, "Music/Se/Win", 0.7f, 1.0f);
    }
}

// ReSet opens its own transaction while this one is still open, so the store has to accept
// nesting. The outer one ties the achievement and dog keys to the progress keys as a single
// change.
void Setting::ReSetAll(platform::World& world) {
    const platform::ProgressStore::Transaction reset(world.store());
    // Achievements and dogs share the range 1 to 7; a number outside it would survive the full
    // reset.
    for (int n = 1; n <= 7; ++n) {
        world.store().setInt(keys::achievement(n), 0);
        world.store().setInt(keys::dog(n), 0);
    }
    ReSet(world);
    world.log().info("成就已重置");
}

void Setting::start() {
    world().keepAcrossScenes(object());
}

void registerStoryComponents(platform::ComponentRegistry& registry) {
    registry.add<Setting>("Setting");
}

}  // namespace zhuxi
