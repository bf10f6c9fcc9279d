#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform {

class Log;

/// One stored value: a 32-bit signed integer, a 32-bit float or a UTF-8 string.
using StoreValue = std::variant<std::int32_t, float, std::string>;

/// One row handed to a backend to persist.
struct StoreRow {
    std::string_view key;
    const StoreValue* value;
};

/// Where the store's rows persist. The store keeps every row in memory and calls `write`
/// only for values that changed; a backend never needs to answer reads after `loadAll`.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    /// Every row persisted so far.
    virtual std::map<std::string, StoreValue, std::less<>> loadAll() = 0;
    /// Persists the rows as one change, replacing any row of the same key whatever its type:
    /// after a crash either all of them are stored or none. False when they could not be
    /// (the backend logs why).
    virtual bool write(const std::vector<StoreRow>& rows) = 0;
    /// Folds whatever is held only in a journal into the main file, so that a killed program
    /// or a lost journal loses nothing.
    virtual void checkpoint() {}
    /// As `checkpoint`, except that a backend may fold on a thread of its own and return at
    /// once, so that no frame waits for the disk's syncs. What a killed program keeps is the
    /// same: every write that returned.
    virtual void checkpointSoon() { checkpoint(); }
    /// False when no write can succeed this session (a read-only file).
    virtual bool writable() const { return true; }
    /// True when the file was found damaged at open and moved aside.
    virtual bool foundDamaged() const { return false; }
    /// Does now what was left for the first write (making a file that did not exist yet), so
    /// that the first save does not wait for it.
    virtual void prepareWrites() {}
};

/// When a changed value is handed to the backend.
enum class Save {
    Now,
    /// Within `ProgressStore::kSoonSeconds` of run time, together with whatever else changed
    /// meanwhile: for a value that changes every frame while a finger moves (a volume slider),
    /// where a write a frame would cost more than the frame.
    Soon,
};

/// The persistent key-value store of the game's progress.
///
/// A key never written, or last written with another type, reads 0, 0.0f or "".
/// A set that changes a value (or its type) is handed to the backend at once (or soon, when
/// asked), unless a transaction is open; a set of the value already held writes nothing. A value
/// the backend could not save stays in memory and is written again with the next change,
/// `saveNow` or `checkpoint`.
class ProgressStore {
public:
    /// The longest run time a `Save::Soon` change waits: what a kill can lose of a drag.
    static constexpr double kSoonSeconds = 0.25;

    /// While it lives, sets are collected; the outermost one hands them to the backend as one
    /// change when it ends.
    class [[nodiscard]] Transaction {
    public:
        explicit Transaction(ProgressStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        ProgressStore& store_;
    };

    explicit ProgressStore(std::unique_ptr<StoreBackend> backend);
    /// Writes what waits to be saved soon.
    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    std::int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    std::string getString(std::string_view key) const;

    void setInt(std::string_view key, std::int32_t value, Save when = Save::Now);
    void setFloat(std::string_view key, float value, Save when = Save::Now);
    void setString(std::string_view key, std::string_view value, Save when = Save::Now);

    /// Run time passes (the world calls this every frame): changes set to be saved soon are
    /// written once the first of them has waited `kSoonSeconds`.
    void advance(double seconds);
    /// Writes what is held only in memory: changes waiting to be saved soon and those a failed
    /// save left.
    void saveNow();
    /// `saveNow`, then folds the backend's journal into its main file. For moments when the
    /// program may be stopped without notice: a scene change, the app going to the background.
    void checkpoint();
    /// `saveNow`, then `StoreBackend::checkpointSoon`: for a moment the game goes on from.
    void checkpointSoon();
    /// See `StoreBackend::prepareWrites`: for a quiet moment before the first save.
    void prepareWrites() { backend_->prepareWrites(); }

    /// True while every change is saved and saving can work; false from a failed save until
    /// a save succeeds again, and for a store that cannot be written at all.
    bool saving() const { return !failing_ && backend_->writable(); }
    /// The store file was found damaged when opened, and moved aside.
    bool foundDamaged() const { return backend_->foundDamaged(); }

    /// Every row, ordered by key.
    const std::map<std::string, StoreValue, std::less<>>& rows() const { return rows_; }

private:
    using Rows = std::map<std::string, StoreValue, std::less<>>;

    template <class T>
    void assign(std::string_view key, const T& value, Save when);
    void flush();

    std::unique_ptr<StoreBackend> backend_;
    Rows rows_;
    // One hash lookup per get or set, instead of string compares down the tree; the keys view
    // the strings held in rows_, whose nodes never move.
    std::unordered_map<std::string_view, Rows::iterator> index_;
    // Changed keys not yet saved: those of an open transaction and those of failed saves.
    std::set<std::string_view> unsaved_;
    int openTransactions_ = 0;
    bool failing_ = false;
    double runTime_ = 0;
    // When the first change set to be saved soon is due; none while nothing waits for it.
    std::optional<double> soonDue_;
};

/// Rows kept in memory only, for tests.
std::unique_ptr<StoreBackend> makeMemoryStoreBackend();
/// Rows kept in memory when no file can hold them: a store of it reports that it is not
/// saving.
std::unique_ptr<StoreBackend> makeSessionOnlyStoreBackend();

/// Rows in an SQLite file (created when missing). The file is checked when opened; a damaged
/// file is reported to `log`, moved aside with its -wal and -shm files, and a fresh file is
/// started holding the rows that could still be read from it. A read-only file is read and
/// never written. Write failures are reported to `log` once until saving works again.
/// Where an SQLite store folds its journal into its file: on the thread that saves, or on a
/// thread of the store's own (where there are threads), so that the saving thread never waits
/// for the syncs of a fold.
enum class JournalFolding { OnCaller, OnOwnThread };
std::unique_ptr<StoreBackend> openSqliteStoreBackend(
    const std::filesystem::path& file, Log& log, JournalFolding folding = JournalFolding::OnCaller);

/// As `openSqliteStoreBackend`, except that a file that does not exist yet (a new player's) is
/// made only at the first write or `prepareWrites`: there is nothing in it to read first. Only for
/// a file that no other process makes meanwhile (a page's own file system).
std::unique_ptr<StoreBackend> openSqliteStoreBackendMadeWhenWritten(
    const std::filesystem::path& file, Log& log);

/// The game's own store: the SQLite file at `file`; in a web page, each change is also handed
/// on to the page's lasting storage soon after it is written, and a new file is made only when
/// first written.
std::unique_ptr<StoreBackend> openPlatformStoreBackend(const std::filesystem::path& file, Log& log);

}  // namespace platform
