#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/result.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "platform/store/sqlite/journal_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, StoreValue, std::less<>>;

// WITHOUT ROWID: the key is the only index a key-value table needs.
constexpr const char* kCreateTable =
    "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) "
    "WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO progress (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM progress";
// Journal pages before they are folded back, and bytes of the journal file kept after that:
// sixteen pages of 4 KiB with their frame headers.
constexpr int kJournalPageLimit = 16;
constexpr int kJournalByteLimit = 66048;
const std::string kJournalPages =
    "PRAGMA wal_autocheckpoint = " + std::to_string(kJournalPageLimit);
const std::string kJournalBytes =
    "PRAGMA journal_size_limit = " + std::to_string(kJournalByteLimit);

// Names in the type column.
constexpr std::string_view kIntType = "int";
constexpr std::string_view kFloatType = "float";
constexpr std::string_view kStringType = "string";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

std::string inQuotes(std::string_view text) {
    return std::string("\"").append(text).append("\"");
}

std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string_view(text, sqlite3_column_bytes(statement, column))
                           : std::string_view();
}

StatementPtr prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return StatementPtr(statement);
}

// Runs a statement without parameters, handing each row to `onRow`.
template <class OnRow>
int query(sqlite3* db, const char* sql, OnRow&& onRow) {
    int rc = SQLITE_OK;
    const StatementPtr statement = prepare(db, sql, rc);
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        onRow(statement.get());
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int execute(sqlite3* db, const char* sql) {
    return query(db, sql, [](sqlite3_stmt*) {});
}

// A row that cannot be read gives the reason in `problem`.
std::optional<StoreValue> decodeValue(sqlite3_stmt* row, std::string& problem) {
    const std::string_view type = columnText(row, 1);
    const int storage = sqlite3_column_type(row, 2);
    if (type == kIntType) {
        if (storage != SQLITE_INTEGER) {
            problem = "an int row without an integer value";
            return std::nullopt;
        }
        const sqlite3_int64 value = sqlite3_column_int64(row, 2);
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            problem = "an int row out of the 32-bit range";
            return std::nullopt;
        }
        return StoreValue(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(value));
    }
    if (type == kFloatType) {
        // SQLite stores a NaN as NULL.
        if (storage == SQLITE_NULL) {
            return StoreValue(std::in_place_type<float>, std::numeric_limits<float>::quiet_NaN());
        }
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) {
            problem = "a float row without a number";
            return std::nullopt;
        }
        return StoreValue(std::in_place_type<float>,
                          static_cast<float>(sqlite3_column_double(row, 2)));
    }
    if (type == kStringType) {
        if (storage != SQLITE_TEXT) {
            problem = "a string row without text";
            return std::nullopt;
        }
        return StoreValue(std::in_place_type<std::string>, columnText(row, 2));
    }
    problem = "unknown type " + inQuotes(type);
    return std::nullopt;
}

int readRows(sqlite3* db, const std::string& name, Log& log, Rows& rows) {
    return query(db, kSelectAll, [&](sqlite3_stmt* row) {
        const std::string_view key = columnText(row, 0);
        std::string problem;
        if (auto value = decodeValue(row, problem)) {
            rows.insert_or_assign(std::string(key), std::move(*value));
        } else {
            log.error("progress store " + inQuotes(name) + ": skipped row " + inQuotes(key) + ": " +
                      problem);
        }
    });
}

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Errors of a file that can be read but not written: a read-only file or folder.
bool mayBeReadOnly(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ||
           primary == SQLITE_PERM;
}

struct OpenError {
    bool damaged;  // damaged files are moved aside; others (locked, no access) are left alone
    bool mayBeReadOnly;
    std::string reason;
    Rows salvaged;  // what could still be read from a damaged file
};

struct OpenedDb {
    DbPtr db;
    StatementPtr upsert;
    Rows rows;
    bool readOnly;
};

OpenError failure(sqlite3* db, int rc) {
    if (db != nullptr) {
        // A damaged file and its -wal are kept as found for whoever looks at them later.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    return {isDamage(rc),
            mayBeReadOnly(rc),
            db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
            {}};
}

// Reads what rows it can: those before the first unreadable page.
Rows salvage(sqlite3* db, const std::string& name) {
    Log quiet;
    Rows rows;
    readRows(db, name, quiet, rows);
    return rows;
}

OpenError damage(sqlite3* db, const std::string& name, std::string reason) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return {true, false, std::move(reason), salvage(db, name)};
}

