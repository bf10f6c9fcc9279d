/*
 * Plays the game headless with a bot and forks the process at decisions, so that a copy with the
 * same world, store and history follows another answer. explore() prepares the work folder and the
 * shared counters, starts the first Path and waits for all processes. A Path steps the game frame
 * by frame, answers the bot through branch() and asks checkEnd() after each frame whether to stop;
 * finish() then writes its record. The processes cooperate through the Shared memory, which holds
 * the job slots, and through marker files in workDir, which tell what was already tried or seen.
 */
#include "explore/explorer.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/components.h"
#include "app/game_session.h"
#include "dialogue/npc.h"
#include "dialogue/script_watch.h"
#include "explore/path_record.h"
#include "platform/core/component_registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "playthrough/play_bot.h"
#include "story/progress_keys.h"
#include "story/setting.h"

namespace zhuxi::explore {
namespace {

namespace fs = std::filesystem;
using test::Dodging;

constexpr float kFrame = 1.0f / 60;
constexpr int kAchievements = 7;
constexpr int kDogs = 7;
// A restart is tried this long after a map scene opened: before anyone there has spoken.
constexpr double kQuitAfter = 0.5;
// The bot may not find a scene on its plan for this long before the path counts as lost.
constexpr double kLostSeconds = 30;

/// What every process of one exploration shares: the job slots and the counters.
struct Shared {
    // A path holds one slot while it plays and gives it back when it ends, or for a moment in
    // branch() to let waiting forks run.
    sem_t slots;
    // Ids count up from 0, so the final value is also the number of ids given out, which explore()
    // returns as `paths`.
    std::atomic<int> nextId;
    std::atomic<int> waiting;
    std::atomic<std::int64_t> frames;
    std::atomic<int> crashed;
};

/// Gives back the slot of each path process that died without ending its path (it could not
/// give it back itself). `block`: wait for every one of them, not only those already dead.
void reapPaths(Shared& shared, bool block) {
    for (int status = 0;;) {
        const pid_t done = waitpid(-1, &status, block ? 0 : WNOHANG);
        // 0 means that children are left but none has died, -1 that there are none; either way
        // nothing is left to collect now.
        if (done <= 0) {
            return;
        }
        // A path that reached its end posts its slot itself before _exit(0). Posting again for it
        // would let more than `jobs` paths run at once.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++shared.crashed;
            sem_post(&shared.slots);
        }
    }
}

/// Keeps the log's error lines, which end a path.
class ErrorSink : public platform::LogSink {
public:
    void write(std::string_view line) override {
        if (line.find("error:") != std::string_view::npos && first_.empty()) {
            first_ = line;
        }
    }
    const std::string& first() const { return first_; }

private:
    std::string first_;
};

// Turns the store into one text that can be compared or hashed. The variant's index is written
// with the value, so equal text from different types stays apart: a row `a` printing 1 gives
// "a=0:1;" from the first alternative and "a=1:1;" from the second.
std::string storeSignature(const platform::ProgressStore& store) {
    std::ostringstream out;
    for (const auto& [key, value] : store.rows()) {
        out << key << '=' << value.index() << ':';
        std::visit([&](const auto& v) { out << v; }, value);
        out << ';';
    }
    return out.str();
}

/// One path being played, in this process; forks hand copies of it to the alternatives.
class Path : public test::PlayChooser, public ScriptWatch {
public:
    Path(const ExploreOptions& options, Shared& shared) : options_(options), shared_(shared) {
        registerAllComponents(registry_);
        record_.id = shared_.nextId++;
    }

    // Plays until checkEnd() reports an end. A process forked in the middle of a frame carries on
    // in its own copy of this loop, from the decision where it split off.
    void play() {
        if (!open(nullptr)) {
            finish("error", "cannot open the game");
            return;
        }
        bot_ = makeBot();
        world().loadSceneNow("Title");
        for (;;) {
            session_->step(kFrame);
            ++frames_;
            played_ += kFrame;
            // Once per second of play. A crashed fork's slot would otherwise stay taken for as
            // long as this path plays.
            if (frames_ % 60 == 0) {
                reapPaths(shared_, false);
            }
            if (const std::optional<std::string> end = checkEnd()) {
                return;
            }
        }
    }

