#include <sqlite3.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/store/progress_store.h"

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

struct OpenError {
    bool damaged;  // damaged files are moved aside; others (locked, no access) are left alone
    std::string reason;
};

struct OpenedDb {
    DbPtr db;
    StatementPtr upsert;
    Rows rows;
};

OpenError failure(sqlite3* db, int rc) {
    if (db != nullptr) {
        // A damaged file and its -wal are kept as found for whoever looks at them later.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    return {isDamage(rc), db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

OpenError damage(sqlite3* db, std::string reason) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return {true, std::move(reason)};
}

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

std::variant<OpenedDb, OpenError> openDb(const std::string& name, Log& log) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(name.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);  // a failed open still returns a handle to close
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Held for the whole session, before the first read: no file locks per commit (half of a
    // write's cost), no -shm file, and a second process finds the file busy instead of
    // writing beside us.
    rc = execute(db.get(), "PRAGMA locking_mode = EXCLUSIVE");
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }

    std::vector<std::string> report;
    rc = query(db.get(), "PRAGMA quick_check",
               [&](sqlite3_stmt* row) { report.emplace_back(columnText(row, 0)); });
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    if (report.size() != 1 || report.front() != "ok") {
        return damage(db.get(), "integrity check failed: " +
                                    (report.empty() ? std::string("no report") : report.front()));
    }

    bool hasTable = false;
    if (auto problem = schemaProblem(db.get(), hasTable, rc)) {
        return damage(db.get(), std::move(*problem));
    }
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }

    Rows rows;
    if (hasTable && (rc = readRows(db.get(), name, log, rows)) != SQLITE_OK) {
        return failure(db.get(), rc);
    }

    // NORMAL: in WAL mode a commit survives a killed process without an fsync per write.
    std::string journal;
    rc = query(db.get(), "PRAGMA journal_mode = WAL",
               [&](sqlite3_stmt* row) { journal = columnText(row, 0); });
    if (rc == SQLITE_OK) {
        rc = execute(db.get(), "PRAGMA synchronous = NORMAL");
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
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        log.error("progress store " + inQuotes(name) + " is read-only; changes will not be saved");
    }

    StatementPtr upsert = prepare(db.get(), kUpsert, rc);
    if (rc != SQLITE_OK) {
        return failure(db.get(), rc);
    }
    return OpenedDb{std::move(db), std::move(upsert), std::move(rows)};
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
std::optional<MovedAside> moveAside(const fs::path& file, std::string& error) {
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
            error = ec.message();
            return std::nullopt;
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
            error = ec.message();
            if (!fs::remove(sidecar, ec) || ec) {
                return std::nullopt;
            }
        }
        return moved;
    }
    error = "no free name to move it to";
    return std::nullopt;
}

class SqliteStoreBackend final : public StoreBackend {
public:
    SqliteStoreBackend(OpenedDb opened, std::string name, Log& log)
        : db_(std::move(opened.db)),
          upsert_(std::move(opened.upsert)),
          loaded_(std::move(opened.rows)),
          name_(std::move(name)),
          log_(log) {}

    Rows loadAll() override {
        if (loaded_) {
            return std::exchange(loaded_, std::nullopt).value();
        }
        Rows rows;
        if (const int rc = readRows(db_.get(), name_, log_, rows); rc != SQLITE_OK) {
            log_.error("progress store " + inQuotes(name_) +
                       ": could not read rows: " + sqlite3_errmsg(db_.get()));
        }
        return rows;
    }

    void write(std::string_view key, const StoreValue& value) override {
        sqlite3_stmt* upsert = upsert_.get();
        int rc = sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK) {
            rc = bindValue(upsert, value);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(upsert);
        }
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) {
            log_.error("progress store " + inQuotes(name_) + ": could not save " + inQuotes(key) +
                       ": " + sqlite3_errmsg(db_.get()) + "; the value is kept for this session");
        }
    }

    void checkpoint() override {
        // TRUNCATE folds the journal into the file and empties it, so that the file alone
        // holds everything if the app is killed in the background.
        int logFrames = 0;
        int checkpointed = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                 &logFrames, &checkpointed);
        if (rc != SQLITE_OK) {
            log_.error("progress store " + inQuotes(name_) +
                       ": could not fold the journal into the file: " + sqlite3_errmsg(db_.get()));
        }
    }

private:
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
};

}  // namespace

std::unique_ptr<StoreBackend> openSqliteStoreBackend(const std::filesystem::path& file, Log& log) {
    const std::string name = file.string();
    const std::string unsaved = "; progress of this session will not be saved";

    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
    }
    if (ec) {
        log.error("cannot create the folder of progress store " + inQuotes(name) + ": " +
                  ec.message() + unsaved);
        return makeMemoryStoreBackend();
    }

    auto opened = openDb(name, log);
    if (auto* db = std::get_if<OpenedDb>(&opened)) {
        return std::make_unique<SqliteStoreBackend>(std::move(*db), name, log);
    }
    const OpenError first = std::get<OpenError>(std::move(opened));
    if (!first.damaged) {
        log.error("cannot open progress store " + inQuotes(name) + ": " + first.reason + unsaved);
        return makeMemoryStoreBackend();
    }

    std::string moveError;
    const auto moved = moveAside(file, moveError);
    if (!moved) {
        log.error("progress store " + inQuotes(name) + " is damaged (" + first.reason +
                  ") and could not be moved aside: " + moveError + unsaved);
        return makeMemoryStoreBackend();
    }
    std::string with;
    for (const auto& suffix : moved->sidecars) {
        with += with.empty() ? " with its " : " and ";
        with += suffix;
    }
    if (!moved->sidecars.empty()) {
        with += moved->sidecars.size() == 1 ? " file" : " files";
    }
    log.error("progress store " + inQuotes(name) + " is damaged (" + first.reason + "); moved it" +
              with + " to " + inQuotes(moved->target.string()) + " and started a fresh store");

    opened = openDb(name, log);
    if (auto* db = std::get_if<OpenedDb>(&opened)) {
        return std::make_unique<SqliteStoreBackend>(std::move(*db), name, log);
    }
    log.error("cannot start a fresh progress store " + inQuotes(name) + ": " +
              std::get<OpenError>(opened).reason + unsaved);
    return makeMemoryStoreBackend();
}

}  // namespace platform
