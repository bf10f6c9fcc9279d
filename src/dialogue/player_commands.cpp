// The talk script's commands, the choice block and the small delayed operations around them.

#include <optional>
#include <string>

#include "audio/sound_effects.h"
#include "dialogue/boss_battle.h"
#include "dialogue/npc.h"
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

// Command lines follow one another within one call; a jump back over lines that are all
// commands would otherwise recurse without end.
constexpr int kLongestCommandRun = 200;
constexpr int kAchievementCount = 7;

// Counts nested Command calls: a command that calls NextTalk can reach Command again before the
// first call returns. The destructor undoes the count on each return path, so an abort leaves
// nothing behind for the next talk.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

// Runs one command line from the list chosen by list (0 for Talk, otherwise LoopTalk). On entry
// talk_way is already the index of the line after the command. The tests below are separate ifs,
// not a chain: after NextTalk returns, the remaining tests still look at this same line, so a line
// containing two command words runs both.
void Player::Command(const std::string& line, std::int32_t list) {
    platform::World& w = world();
    platform::ProgressStore& store = w.store();
    // Choose runs in a later call and must read the same list.
    talkwhere = list;
    const DepthGuard guard(commandDepth_);
    if (commandDepth_ > kLongestCommandRun) {
        abortTalk(line, "more than " + std::to_string(kLongestCommandRun) +
                            " command lines in a row without a spoken line (a jump loop?)");
        return;
    }
    if (!who) {
        abortTalk(line, "the partner is gone");
        return;
    }
    const std::vector<std::string>& lines = list == 0 ? who->Talk : who->LoopTalk;
    const std::string arg = script::argument(line);
    const std::optional<int> number = script::parseDecimal(arg);
    const std::string& speaker = who->object().name();

    if (script::contains(line, script::kChoice)) {
        if (!number || *number < 1 || *number > 5) {
            abortTalk(line, "the option count must be a number from 1 to 5");
            return;
        }
        const int n = *number;
        // Layout for n = 2 with the command at index 4: talk_way is 5, labels sit at 5 and 6,
        // targets at 7 and 8, so the list needs at least 9 lines.
        if (static_cast<std::size_t>(talk_way + 2 * n) > lines.size()) {
            abortTalk(line, "the options need " + std::to_string(2 * n) +
                                " lines after the command (labels, then targets)");
            return;
        }
        // All targets are checked before the box changes, so a bad choice block never shows half
        // its options.
        for (int c = 0; c < n; ++c) {
            if (!script::lineIndex(lines, lines[static_cast<std::size_t>(talk_way + n + c)])) {
                abortTalk(line, "the target of option " + std::to_string(c + 1) +
                                    " is not a line of the list");
                return;
            }
        }
        platform::SceneObject* buttons = Talk ? Talk->child(3) : nullptr;
        if (!buttons || buttons->childCount() < static_cast<std::size_t>(n)) {
            abortTalk(line, "the talk box has no option buttons (child 3) to offer them on");
            return;
        }
        wait_open_Choose();
        choose = true;
        // Choose accepts a pick only while wait_ani is above 10, so this large value marks the
        // choice as open.
        wait_ani += 9999;
        // Hides buttons left from a longer choice: after five options, a choice of two must not
        // show the last three.
        for (std::size_t c = 0; c < buttons->childCount(); ++c) {
            buttons->child(c)->setActive(false);
        }
        for (int c = 0; c < n; ++c) {
            platform::SceneObject* button = buttons->child(static_cast<std::size_t>(c));
            button->setActive(true);
            platform::SceneObject* label = button->child(0);
            if (auto* text = label ? label->getComponent<platform::UiText>() : nullptr) {
                text->text = lines[static_cast<std::size_t>(talk_way + c)];
            }
        }
        // Told before talk_way moves, since talk_way - 1 is the command's own index only until
        // then.
        if (auto* watch = w.service<ScriptWatch>()) {
            watch->choiceOffered(who->object(), list == 0 ? ScriptList::Talk : ScriptList::LoopTalk,
                                 talk_way - 1, n);
        }
        // Places talk_way for the formula in Choose: from 5 with two options it becomes 8, and
        // option 1 reads entry 1 + 8 - 2 = 7, the first target.
        talk_way += n + 1;
    }
    if (script::contains(line, script::kSpeaker)) {
        // Changes the NPC itself, so the name holds for later lines and also decides which choice
        // panel opens; progress keys use the object's name and are unaffected.
        who->Name = arg;
        NextTalk();
    }
    if (script::contains(line, script::kMove)) {
        if (!w.hasScene(arg)) {
            abortTalk(line, "there is no scene \"" + arg + "\" to move to");
            return;
        }
        movewhere = arg;
        if (Dark) {
            Dark->raycastTarget = true;
        } else {
            w.log().error("Player: no dark overlay to fade before the move (" +
                          speakerContext(line) + ")");
        }
        fadeMusicOut(w, 2);
        if (Dark) {
            platform::tweenAlphaOf(*Dark, 1, 2);
        }
        // The load waits out the 2 s fade. No NextTalk follows, so the talk stops on this line.
        invoke("wait_move", 2.1f);
        wait_ani += 2.5f;
        const int step = store.getInt(keys::kStoryWay);
        w.log().info(std::to_string(step));
        // Marked heard under the step read just now, so an earlier main-step line in the same talk
        // changes which key is written.
        store.setInt(keys::talk(speaker, scene, step), 1);
    }
    if (script::contains(line, script::kPoint)) {
        setCanvasChildren(w, "Narrative", true);
        wait_ani = 0;
        NextTalk();
    }
    if (script::contains(line, script::kCueBoss)) {
        // Off, then on, so children that were already showing are activated anew.
        setCanvasChildren(w, "Narrative", false);
        setCanvasChildren(w, "Narrative", true);
        invoke("WaitCall", 3.5f);
        wait_ani = 0;
        NextTalk();
    }
    if (script::contains(line, script::kMainStep)) {
        if (!number) {
            abortTalk(line, "the main-line step must be a number");
            return;
        }
        store.setInt(keys::kStoryWay, *number);
        NextTalk();
    }
    if (script::contains(line, script::kJump)) {
        const std::optional<int> target = script::lineIndex(lines, arg);
        if (!target) {
            abortTalk(line, "the jump target is not a line of the list");
            return;
        }
        talk_way = *target;
        NextTalk();
    }
    if (script::contains(line, script::kLeave)) {
        // Held as a Ref because the talk goes on before the shrink, and the partner may be gone by
        // then.
        const platform::Ref<platform::SceneObject> partner = who->object().ref();
        store.setInt(keys::gone(speaker, scene), 1);
        NextTalk();
        if (partner) {
            platform::tweenLocalScale(*partner, platform::VectorAxis::X, 0, 0.1f);
        }
    }
    if (script::contains(line, script::kAchievement)) {
        if (!number) {
            abortTalk(line, "the achievement must be a number");
            return;
        }
        // A number outside 1 to 7 costs only the achievement and the talk goes on; a non-number
        // ends it.
        if (*number >= 1 && *number <= kAchievementCount) {
            grantAchievement(w, *number);
        } else {
            w.log().error("talk script: there is no achievement " + std::to_string(*number) +
                          "; none granted (" + speakerContext(line) + ")");
        }
        NextTalk();
    }
    if (script::contains(line, script::kRefuse)) {
        // The count is stored, so refusals add up across talks: a stored 2 becomes 3 and grants
        // achievement 4, and later refusals request it again.
        const int refusals = store.getInt(keys::kSayNo) + 1;
        store.setInt(keys::kSayNo, refusals);
        if (refusals >= 3) {
            grantAchievement(w, 4);
        }
        NextTalk();
    }
}