    // PlayChooser ---------------------------------------------------------------------------

    std::size_t choose(const std::vector<std::string>& labels, std::size_t suggested) override {
        // The place becomes part of each name, so the same answer offered elsewhere or at another
        // story step counts as a different decision.
        const std::string where = offered_ ? offered_->object + " " + offered_->list + "[" +
                                                 std::to_string(offered_->index) + "]"
                                           : std::string("a choice");
        std::vector<std::string> names;
        for (const std::string& label : labels) {
            names.push_back(at(where) + ": " + label);
        }
        return branch(names, suggested);
    }

    bool takeOptional(const std::string& scene, const std::string& name) override {
        return branch({at(scene + " " + name) + ": found", at(scene + " " + name) + ": left alone"},
                      0) == 0;
    }

    std::string exitTo(const std::string& scene, const std::string& planned,
                       const std::vector<std::string>& others) override {
        std::vector<std::string> names{at(scene) + ": " +
                                       (planned.empty() ? "the plan's way" : "exit " + planned)};
        for (const std::string& other : others) {
            names.push_back(at(scene) + ": off the way through exit " + other);
        }
        // Way 0 is the planned exit, which shifts `others` by one: way 2 is others[1].
        const std::size_t way = branch(names, 0);
        return way == 0 ? planned : others[way - 1];
    }

    bool talkToEveryone(const std::string& scene) override {
        return branch({at(scene) + ": the plan's talks only", at(scene) + ": everyone, twice"},
                      0) == 1;
    }

    Dodging dodging(int attempt) override {
        // Only the first attempt forks; a path that chose to lose plays its next one clean instead
        // of splitting again at every retry.
        if (attempt > 1) {
            return Dodging::clean;
        }
        const std::size_t way =
            branch({at("Boss") + ": no hit", at("Boss") + ": one hit", at("Boss") + ": lost"}, 0);
        return way == 0 ? Dodging::clean : way == 1 ? Dodging::sloppy : Dodging::none;
    }

    // ScriptWatch ---------------------------------------------------------------------------

    void lineShown(const platform::SceneObject& speaker, ScriptList list, int index,
                   std::string_view speakerName) override {
        record_.lines.insert({world().activeSceneName(), speaker.path(), listName(speaker, list),
                              index, world().store().getInt(keys::kStoryWay),
                              std::string(speakerName)});
        progress();
    }

    void choiceOffered(const platform::SceneObject& speaker, ScriptList list, int index,
                       int options) override {
        // Kept aside with 0 as the option until choiceTaken() fills it in; a choice left
        // unanswered doesn't enter the record.
        offered_ = ChoiceMade{
            world().activeSceneName(), speaker.path(), listName(speaker, list), index, options, 0};
    }

    void choiceTaken(int option) override {
        if (offered_) {
            offered_->taken = option;
            record_.choices.insert(*offered_);
            offered_.reset();
        }
    }

private:
    /// The authored list: a noLoop speaker's repeat lines are its first-visit ones.
    static std::string listName(const platform::SceneObject& speaker, ScriptList list) {
        const auto* npc = speaker.getComponent<NPC>();
        return list == ScriptList::Instruct                       ? "Instruct"
               : list == ScriptList::Talk || (npc && npc->noLoop) ? "Talk"
                                                                  : "LoopTalk";
    }

    platform::World& world() { return session_->world(); }

    /// A decision's place: the story step and `what`.
    std::string at(const std::string& what) {
        return "step " + std::to_string(world().store().getInt(keys::kStoryWay)) + " " + what;
    }

