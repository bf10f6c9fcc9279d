// The instruction runner: narration and instructions in the instruct box, and their commands.

#include <optional>
#include <string>

#include "audio/sound_effects.h"
#include "dialogue/boss_battle.h"
#include "dialogue/instruct.h"
#include "dialogue/player.h"
#include "dialogue/scene_calls.h"
#include "dialogue/script_line.h"
#include "dialogue/script_watch.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"
#include "story/achievement.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi {
namespace {

constexpr int kDogCount = 7;
constexpr int kAchievementCount = 7;

}  // namespace

// Starts the lines of ie unless the player is busy: free must be true and the stick's base, when
// there is one, back at exactly scale 1. Otherwise the request is dropped. Clears free until
// wait_close_instruct gives it back.
void Player::JustInstruct(zhuxi::Instruct& ie) {
    platform::SceneObject* base = MoveCtrl ? MoveCtrl->child(0) : nullptr;
    if (!free || (base && base->localScale().x != 1)) {
        return;
    }
    i = &ie;
    instruct_way = 0;
    if (MoveCtrl) {
        MoveCtrl->setActive(false);
    }
    // NextInstruct returns while wait_inani is above 0, so the first call is set for 0.55 s, just
    // after this wait.
    wait_inani = 0.5f;
    free = false;
    if (InstructSay) {
        InstructSay->text.clear();
    }
    if (Instruct) {
        Instruct->setActive(true);
    }
    invoke("NextInstruct", 0.55f);
}