// A file URI for the path: everything but unreserved characters and '/' percent-encoded.
std::string fileUri(const std::string& path, std::string_view query) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 ||
            std::string_view("-._~/").find(c) != std::string_view::npos) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        }
    }
    return uri.append("?").append(query);
}

enum class OpenMode { ReadWrite, ReadOnly };

// Empty (a new file) or exactly our table; anything else is some other file.
std::optional<std::string> schemaProblem(sqlite3* db, bool& hasTable, int& rc) {
    std::vector<std::string> objects;
    rc = query(db,
               "SELECT type || ' ' || name FROM sqlite_schema "
               "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
               [&](sqlite3_stmt* row) { objects.emplace_back(columnText(row, 0)); });
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    hasTable = !objects.empty();
    if (objects.empty()) {
        return std::nullopt;
    }
    if (objects.size() != 1 || objects.front() != "table progress") {
        return "unexpected schema (holds " + inQuotes(objects.front()) + ")";
    }
    std::vector<std::pair<std::string, int>> columns;
    rc = query(db, "PRAGMA table_info(progress)", [&](sqlite3_stmt* row) {
        columns.emplace_back(columnText(row, 1), sqlite3_column_int(row, 5));
    });
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    const std::vector<std::pair<std::string, int>> expected{{"key", 1}, {"type", 0}, {"value", 0}};
    if (columns != expected) {
        return std::string("unexpected schema (the progress table has other columns)");
    }
    return std::nullopt;
}