    /// Claims `label` for this exploration: true the first time any path meets it.
    bool firstToTry(const std::string& label) {
        char name[32];
        // Labels can hold slashes or be too long for a file name, so the mark is named by the
        // hash, padded to 16 hex digits.
        std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(label));
        // O_CREAT with O_EXCL lets just one process create the file, so when several paths meet a
        // label at once, one of them gets true.
        const int fd =
            ::open((options_.workDir / "tried" / name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        return true;
    }

    // Starts a session on `rows`, or on an empty store when it is null, and renews what belongs to
    // a session: the error sink, the input recording and the scene clock. The caller still has to
    // make a bot for the new world.
    bool open(std::unique_ptr<platform::StoreBackend> rows) {
        Options o;
        o.headless = true;
        o.dataDir = options_.workDir / "data";
        o.logFile = "/dev/null";
        o.contentDir = options_.contentDir;
        errors_ = std::make_shared<ErrorSink>();
        session_.reset();
        // The store is in memory, so a fork gets its own copy and its progress can't mix with its
        // parent's.
        session_ = GameSession::open(o, registry_, nullptr, messages_, errors_,
                                     rows ? std::move(rows) : platform::makeMemoryStoreBackend());
        if (!session_) {
            return false;
        }
        world().setService<ScriptWatch>(this);
        recording_.str("");
        recorder_ = std::make_unique<platform::InputRecorder>(recording_);
        world().setInputObserver(
            [this](double time, const platform::InputEvent& e) { recorder_->record(time, e); });
        sceneSince_ = played_;
        scene_.clear();
        return true;
    }

    std::unique_ptr<test::PlayBot> makeBot() {
        auto bot = std::make_unique<test::PlayBot>(
            world(), *world().service<platform::TextureCache>(),
            options_.chapterOne ? test::chapterOnePlan() : test::wholeGamePlan());
        bot->setChooser(this);
        // The world gets a plain pointer to the bot, so it has to be detached before the bot is
        // deleted, as restart() does.
        world().setInputSource(bot.get());
        return bot;
    }

    /// The game as a player who quits finds it again: a new program on the same store.
    void restart() {
        auto rows = platform::makeMemoryStoreBackend();
        std::vector<platform::StoreRow> kept;
        for (const auto& [key, value] : session_->store().rows()) {
            // `kept` holds pointers to the old store's values, not copies, so they must be written
            // out before open() drops the session.
            kept.push_back({key, &value});
        }
        rows->write(kept);
        const std::size_t visit = bot_->visit();
        world().setInputSource(nullptr);
        bot_.reset();
        // A restart forgets the scene last left; only the store lasts.
        Setting::before_scene.clear();
        if (!open(std::move(rows))) {
            finish("error", "cannot open the game again");
            return;
        }
        restarted_ = true;
        bot_ = makeBot();
        bot_->resumeAt(visit);
        world().loadSceneNow("Title");
    }

    void progress() { progressAt_ = played_; }

    /// Forks one process for each alternative to `suggested` that no path has tried yet, or
    /// while this path may still leave the plan; returns the alternative this process goes on
    /// with.
    std::size_t branch(const std::vector<std::string>& ways, std::size_t suggested) {
        if (ended_ || !options_.branching) {
            return suggested;
        }
        for (std::size_t way = 0; way < ways.size(); ++way) {
            if (way == suggested) {
                continue;
            }
            // An untried way is free, a way tried before costs the fork one deviation. With
            // `deviations` 1, a fork made at a tried label has 0 left: it still forks at labels
            // new to the exploration but passes over the others.
            const bool fresh = firstToTry(ways[way]);
            if (!fresh && deviationsLeft_ <= 0) {
                continue;
            }
            // Too many forks waiting: let them run before making more.
            while (shared_.waiting.load() >= 4 * options_.jobs + 4) {
                // The slot goes back during the sleep: if every running path held its own here, no
                // waiting fork could start and the count would not fall. With 4 jobs this begins
                // at 20 waiting forks.
                sem_post(&shared_.slots);
                usleep(20000);
                sem_wait(&shared_.slots);
            }
            const int child = shared_.nextId++;
            ++shared_.waiting;
            // Text still in the buffers would be copied into the child and come out twice.
            std::cout.flush();
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                sem_wait(&shared_.slots);
                --shared_.waiting;
                record_.parent = record_.id;
                record_.id = child;
                record_.decisions.push_back(ways[way]);
                deviationsLeft_ -= fresh ? 0 : 1;
                // The frames so far are in the parent's count. `played_` is kept, so the time
                // limits cover the path from its very beginning.
                frames_ = 0;
                // The copied call stack returns to whoever asked, as if this way had been chosen
                // there.
                return way;
            }
            if (pid < 0) {
                --shared_.waiting;
                std::cerr << "zhuxi-explore: cannot fork; " << ways[way] << " is not explored\n";
            }
        }
        return suggested;
    }

