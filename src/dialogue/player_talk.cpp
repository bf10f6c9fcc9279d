// The talk runner: starting a conversation, showing its lines one at a time, ending it.

#include <array>
#include <string>

#include "audio/sound_effects.h"
#include "dialogue/npc.h"
#include "dialogue/player.h"
#include "dialogue/scene_calls.h"
#include "dialogue/script_line.h"
#include "dialogue/script_watch.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/animator.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"
#include "story/achievement.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// These are object names, because JustTalk builds each met key from the partner's object name. A
// renamed character in the scene would no longer count towards achievement 3.
constexpr std::array<std::string_view, 8> kMetForAchievement3 = {
    "FatBoy", "Teacher", "Uncle3", "Girl2", "Uncle", "OldSister", "Mom", "Leader"};

void setShown(platform::SceneObject* object, bool shown) {
    if (object) {
        object->setActive(shown);
    }
}

// Switches the whole object that carries the component, not just the component. An unset reference
// is ignored, as in the pointer overload.
template <class T>
void setShown(const platform::Ref<T>& component, bool shown) {
    if (component) {
        component->object().setActive(shown);
    }
}

void empty(const platform::Ref<platform::UiText>& text) {
    if (text) {
        text->text.clear();
    }
}

/// Shows the child of `panel` named `name`, hides the others.
void showOnlyPicture(platform::SceneObject* panel, const std::string& name) {
    if (!panel) {
        return;
    }
    for (std::size_t c = 0; c < panel->childCount(); ++c) {
        // When no child bears the name, every picture ends up hidden.
        panel->child(c)->setActive(panel->child(c)->name() == name);
    }
}

void fadePictures(platform::SceneObject* panel) {
    if (!panel) {
        return;
    }
    for (std::size_t c = 0; c < panel->childCount(); ++c) {
        platform::SceneObject* picture = panel->child(c);
        auto* image = picture->getComponent<platform::UiImage>();
        if (!image) {
            continue;
        }
        platform::tweenAlphaOf(*image, 0, 0.5f);
    }
}

}  // namespace

// Opens a conversation with `who`: takes the player's freedom, resets the talk box, records the
// meeting and leaves the first line to NextTalk half a second later. It does not reset talk_way,
// but relies on endTalk having left it at 0.
void Player::JustTalk() {
    if (!free) {
        return;
    }
    platform::World& w = world();
    if (!who) {
        w.log().error("Player: a conversation was asked for without a partner in scene \"" + scene +
                      "\"");
        return;
    }
    setShown(MoveCtrl.get(), false);
    // Cleared only after the partner check, so a request without a partner leaves the player free.
    // From here on the guard at the top turns away further requests.
    free = false;
    wait_ani = 1;
    // endTalk writes this back to `who->Name`, so a name changed during the conversation does not
    // outlast it.
    startNPCname = who->object().name();
    if (scene != "Boss") {
        if (auto* animator = object().getComponent<platform::Animator>()) {
            animator->setBool("Stop", true);
        }
    }
    setShown(Talk.get(), false);
    setShown(LActor.get(), false);
    setShown(RActor.get(), false);
    setShown(TalkSay, false);
    setShown(PTalkSay, false);
    empty(TalkSay);
    empty(PTalkSay);
    platform::SceneObject* part0 = Talk ? Talk->child(0) : nullptr;
    platform::SceneObject* part1 = Talk ? Talk->child(1) : nullptr;
    setShown(part0, false);
    setShown(part1, false);
    setShown(Talk.get(), true);
    setShown(part0, true);
    setShown(part1, true);
    platform::ProgressStore& store = w.store();
    // Written before the loop below, so the present partner counts: with the other seven already
    // met, meeting "Leader" completes the set in this same call.
    store.setInt(keys::met(startNPCname), 1);
    bool allMet = true;
    for (std::string_view speaker : kMetForAchievement3) {
        allMet = allMet && store.getInt(keys::met(speaker)) == 1;
    }
    if (allMet && store.getInt(keys::achievement(3)) == 0) {
        grantAchievement(w, 3);
    }
    invoke("NextTalk", 0.5f);
}