std::variant<OpenedDb, OpenError> openDb(const std::string& name, Log& log, OpenMode mode) {
    sqlite3* raw = nullptr;
    // A file that cannot be written cannot keep a journal either: read as it is on disk.
    int rc = mode == OpenMode::ReadWrite
                 ? sqlite3_open_v2(name.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr)
                 : sqlite3_open_v2(fileUri(name, "mode=ro&immutable=1").c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    DbPtr db(raw);  // a failed open still returns a handle to close
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Held for the whole session, before the first read: no file locks per commit (half of a
    // write's cost), no -shm file, and a second process finds the file busy instead of
    // writing beside us.
    if (mode == OpenMode::ReadWrite &&
        (rc = execute(db.get(), "PRAGMA locking_mode = EXCLUSIVE")) != SQLITE_OK) {
        return failure(db.get(), rc);
    }

    // The full check, not the quick one: damaged index pages pass the quick check and then
    // serve rows under keys nobody wrote. The store is a few pages; it costs a fraction of a
    // millisecond.
    std::vector<std::string> report;
    rc = query(db.get(), "PRAGMA integrity_check",
               [&](sqlite3_stmt* row) { report.emplace_back(columnText(row, 0)); });
    if (rc != SQLITE_OK) {
        OpenError error = failure(db.get(), rc);
        if (error.damaged) {
            error.salvaged = salvage(db.get(), name);
        }
        return error;
    }
    if (report.size() != 1 || report.front() != "ok") {
        return damage(db.get(), name,
                      "integrity check failed: " +
                          (report.empty() ? std::string("no report") : report.front()));
    }

    bool hasTable = false;
    if (auto problem = schemaProblem(db.get(), hasTable, rc)) {
        OpenError error = damage(db.get(), name, std::move(*problem));
        error.salvaged.clear();  // another program's rows are none of ours
        return error;
    }
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }

    Rows rows;
    if (hasTable && (rc = readRows(db.get(), name, log, rows)) != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    if (mode == OpenMode::ReadOnly) {
        return OpenedDb{std::move(db), nullptr, std::move(rows), true};
    }

    // NORMAL: in WAL mode a commit survives a killed process without an fsync per write.
    std::string journal;
    rc = query(db.get(), "PRAGMA journal_mode = WAL",
               [&](sqlite3_stmt* row) { journal = columnText(row, 0); });
    if (rc == SQLITE_OK) {
        rc = execute(db.get(), "PRAGMA synchronous = NORMAL");
    }
    // A small journal: folded back into the file every few saves and cut back to its cap, so
    // that little free space is enough and a lost journal loses little.
    if (rc == SQLITE_OK) {
        rc = execute(db.get(), kJournalPages.c_str());
    }
    if (rc == SQLITE_OK) {
        rc = execute(db.get(), kJournalBytes.c_str());
    }
    if (rc == SQLITE_OK && !hasTable) {
        rc = execute(db.get(), kCreateTable);
    }
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    if (journal != "wal") {
        log.info("progress store " + inQuotes(name) + ": journal mode is " + inQuotes(journal) +
                 ", not wal");
    }
    StatementPtr upsert = prepare(db.get(), kUpsert, rc);
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
    return OpenedDb{std::move(db), std::move(upsert), std::move(rows), readOnly};
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

constexpr std::array<std::string_view, 2> kSidecars{"-wal", "-shm"};

struct MovedAside {
    fs::path target;
    std::vector<std::string> sidecars;  // the suffixes that were moved with it
};

// "progress.db" goes to "progress.db.damaged-<n>" for the first free n, its "-wal" and "-shm"
// to "progress.db.damaged-<n>-wal" and "-shm", so that the moved copy still opens as it was.
Result<MovedAside> moveAside(const fs::path& file) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        MovedAside moved{withSuffix(file, ".damaged-" + std::to_string(n)), {}};
        bool taken = fs::exists(moved.target, ec);
        for (const auto suffix : kSidecars) {
            taken = taken || fs::exists(withSuffix(moved.target, suffix), ec);
        }
        if (taken) {
            continue;
        }
        fs::rename(file, moved.target, ec);
        if (ec) {
            return Error{ec.message()};
        }
        for (const auto suffix : kSidecars) {
            const fs::path sidecar = withSuffix(file, suffix);
            if (!fs::exists(sidecar, ec)) {
                continue;
            }
            fs::rename(sidecar, withSuffix(moved.target, suffix), ec);
            if (!ec) {
                moved.sidecars.emplace_back(suffix);
                continue;
            }
            // A stale -wal left beside the fresh file would be replayed into it.
            const std::string notMoved = ec.message();
            if (!fs::remove(sidecar, ec) || ec) {
                return Error{notMoved};
            }
        }
        return moved;
    }
    return Error{"no free name to move it to"};
}

class SqliteStoreBackend final : public StoreBackend {
public:
    SqliteStoreBackend(OpenedDb opened, std::string name, Log& log, bool foundDamaged)
        : db_(std::move(opened.db)),
          upsert_(std::move(opened.upsert)),
          loaded_(std::move(opened.rows)),
          name_(std::move(name)),
          log_(log),
          readOnly_(opened.readOnly),
          foundDamaged_(foundDamaged) {}

    Rows loadAll() override {
        if (loaded_) {
            return std::exchange(loaded_, std::nullopt).value();
        }
        Rows rows;
        const auto held = connection();
        if (const int rc = readRows(db_.get(), name_, log_, rows); rc != SQLITE_OK) {
            log_.error("progress store " + inQuotes(name_) +
                       ": could not read rows: " + sqlite3_errmsg(db_.get()));
        }
        return rows;
    }

    // From now on the journal is folded on a thread of its own: after a commit that leaves it
    // over its limit, and when asked. Where there are no threads it stays the saver's work.
    void foldAside() {
        folder_ = JournalFolder::start(db_.get());
        if (folder_) {
            sqlite3_wal_hook(db_.get(), &SqliteStoreBackend::committed, this);
        }
    }

    bool write(const std::vector<StoreRow>& rows) override {
        if (readOnly_ || rows.empty()) {
            return rows.empty();
        }
        reportFoldProblem();
        const auto held = connection();
        const bool several = rows.size() > 1;
        int rc = several ? execute(db_.get(), "BEGIN IMMEDIATE") : SQLITE_OK;
        for (std::size_t i = 0; i < rows.size() && rc == SQLITE_OK; ++i) {
            rc = upsert(rows[i]);
        }
        if (rc == SQLITE_OK && several) {
            rc = execute(db_.get(), "COMMIT");
        }
        if (rc != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(db_.get());
            if (sqlite3_get_autocommit(db_.get()) == 0) {
                execute(db_.get(), "ROLLBACK");
            }
            const std::string others =
                several ? " and " + std::to_string(rows.size() - 1) + " other keys" : "";
            failed("could not save " + inQuotes(rows.front().key) + others + ": " + reason);
            return false;
        }
        changedSinceCheckpoint_ = true;
        saved();
        return true;
    }

    void checkpoint() override {
        if (folder_) {
            // The program may be stopped next: the journal is left empty.
            folder_->ask(false);
            folder_->waitUntilIdle();
            changedSinceCheckpoint_ = false;
            reportFoldProblem();
            return;
        }
        if (!changedSinceCheckpoint_) {
            return;
        }
        // TRUNCATE: while the program is in the background the file alone holds everything.
        if (sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                      nullptr) != SQLITE_OK) {
            failed(std::string("could not fold the journal into the file: ") +
                   sqlite3_errmsg(db_.get()));
            return;
        }
        changedSinceCheckpoint_ = false;
        saved();
    }

    void checkpointSoon() override {
        if (!folder_) {
            checkpoint();
            return;
        }
        reportFoldProblem();
        if (changedSinceCheckpoint_) {
            folder_->ask(true);
            changedSinceCheckpoint_ = false;
        }
    }

    bool writable() const override { return !readOnly_; }
    bool foundDamaged() const override { return foundDamaged_; }

private:
    std::unique_lock<std::mutex> connection() {
        return folder_ ? folder_->connection() : std::unique_lock<std::mutex>();
    }

    static int committed(void* self, sqlite3*, const char*, int journalPages) {
        if (journalPages >= kJournalPageLimit) {
            static_cast<SqliteStoreBackend*>(self)->folder_->ask(true);
        }
        return SQLITE_OK;
    }

    void reportFoldProblem() {
        if (auto problem = folder_ ? folder_->takeProblem() : std::nullopt) {
            failed("could not fold the journal into the file: " + *problem);
        }
    }

    int upsert(const StoreRow& row) {
        sqlite3_stmt* upsert = upsert_.get();
        int rc = sqlite3_bind_text64(upsert, 1, row.key.data(), row.key.size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
        if (rc == SQLITE_OK) {
            rc = bindValue(upsert, *row.value);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(upsert);
        }
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One line when saving starts failing, and one when it works again, however often the
    // game tries in between.
    void failed(const std::string& what) {
        if (!failing_) {
            log_.error("progress store " + inQuotes(name_) + ": " + what +
                       "; changes are kept in memory and saved again when possible");
        }
        failing_ = true;
    }
    void saved() {
        if (failing_) {
            log_.info("progress store " + inQuotes(name_) + ": saving works again");
        }
        failing_ = false;
    }

    static int bindValue(sqlite3_stmt* upsert, const StoreValue& value) {
        const auto bindType = [upsert](std::string_view type) {
            return sqlite3_bind_text(upsert, 2, type.data(), static_cast<int>(type.size()),
                                     SQLITE_STATIC);
        };
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            const int rc = bindType(kIntType);
            return rc != SQLITE_OK ? rc : sqlite3_bind_int(upsert, 3, *number);
        }
        if (const auto* number = std::get_if<float>(&value)) {
            const int rc = bindType(kFloatType);
            // A float widens to a double and back exactly; a NaN is bound as NULL.
            return rc != SQLITE_OK ? rc : sqlite3_bind_double(upsert, 3, *number);
        }
        const auto& text = std::get<std::string>(value);
        const int rc = bindType(kStringType);
        return rc != SQLITE_OK ? rc
                               : sqlite3_bind_text64(upsert, 3, text.data(), text.size(),
                                                     SQLITE_STATIC, SQLITE_UTF8);
    }

    // Declared before the statement, so that the statement is finalized first.
    DbPtr db_;
    StatementPtr upsert_;
    std::optional<Rows> loaded_;
    std::string name_;
    Log& log_;
    bool readOnly_;
    bool foundDamaged_;
    bool failing_ = false;
    bool changedSinceCheckpoint_ = false;
    // After the connection: its thread ends before the connection closes.
    std::unique_ptr<JournalFolder> folder_;
};

std::string describeMove(const MovedAside& moved) {
    std::string with;
    for (const auto& suffix : moved.sidecars) {
        with += with.empty() ? " with its " : " and ";
        with += suffix;
    }
    if (!moved.sidecars.empty()) {
        with += moved.sidecars.size() == 1 ? " file" : " files";
    }
    return "moved it" + with + " to " + inQuotes(moved.target.string());
}

bool hasJournal(const fs::path& file) {
    std::error_code ec;
    const fs::path wal = withSuffix(file, "-wal");
    return fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
}

// A file that can be read but not written: its rows are played, and nothing is saved.
std::unique_ptr<StoreBackend> openReadOnly(const fs::path& file, const std::string& why, Log& log) {
    const std::string name = file.string();
    auto opened = openDb(name, log, OpenMode::ReadOnly);
    auto* db = std::get_if<OpenedDb>(&opened);
    if (db == nullptr) {
        return nullptr;
    }
    const std::string journal =
        hasJournal(file) ? " (changes held only in its -wal file cannot be read)" : "";
    log.error("progress store " + inQuotes(name) + " cannot be written (" + why +
              "); its progress is read" + journal + " and changes of this session are kept in " +
              "memory only");
    return std::make_unique<SqliteStoreBackend>(std::move(*db), name, log, false);
}

// A store file not made yet: it holds nothing, so it is opened (and made) when first needed.
class MadeWhenWritten final : public StoreBackend {
public:
    MadeWhenWritten(fs::path file, Log& log) : file_(std::move(file)), log_(log) {}

    Rows loadAll() override { return {}; }
    bool write(const std::vector<StoreRow>& rows) override { return opened().write(rows); }
    void checkpoint() override {
        if (inner_) {
            inner_->checkpoint();
        }
    }
    void checkpointSoon() override {
        if (inner_) {
            inner_->checkpointSoon();
        }
    }
    bool writable() const override { return !inner_ || inner_->writable(); }
    bool foundDamaged() const override { return inner_ && inner_->foundDamaged(); }
    void prepareWrites() override { opened(); }

private:
    StoreBackend& opened() {
        if (!inner_) {
            inner_ = openSqliteStoreBackend(file_, log_);
        }
        return *inner_;
    }

    fs::path file_;
    Log& log_;
    std::unique_ptr<StoreBackend> inner_;
};

}  // namespace