void Player::Choose(std::int32_t c) {
    platform::World& w = world();
    if (c < 1 || c > 5) {
        w.log().error("Player: there is no option " + std::to_string(c));
        return;
    }
    // Refuses a press while the wait set by wait_open_Choose lasts, and a second press too, since
    // a taken choice sets wait_ani to 1.
    if (wait_c > 0 || wait_ani <= 10) {
        return;
    }
    if (!who) {
        abortTalk("", "the partner is gone");
        return;
    }
    playEffect(w, "Music/Se/Choose", 0.5f, 1);
    const std::vector<std::string>& lines = talkwhere == 0 ? who->Talk : who->LoopTalk;
    const int entry = c + talk_way - 2;
    const std::optional<int> target =
        entry >= 0 && static_cast<std::size_t>(entry) < lines.size()
            ? script::lineIndex(lines, lines[static_cast<std::size_t>(entry)])
            : std::nullopt;
    if (!target) {
        abortTalk("", "option " + std::to_string(c) + " has no target line in the list");
        return;
    }
    if (auto* watch = w.service<ScriptWatch>()) {
        watch->choiceTaken(c);
    }
    talk_way = *target;
    wait_ani = 1;
    // Must follow the same rule as wait_open_Choose, or the panel backed out is not the one that
    // was opened.
    const bool boy = script::isBoyName(who->Name);
    backOut(w, Talk ? Talk->child(boy ? 6 : 3) : nullptr,
            boy ? "talk box choice panel 6" : "talk box choice panel 3");
    NextTalk();
}

void Player::wait_open_Choose() {
    wait_c = 1.5f;
    const bool boy = who && script::isBoyName(who->Name);
    if (platform::SceneObject* panel = Talk ? Talk->child(boy ? 6 : 3) : nullptr) {
        panel->setActive(true);
    }
}

void Player::wait_move() {
    platform::World& w = world();
    // The name has to be taken before loadScene replaces the active scene.
    Setting::before_scene = w.activeSceneName();
    if (movewhere == "GetFlower") {
        w.store().setInt(keys::kFlower, 0);
    }
    w.loadScene(movewhere);
}

// Does for ToWhere what wait_move does for movewhere; here the scene that resets the flower value
// is MakeFlower, not GetFlower.
void Player::LoadScene() {
    platform::World& w = world();
    Setting::before_scene = w.activeSceneName();
    if (ToWhere == "MakeFlower") {
        w.store().setInt(keys::kFlower, 0);
    }
    w.loadScene(ToWhere);
}

void Player::wait_free() {
    free = true;
}

void Player::WaitCall() {
    platform::World& w = world();
    platform::SceneObject* camera = w.find("Main Camera");
    if (auto* battle = camera ? camera->getComponent<BossBattle>() : nullptr) {
        battle->NextGameWay();
    } else {
        w.log().error("Player: no GameBarrage on \"Main Camera\" in scene \"" +
                      w.activeSceneName() + "\" to advance the boss battle");
    }
}

}  // namespace zhuxi