    /// Whether the path has ended this frame, and why.
    std::optional<std::string> checkEnd() {
        platform::World& w = world();
        if (!errors_->first().empty()) {
            return finish("error", errors_->first());
        }
        if (w.activeSceneName() != scene_) {
            scene_ = w.activeSceneName();
            sceneSince_ = played_;
            quitAsked_ = false;
            progress();
            if (mergedInto()) {
                return finish("merged", "a state already explored, on arrival in " + scene_);
            }
        }
        if (frames_ % 30 == 0) {
            std::string rows = storeSignature(w.store());
            if (rows != rows_) {
                rows_ = std::move(rows);
                progress();
            }
        }
        // Offered once per stay in a scene, since `quitAsked_` is reset only on arrival. The title
        // is left out because restart() leads there anyway.
        if (!quitAsked_ && scene_ != "Title" && bot_->trail().empty() &&
            played_ - sceneSince_ >= kQuitAfter) {
            quitAsked_ = true;
            if (branch({at(scene_) + ": play on", at(scene_) + ": quit and come back"}, 0) == 1) {
                // The old world is gone: the new one is looked at from the next frame.
                restart();
                return ended_ ? std::optional(record_.end) : std::nullopt;
            }
        }
        const bool done = options_.chapterOne ? test::chapterOneDone(w) : test::gameFinished(w);
        if (done) {
            return finish("finished", options_.chapterOne ? "the bouquet is done"
                                                          : "back on the title after the ending");
        }
        if (!bot_->onPlan()) {
            if (lostSince_ < 0) {
                // The clock starts at the first frame off the plan and is dropped on return: lost
                // at 100 s and still lost just after 130 s ends the path.
                lostSince_ = played_;
            } else if (played_ - lostSince_ > kLostSeconds) {
                return finish("lost", "the bot has no plan for " + scene_, true);
            }
        } else {
            lostSince_ = -1;
        }
        // `progressAt_` moves on with each shown line, scene change and store change, so this
        // fires only when all three have stopped.
        if (played_ - progressAt_ > options_.stuckSeconds) {
            return finish(
                "soft lock",
                "nothing new for " + std::to_string(int(options_.stuckSeconds)) + " s in " + scene_,
                true);
        }
        if (played_ > options_.pathSeconds) {
            return finish("too long",
                          "still playing after " + std::to_string(int(options_.pathSeconds)) + " s",
                          true);
        }
        return std::nullopt;
    }

    /// Marks this arrival's state as explored; true when another path had it already with at
    /// least as many ways left to try.
    bool mergedInto() {
        // Two arrivals are the same when scene, previous scene, bot visit, store and trail all
        // agree; what was shown on the way doesn't count.
        std::string state = scene_ + "|" + Setting::before_scene + "|" +
                            std::to_string(bot_->visit()) + "|" + storeSignature(world().store());
        for (const std::string& back : bot_->trail()) {
            state += "<" + back;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(state));
        const fs::path mark = options_.workDir / "seen" / name;
        const int fd = ::open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd >= 0) {
            const std::string left = std::to_string(deviationsLeft_);
            [[maybe_unused]] const auto wrote = ::write(fd, left.data(), left.size());
            ::close(fd);
            return false;
        }
        std::ifstream in(mark);
        // Stays -1 when the other process has created the mark but not written it yet, so this
        // path goes on.
        int theirs = -1;
        in >> theirs;
        // A mark of 0 doesn't stop a path with 1 left, which can still try ways the other
        // couldn't; it raises the mark to 1, and a later path with 0 or 1 merges.
        if (theirs >= deviationsLeft_) {
            return true;
        }
        std::ofstream(mark, std::ios::trunc) << deviationsLeft_;
        return false;
    }