std::unique_ptr<StoreBackend> openSqliteStoreBackendMadeWhenWritten(const fs::path& file,
                                                                    Log& log) {
    std::error_code ec;
    if (fs::exists(file, ec) || fs::exists(withSuffix(file, "-wal"), ec) || ec) {
        return openSqliteStoreBackend(file, log);
    }
    return std::make_unique<MadeWhenWritten>(file, log);
}

std::unique_ptr<StoreBackend> openSqliteStoreBackend(const std::filesystem::path& file, Log& log,
                                                     JournalFolding folding) {
    const std::string name = file.string();
    const std::string unsaved = "; progress of this session will not be saved";

    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
    }
    if (ec) {
        log.error("cannot create the folder of progress store " + inQuotes(name) + ": " +
                  ec.message() + unsaved);
        return makeSessionOnlyStoreBackend();
    }

    auto opened = openDb(name, log, OpenMode::ReadWrite);
    if (auto* db = std::get_if<OpenedDb>(&opened)) {
        if (db->readOnly) {
            opened = OpenError{false, true, "the file is read-only", {}};
        } else {
            auto backend = std::make_unique<SqliteStoreBackend>(std::move(*db), name, log, false);
            if (folding == JournalFolding::OnOwnThread) {
                backend->foldAside();
            }
            return backend;
        }
    }
    OpenError first = std::get<OpenError>(std::move(opened));
    if (!first.damaged) {
        if (first.mayBeReadOnly && fs::exists(file, ec)) {
            if (auto readOnly = openReadOnly(file, first.reason, log)) {
                return readOnly;
            }
        }
        log.error("cannot open progress store " + inQuotes(name) + ": " + first.reason + unsaved);
        return makeSessionOnlyStoreBackend();
    }

    const Result<MovedAside> moved = moveAside(file);
    if (!moved) {
        log.error("progress store " + inQuotes(name) + " is damaged (" + first.reason +
                  ") and could not be moved aside: " + moved.error() + unsaved);
        return makeSessionOnlyStoreBackend();
    }
    const std::string kept = first.salvaged.empty()
                                 ? ""
                                 : ", keeping the " + std::to_string(first.salvaged.size()) +
                                       " keys that could still be read";
    log.error("progress store " + inQuotes(name) + " is damaged (" + first.reason + "); " +
              describeMove(*moved) + " and started a fresh store" + kept);

    opened = openDb(name, log, OpenMode::ReadWrite);
    if (auto* db = std::get_if<OpenedDb>(&opened)) {
        // The fresh file holds nothing else: the kept rows are its first load.
        db->rows = first.salvaged;
        auto fresh = std::make_unique<SqliteStoreBackend>(std::move(*db), name, log, true);
        std::vector<StoreRow> rows;
        for (const auto& [key, value] : first.salvaged) {
            rows.push_back({key, &value});
        }
        fresh->write(rows);
        return fresh;
    }
    log.error("cannot start a fresh progress store " + inQuotes(name) + ": " +
              std::get<OpenError>(opened).reason + unsaved);
    return makeSessionOnlyStoreBackend();
}

}  // namespace platform
