#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace platform {

class Log;

/// One stored value: a 32-bit signed integer, a 32-bit float or a UTF-8 string.
using StoreValue = std::variant<std::int32_t, float, std::string>;

/// Where the store's rows persist. The store keeps every row in memory and calls `write`
/// only for a value that changed; a backend never needs to answer reads after `loadAll`.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    /// Every row persisted so far.
    virtual std::map<std::string, StoreValue, std::less<>> loadAll() = 0;
    /// Persists one row at once, replacing any row of that key whatever its type.
    virtual void write(std::string_view key, const StoreValue& value) = 0;
    /// Makes what was written durable on its own (for a journaling backend: folds the journal
    /// into the main file). Nothing to do for a backend without a journal.
    virtual void checkpoint() {}
};

/// The persistent key-value store of the game's progress.
///
/// A key never written, or last written with another type, reads 0, 0.0f or "".
/// A set that changes a value (or its type) is handed to the backend at once;
/// a set of the value already held writes nothing.
class ProgressStore {
public:
    explicit ProgressStore(std::unique_ptr<StoreBackend> backend);

    std::int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    std::string getString(std::string_view key) const;

    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    /// Folds what was written to disk, for moments after which the app may be killed unasked
    /// (sent to the background). Every value is already committed when it is set.
    void checkpoint() { backend_->checkpoint(); }

    /// Every row, ordered by key.
    const std::map<std::string, StoreValue, std::less<>>& rows() const { return rows_; }

private:
    using Rows = std::map<std::string, StoreValue, std::less<>>;

    std::unique_ptr<StoreBackend> backend_;
    Rows rows_;
    // One hash lookup per get or set, instead of string compares down the tree; the keys view
    // the strings held in rows_, whose nodes never move.
    std::unordered_map<std::string_view, Rows::iterator> index_;
};

/// Rows kept in memory only, for tests.
std::unique_ptr<StoreBackend> makeMemoryStoreBackend();

/// Rows in an SQLite file (created when missing). The file is checked when opened; a damaged
/// or unreadable file is reported to `log`, moved aside with its -wal and -shm files, and a
/// fresh file is started. Write failures are reported to `log`; the value stays in memory.
std::unique_ptr<StoreBackend> openSqliteStoreBackend(const std::filesystem::path& file, Log& log);

}  // namespace platform