// Advances the conversation by one line. talk_way counts from 1, so the increment takes it from 0
// to 1 and the first line read is `lines[0]`.
void Player::NextTalk() {
    platform::World& w = world();
    playEffect(w, "Music/Se/Next", 0.1f, 0.7f);
    talk_way += 1;
    if (!who) {
        abortTalk("", "the partner is gone");
        return;
    }
    // Looked up again for each line by object name, scene and story step. A changed `who->Name`
    // therefore does not affect which list is read.
    const bool repeat = w.store().getInt(keys::talk(who->object().name(), scene,
                                                    w.store().getInt(keys::kStoryWay))) != 0;
    const std::vector<std::string>& lines = repeat ? who->LoopTalk : who->Talk;
    wher = repeat ? 1 : 0;
    // With three lines, talk_way 4 ends the talk; an empty list ends it on the first call. Only
    // the end of the Talk list is marked as heard, since LoopTalk is reached when that mark is
    // already set.
    if (talk_way < 1 || static_cast<std::size_t>(talk_way) > lines.size()) {
        // A jump or choice below the list is refused by the commands; past its end is the end.
        endTalk(wher == 0);
        return;
    }
    const std::string line = lines[static_cast<std::size_t>(talk_way - 1)];
    // Command lines leave here, so they are neither typed nor reported to ScriptWatch as shown.
    if (script::isCommand(line)) {
        Command(line, repeat ? 1 : 0);
        return;
    }
    if (auto* watch = w.service<ScriptWatch>()) {
        watch->lineShown(who->object(), repeat ? ScriptList::LoopTalk : ScriptList::Talk,
                         talk_way - 1, who->Name);
    }
    empty(TalkSay);
    empty(PTalkSay);
    // The speaker's current name decides both the side and the picture: boy names use RActor and
    // PTalkSay, all others LActor and TalkSay. The opposite side is hidden each time because the
    // speaker may have changed since the last line.
    if (!script::isBoyName(who->Name)) {
        showOnlyPicture(LActor.get(), who->Name);
        setShown(LActor.get(), true);
        setShown(TalkSay, true);
        setShown(RActor.get(), false);
        setShown(PTalkSay, false);
    } else {
        showOnlyPicture(RActor.get(), who->Name);
        setShown(RActor.get(), true);
        setShown(PTalkSay, true);
        setShown(LActor.get(), false);
        setShown(TalkSay, false);
    }
    waitText = line;
    RunText();
}

// Types waitText on the side NextTalk has just shown, so waitText and `who->Name` must be set
// first. Time grows with length: 20 units type in 2 seconds, and wait_ani becomes 20 / 9 + 0.5,
// about 2.7, which outlasts the typing.
void Player::RunText() {
    const bool boy = who && script::isBoyName(who->Name);
    const platform::Ref<platform::UiText>& target = boy ? PTalkSay : TalkSay;
    const float length = static_cast<float>(script::utf16Length(waitText));
    if (target) {
        typeText(*target, waitText, length / 10);
    }
    wait_ani = length / 9 + 0.5f;
}

// Closes the box and brings the stick back however the talk ended; `markHeard` governs only the
// progress record at the end.
void Player::endTalk(bool markHeard) {
    platform::World& w = world();
    if (who) {
        who->Name = startNPCname;
    }
    talk_way = 0;
    wait_ani += 1.1f;
    fadePictures(LActor.get());
    fadePictures(RActor.get());
    backOut(w, Talk ? Talk->child(0) : nullptr, "talk box part 0");
    backOut(w, Talk ? Talk->child(1) : nullptr, "talk box part 1");
    // `free` is not set again here; wait_free is scheduled to run 1.01 seconds later.
    invoke("wait_free", 1.01f);
    empty(TalkSay);
    empty(PTalkSay);
    popStickBack(false);
    if (!markHeard || !who) {
        return;
    }
    platform::ProgressStore& store = w.store();
    const std::string& speaker = who->object().name();
    // Held in a named variable so that it lives until the function returns and spans the writes of
    // either branch.
    const platform::ProgressStore::Transaction heard(store);
    // Here only the current step and step 10 are marked. Heard at step 3, her Talk list plays in
    // full again at step 4, whereas other speakers go to LoopTalk at every step from 0 to 10.
    if (speaker == "Mom" && scene == "Street2") {
        store.setInt(keys::talk(speaker, scene, store.getInt(keys::kStoryWay)), 1);
        store.setInt(keys::talk(speaker, scene, 10), 1);
    } else {
        for (int s = 0; s <= 10; ++s) {
            store.setInt(keys::talk(speaker, scene, s), 1);
        }
    }
}

void Player::popStickBack(bool bounce) {
    platform::SceneObject* base = MoveCtrl ? MoveCtrl->child(0) : nullptr;
    if (base) {
        // Zeroed before the stick is shown at the end, so it grows from nothing instead of
        // appearing at full size first.
        base->setLocalScale({0, 0, 0});
        platform::makeTimeline(*base)
            .insert(1, platform::tweenLocalScale(*base, {1, 1, 1}, 1))
            .setEase(bounce ? platform::Ease::OutBounce : platform::Ease::OutBack);
    }
    if (platform::SceneObject* knob = MoveCtrl_point ? MoveCtrl_point->child(0) : nullptr) {
        if (platform::RectTransform* rect = knob->rect()) {
            rect->anchoredPosition = {0, 0};
        } else {
            knob->setLocalPosition({0, 0, 0});
        }
    }
    setShown(MoveCtrl.get(), true);
}

std::string Player::speakerContext(const std::string& line) const {
    const std::string speaker = who ? who->object().name() : std::string("(none)");
    return "speaker \"" + speaker + "\", scene \"" + scene + "\", line " +
           std::to_string(talk_way - 1) + " \"" + line + "\"";
}

void Player::abortTalk(const std::string& line, const std::string& problem) {
    // Logged before endTalk, which resets talk_way to 0; afterwards speakerContext would report
    // line -1.
    world().log().error("talk script: " + problem + " (" + speakerContext(line) +
                        "); the conversation ends here");
    // Heard or not is left as it was, so that mended lines play in full next time.
    endTalk(false);
}

}  // namespace zhuxi