// Advances by one line. instruct_way counts lines from 1, so the line read is at instruct_way - 1;
// with three lines, the fourth call ends the sequence, and an empty list ends on the first. A
// spoken line sets a wait and returns; the commands below, except the move, call this method again
// at once, so a run of commands is worked through in nested calls.
void Player::NextInstruct() {
    if (wait_inani > 0) {
        return;
    }
    platform::World& w = world();
    platform::ProgressStore& store = w.store();
    instruct_way += 1;
    playEffect(w, "Music/Se/Next", 0.1f, 0.7f);
    if (!i) {
        abortInstruct("", "the instruction speaker is gone");
        return;
    }
    if (static_cast<std::size_t>(instruct_way) > i->Talk.size()) {
        endInstruct();
        return;
    }
    // A copy, because the tests below go on reading it after nested calls have moved on or ended
    // the sequence.
    const std::string line = i->Talk[static_cast<std::size_t>(instruct_way - 1)];
    if (!script::isCommand(line)) {
        if (auto* watch = w.service<ScriptWatch>()) {
            watch->lineShown(i->object(), ScriptList::Instruct, instruct_way - 1, "");
        }
        const float length = static_cast<float>(script::utf16Length(line));
        if (InstructSay) {
            InstructSay->text.clear();
            typeText(*InstructSay, line, length * 0.125f);
        }
        // A line of length 14 is typed with 1.75 s and holds for 14 / 7 + 1 = 3, or 5 in Story7,
        // so the next line is refused until this one is typed out.
        wait_inani = length / 7 + 1 + (scene == "Story7" ? 2.0f : 0.0f);
        return;
    }
    const std::string arg = script::argument(line);
    const std::optional<int> number = script::parseDecimal(arg);

    if (script::contains(line, script::kMove)) {
        if (!w.hasScene(arg)) {
            abortInstruct(line, "there is no scene \"" + arg + "\" to move to");
            return;
        }
        movewhere = arg;
        if (Dark) {
            Dark->raycastTarget = true;
        }
        if (!script::instructMoveKeepsMusic(arg)) {
            fadeMusicOut(w, 2);
        }
        if (Dark) {
            platform::tweenAlphaOf(*Dark, 1, 2);
        } else {
            w.log().error("Player: no dark overlay to fade before the move (" +
                          instructContext(line) + ")");
        }
        // Fires after the 2 s fade; a move does not call NextInstruct, so no further line is read
        // here.
        invoke("wait_move", 2.1f);
        wait_ani += 2.1f;
    }
    if (script::contains(line, script::kPoint)) {
        setCanvasChildren(w, "Narrative", true);
        NextInstruct();
    }
    if (script::contains(line, script::kCueBoss)) {
        setCanvasChildren(w, "Narrative2", false);
        setCanvasChildren(w, "Narrative2", true);
        NextInstruct();
        // Same steps as the talk's boss cue, but on Narrative2 and with 4.5 s instead of 3.5.
        invoke("WaitCall", 4.5f);
    }
    if (script::contains(line, script::kFinale)) {
        NextInstruct();
        invoke("WaitCall", 0.5f);
    }
    if (script::contains(line, script::kEndingSlide)) {
        if (platform::SceneObject* slides = w.find("Canvas/Story")) {
            // Moves the first active slide on by one. With three slides and the second showing,
            // the third replaces it; the last slide stays. The break matters: without it the loop
            // would reach the slide just switched on and run through to the last.
            for (std::size_t c = 0; c < slides->childCount(); ++c) {
                if (!slides->child(c)->activeSelf()) {
                    continue;
                }
                if (c + 1 < slides->childCount()) {
                    slides->child(c)->setActive(false);
                    slides->child(c + 1)->setActive(true);
                }
                break;
            }
        } else {
            w.log().error("instruction script: no ending slides \"Canvas/Story\" (" +
                          instructContext(line) + ")");
        }
        NextInstruct();
    }
    if (script::contains(line, script::kReset)) {
        // The following lines run first, up to the next spoken one, so whatever they store is
        // written before ReSet is called.
        NextInstruct();
        Setting::ReSet(w);
    }
    if (script::contains(line, script::kCentrePause)) {
        platform::SceneObject* camera = w.find("Main Camera");
        if (auto* battle = camera ? camera->getComponent<BossBattle>() : nullptr) {
            battle->stopSwaying();
        } else {
            w.log().error("instruction script: no GameBarrage on \"Main Camera\" to stop (" +
                          instructContext(line) + ")");
        }
        platform::SceneObject* boss = w.find("background/Boss");
        if (platform::Component* floater = boss ? boss->getComponent("Floater") : nullptr) {
            floater->setEnabled(false);
        } else {
            w.log().error("instruction script: no Floater on \"background/Boss\" (" +
                          instructContext(line) + ")");
        }
        NextInstruct();
    }
    if (script::contains(line, script::kAchievement)) {
        // Unlike the talk command, a non-number is only logged here and does not end the sequence.
        if (number && *number >= 1 && *number <= kAchievementCount) {
            grantAchievement(w, *number);
        } else {
            w.log().error("instruction script: the achievement must be a number from 1 to " +
                          std::to_string(kAchievementCount) + "; none granted (" +
                          instructContext(line) + ")");
        }
        NextInstruct();
    }
    if (script::contains(line, script::kWorship)) {
        store.setInt(keys::kMoreHp1, 1);
        NextInstruct();
    }
    if (script::contains(line, script::kVisit)) {
        store.setInt(keys::kMoreHp2, 1);
        NextInstruct();
    }
    if (script::contains(line, script::kPuppy)) {
        if (!number || *number < 1 || *number > kDogCount) {
            w.log().error("instruction script: the dog must be a number from 1 to " +
                          std::to_string(kDogCount) + "; no dog recorded (" +
                          instructContext(line) + ")");
            NextInstruct();
            return;
        }
        if (soundEffectPlayer(w)) {
            playEffect(w, "Music/Se/Win", 0.5f, 1.5f);
        }
        // Stored before the check so that the dog just found is included: with the other six at 1,
        // this one completes the set and grants achievement 7.
        store.setInt(keys::dog(*number), 1);
        bool allDogs = true;
        for (int n = 1; n <= kDogCount; ++n) {
            allDogs = allDogs && store.getInt(keys::dog(n)) != 0;
        }
        if (allDogs) {
            grantAchievement(w, 7);
        }
        NextInstruct();
        // Destroyed last because the running Instruct can sit on this very dog, and NextInstruct
        // aborts once i is gone. The store key doubles as the object's name; on later visits
        // Instruct::start removes the dog by the same key.
        if (platform::SceneObject* dog = w.find(keys::dog(*number))) {
            w.destroy(*dog);
        }
    }
}

// Closes the box in two steps: the wait blocks further NextInstruct calls while the parts back
// out, and wait_close_instruct then hides the box and sets free, which JustInstruct requires.
void Player::endInstruct() {
    wait_inani = 1;
    popStickBack(true);
    backOut(world(), Instruct ? Instruct->child(0) : nullptr, "instruct box part 0");
    backOut(world(), Instruct ? Instruct->child(1) : nullptr, "instruct box part 1");
    instruct_way = 0;
    invoke("wait_close_instruct", 1.01f);
}

void Player::wait_close_instruct() {
    if (Instruct) {
        Instruct->setActive(false);
    }
    free = true;
}

std::string Player::instructContext(const std::string& line) const {
    const std::string speaker = i ? i->object().name() : std::string("(none)");
    return "speaker \"" + speaker + "\", scene \"" + scene + "\", line " +
           std::to_string(instruct_way - 1) + " \"" + line + "\"";
}

void Player::abortInstruct(const std::string& line, const std::string& problem) {
    // Logged first: endInstruct sets instruct_way to 0, and the context needs it.
    world().log().error("instruction script: " + problem + " (" + instructContext(line) +
                        "); the instructions end here");
    endInstruct();
}

}  // namespace zhuxi