    std::string finish(const std::string& end, const std::string& detail, bool keepInput = false) {
        ended_ = true;
        record_.end = end;
        record_.detail = detail;
        record_.scene = session_ ? world().activeSceneName() : "";
        record_.playSeconds = played_;
        record_.frames = frames_;
        if (session_) {
            const platform::ProgressStore& store = session_->store();
            for (int n = 1; n <= kAchievements; ++n) {
                if (store.getInt(keys::achievement(n)) != 0) {
                    record_.achievements.push_back(n);
                }
            }
            for (int n = 1; n <= kDogs; ++n) {
                if (store.getInt(keys::dog(n)) != 0) {
                    record_.dogs.push_back(n);
                }
            }
        }
        const std::string id = std::to_string(record_.id);
        if (options_.keepAll && bot_) {
            std::ofstream diary(options_.workDir / "paths" / (id + ".diary"));
            for (const std::string& line : bot_->diary()) {
                diary << line << "\n";
            }
        }
        if (keepInput || options_.keepAll) {
            const fs::path input =
                options_.workDir / (keepInput ? "softlocks" : "paths") / ("path-" + id + ".input");
            std::ofstream out(input);
            if (restarted_) {
                out << "# after a restart on the store this path had then; the run before it is "
                       "not part of this recording\n";
            }
            // The bot's last actions, to see what it kept trying.
            const std::vector<std::string>& diary =
                bot_ ? bot_->diary() : std::vector<std::string>{};
            // At most the last 20 entries: with 35 in the diary, `d` starts at 15.
            for (std::size_t d = diary.size() > 20 ? diary.size() - 20 : 0; d < diary.size(); ++d) {
                out << "# bot:" << diary[d] << "\n";
            }
            out << recording_.str();
            record_.recording = input.string();
        }
        std::ofstream(options_.workDir / "paths" / (id + ".txt")) << formatRecord(record_);
        shared_.frames += frames_;
        return end;
    }

    const ExploreOptions& options_;
    Shared& shared_;
    platform::ComponentRegistry registry_;
    std::ostringstream messages_;
    std::shared_ptr<ErrorSink> errors_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<test::PlayBot> bot_;
    std::ostringstream recording_;
    std::unique_ptr<platform::InputRecorder> recorder_;
    PathRecord record_;
    std::optional<ChoiceMade> offered_;
    // Uses `options_`, which must stay declared above it, since members are initialized in that
    // order.
    int deviationsLeft_ = options_.deviations;
    std::int64_t frames_ = 0;
    double played_ = 0;
    double progressAt_ = 0;
    double sceneSince_ = 0;
    double lostSince_ = -1;
    std::string scene_;
    std::string rows_;
    bool quitAsked_ = false;
    bool restarted_ = false;
    bool ended_ = false;
};

}  // namespace

ExploreTotals explore(const ExploreOptions& options, std::string& error) {
    const auto began = std::chrono::steady_clock::now();
    std::error_code ec;
    for (const char* sub : {"paths", "seen", "tried", "softlocks", "data"}) {
        // Marks from an earlier run would make its decisions and states count as explored already.
        fs::remove_all(options.workDir / sub, ec);
        fs::create_directories(options.workDir / sub, ec);
        if (ec) {
            error = "cannot make " + (options.workDir / sub).string() + ": " + ec.message();
            return {};
        }
    }
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error = "no shared memory for the job slots";
        return {};
    }
    auto* shared = new (memory) Shared{};
    // The 1 makes the semaphore work between processes. With no slot at all the first path would
    // wait forever, hence at least 1.
    sem_init(&shared->slots, 1, static_cast<unsigned>(std::max(1, options.jobs)));
    // Forked paths outlive the path they forked from; this process waits for them all.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t first = fork();
    if (first == 0) {
        sem_wait(&shared->slots);
        {
            // The scope destroys the path before its slot is given back. Forks leave play() here
            // too, since they carry this stack, and so each posts the slot it took in branch().
            Path path(options, *shared);
            path.play();
        }
        sem_post(&shared->slots);
        std::fflush(nullptr);
        // Leaves without running exit handlers or static destructors copied from the parent, which
        // is why stdio is flushed by hand.
        _exit(0);
    }
    // Returns once the last descendant is gone, so the counters below are final.
    reapPaths(*shared, true);
    const int failed = shared->crashed.load();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ExploreTotals totals;
    totals.paths = shared->nextId.load();
    totals.frames = shared->frames.load();
    totals.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    sem_destroy(&shared->slots);
    shared->~Shared();
    munmap(memory, sizeof(Shared));
    // Here `paths` is still 0, which tells main() there is nothing to report; after a crash the
    // totals are still returned with the error.
    if (first < 0) {
        error = "cannot fork the first path";
    } else if (failed > 0) {
        error = std::to_string(failed) + " path processes crashed";
    }
    return totals;
}

}  // namespace zhuxi::explore
