#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

/// Folds an SQLite store's journal into its file on a thread of its own, so that the disk syncs
/// a fold waits for do not hold up the thread that saves. It shares the store's connection (the
/// store holds its file exclusively): whoever uses the connection holds `connection()`.
class JournalFolder {
public:
    /// Null where there is no thread to run it on: the store then folds its journal itself.
    static std::unique_ptr<JournalFolder> start(sqlite3* db);
    virtual ~JournalFolder() = default;

    /// Held by the saving thread while it uses the connection.
    virtual std::unique_lock<std::mutex> connection() = 0;
    /// Starts a fold soon; asks made while one runs start one more after it. With
    /// `restartJournal`, the fold also starts the journal again (see the source), which leaves
    /// a journal of one page instead of an empty one.
    virtual void ask(bool restartJournal) = 0;
    /// Returns once no fold is asked for or running.
    virtual void waitUntilIdle() = 0;
    /// Why the last fold failed, once; none when it worked.
    virtual std::optional<std::string> takeProblem() = 0;
};

}  // namespace platform
