#include "platform/store/sqlite/journal_folder.h"

#if defined(__EMSCRIPTEN__)

namespace platform {

// The page has one thread: the store folds its journal itself.
std::unique_ptr<JournalFolder> JournalFolder::start(sqlite3*) {
    return nullptr;
}

}  // namespace platform

#else

#include <condition_variable>
#include <thread>
#include <utility>

namespace platform {
namespace {

class ThreadJournalFolder final : public JournalFolder {
public:
    explicit ThreadJournalFolder(sqlite3* db) : db_(db), thread_([this] { run(); }) {}

    ~ThreadJournalFolder() override {
        {
            const std::lock_guard lock(stateMutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    std::unique_lock<std::mutex> connection() override {
        return std::unique_lock(connectionMutex_);
    }

    void ask(bool restartJournal) override {
        {
            const std::lock_guard lock(stateMutex_);
            asked_ = true;
            restart_ = restartJournal;
        }
        wake_.notify_one();
    }

    void waitUntilIdle() override {
        std::unique_lock lock(stateMutex_);
        idle_.wait(lock, [this] { return !asked_ && !running_; });
    }

    std::optional<std::string> takeProblem() override {
        const std::lock_guard lock(stateMutex_);
        return std::exchange(problem_, std::nullopt);
    }

private:
    void run() {
        std::unique_lock lock(stateMutex_);
        for (;;) {
            wake_.wait(lock, [this] { return asked_ || stopping_; });
            if (!asked_) {
                return;  // what was asked is done before the store closes
            }
            asked_ = false;
            running_ = true;
            const bool restart = restart_;
            lock.unlock();
            std::optional<std::string> problem = fold(restart);
            lock.lock();
            running_ = false;
            if (problem) {
                problem_ = std::move(problem);
            }
            idle_.notify_all();
        }
    }

    std::optional<std::string> fold(bool restart) {
        const std::lock_guard hold(connectionMutex_);
        // TRUNCATE: while the program is in the background the file alone holds everything.
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
            SQLITE_OK) {
            return std::string(sqlite3_errmsg(db_));
        }
        if (restart) {
            restartJournal();
        }
        return std::nullopt;
    }

    // The first save into a journal started afresh syncs the journal's new header before it
    // returns. One write here, of the file header's user version as it is, starts the journal,
    // so that the sync is this thread's and not the next save's.
    void restartJournal() {
        sqlite3_stmt* statement = nullptr;
        int version = 0;
        if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            version = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        const std::string set = "PRAGMA user_version = " + std::to_string(version);
        sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr);
    }

    sqlite3* db_;
    std::mutex connectionMutex_;
    std::mutex stateMutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool asked_ = false;
    bool restart_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::optional<std::string> problem_;
    std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace

std::unique_ptr<JournalFolder> JournalFolder::start(sqlite3* db) {
    return std::make_unique<ThreadJournalFolder>(db);
}

}  // namespace platform

#endif
