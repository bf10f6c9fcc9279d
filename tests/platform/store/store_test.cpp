/*
 * Tests the progress store over recording backends, which show what rows are handed over and when,
 * over the in-memory backend, and over SQLite files in a temporary folder. The SQLite tests mostly
 * write through one store, close it and open another on the same file, so what they compare has
 * been through the disk. Damage, full or read-only disks and sudden deaths are brought about from
 * outside, with raw SQL, edited bytes, a file size limit, child processes and FaultyDisk. Failures
 * are checked by the number and text of the error lines as well as by the rows.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "platform/store/child_guard.h"
#include "platform/store/faulty_disk.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, StoreValue, std::less<>>;

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Lets a test pick the exact NaN it wants, which arithmetic doesn't promise to give.
float floatFromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Floats compared by their bits: -0.0 is not 0.0, and a NaN must come back as the same NaN.
bool sameBits(const StoreValue& a, const StoreValue& b) {
    // Different types are different values here even when the numbers agree, as with int 0 and
    // float 0. The check also keeps std::get below from throwing on the wrong type.
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* fa = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string describe(const StoreValue& value) {
    std::ostringstream out;
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        out << "int " << *i;
    } else if (const auto* f = std::get_if<float>(&value)) {
        // The bits are printed as well because two different NaNs look the same as text.
        out << "float " << *f << " (bits 0x" << std::hex << std::bit_cast<std::uint32_t>(*f) << ")";
    } else {
        out << "string \"" << std::get<std::string>(value) << "\"";
    }
    return out.str();
}

void expectSameRows(const Rows& actual, const Rows& expected) {
    // Together with finding every expected key below, equal sizes rule out extra rows. A mismatch
    // doesn't stop the check, so the missing keys are still named.
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing key " << key;
        } else {
            EXPECT_TRUE(sameBits(found->second, value))
                << key << ": got " << describe(found->second) << ", want " << describe(value);
        }
    }
}

// Records every write; serves the rows it was given.
class CountingBackend final : public StoreBackend {
public:
    struct Write {
        std::string key;
        StoreValue value;
    };

    // The store takes ownership of the backend, so the writes go to a vector of the caller's,
    // which must outlive the store.
    CountingBackend(std::vector<Write>& writes, Rows initial = {})
        : writes_(writes), initial_(std::move(initial)) {}

    Rows loadAll() override { return initial_; }
    bool write(const std::vector<StoreRow>& rows) override {
        for (const StoreRow& row : rows) {
            // A row only points at its value, so both key and value are copied for looking at
            // later.
            writes_.push_back({std::string(row.key), *row.value});
        }
        return true;
    }

private:
    std::vector<Write>& writes_;
    Rows initial_;
};

TEST(ProgressStore, FreshAndWrongTypedKeysReadDefaults) {
    std::vector<CountingBackend::Write> writes;
    ProgressStore store(std::make_unique<CountingBackend>(writes));
    store.setInt("i", 7);
    store.setFloat("f", 2.5f);
    store.setString("s", "7");
    store.setInt("changed", 3);
    store.setString("changed", "now text");

    struct Case {
        const char* key;
        std::int32_t asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {
        {"never written", 0, 0.0f, ""},
        {"i", 7, 0.0f, ""},
        {"f", 0, 2.5f, ""},
        {"s", 0, 0.0f, "7"},  // no parsing across types
        {"changed", 0, 0.0f, "now text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.getInt(c.key), c.asInt);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(c.key)),
                  std::bit_cast<std::uint32_t>(c.asFloat));
        EXPECT_EQ(store.getString(c.key), c.asString);
    }
    // Three reads of a missing key have gone before; none of them may have made a row for it.
    EXPECT_EQ(store.rows().count("never written"), 0u);
}

TEST(ProgressStore, WritesThroughOnlyWhenValueOrTypeChanges) {
    using Set = std::function<void(ProgressStore&)>;
    // The makers all use the key "k", so the two steps of a case meet on one key and the second is
    // judged against the first.
    const auto setInt = [](std::int32_t v) {
        return Set([v](ProgressStore& s) { s.setInt("k", v); });
    };
    const auto setFloat = [](float v) {
        return Set([v](ProgressStore& s) { s.setFloat("k", v); });
    };
    const auto setString = [](std::string v) {
        return Set([v](ProgressStore& s) { s.setString("k", v); });
    };
    // Two NaNs that differ in the lowest bit alone. Compared with ==, a NaN differs even from
    // itself, so only a comparison by bits can tell the "same NaN" case from the "other NaN" one.
    const float nan = floatFromBits(0x7fc00000);
    const float otherNan = floatFromBits(0x7fc00001);

    struct Case {
        const char* name;
        Set first;
        Set second;
        bool secondWrites;
    };
    // Some rows set equality against identity: 0.0 and -0.0 are equal as numbers but must be
    // written, and a change of type is a change although 0 stays 0.
    const Case cases[] = {
        {"same int", setInt(5), setInt(5), false},
        {"other int", setInt(5), setInt(6), true},
        {"int min to max", setInt(kIntMin), setInt(kIntMax), true},
        {"same float", setFloat(1.5f), setFloat(1.5f), false},
        {"0.0 to -0.0", setFloat(0.0f), setFloat(-0.0f), true},
        {"same -0.0", setFloat(-0.0f), setFloat(-0.0f), false},
        {"same NaN", setFloat(nan), setFloat(nan), false},
        {"other NaN", setFloat(nan), setFloat(otherNan), true},
        {"same string", setString("夏天"), setString("夏天"), false},
        {"other string", setString("夏天"), setString("夏天。"), true},
        {"int 0 to float 0", setInt(0), setFloat(0.0f), true},
        {"float 1 to int 1", setFloat(1.0f), setInt(1), true},
        {"int 0 to empty string", setInt(0), setString(""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CountingBackend::Write> writes;
        ProgressStore store(std::make_unique<CountingBackend>(writes));
        c.first(store);
        // A fresh key has no type yet, so even a default value is written.
        ASSERT_EQ(writes.size(), 1u);
        c.second(store);
        ASSERT_EQ(writes.size(), c.secondWrites ? 2u : 1u);
        EXPECT_EQ(writes.back().key, "k");
        EXPECT_TRUE(sameBits(writes.back().value, store.rows().at("k")))
            << "backend got " << describe(writes.back().value) << ", store holds "
            << describe(store.rows().at("k"));
        EXPECT_EQ(store.rows().size(), 1u);
    }
}

TEST(ProgressStore, LoadedRowsAreServedAndNotRewritten) {
    std::vector<CountingBackend::Write> writes;
    const Rows initial{
        {"b.count", std::int32_t{-4}}, {"a.volume", 0.25f}, {"c.name", std::string("小明")}};
    ProgressStore store(std::make_unique<CountingBackend>(writes, initial));
    expectSameRows(store.rows(), initial);

    // Loaded values count as already saved, so setting the same ones again reaches no backend.
    store.setInt("b.count", -4);
    store.setFloat("a.volume", 0.25f);
    store.setString("c.name", "小明");
    EXPECT_TRUE(writes.empty());

    store.setInt("b.count", -5);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(store.getInt("b.count"), -5);
}

// Saves batches as given, or refuses them while `failing` is set.
class BatchBackend final : public StoreBackend {
public:
    Rows loadAll() override { return {}; }
    bool write(const std::vector<StoreRow>& rows) override {
        std::vector<std::string> keys;
        for (const StoreRow& row : rows) {
            keys.emplace_back(row.key);
        }
        // Noted before the refusal, so attempts counts failed saves too, while saved holds only
        // what was accepted.
        attempts.push_back(std::move(keys));
        if (failing) {
            return false;
        }
        for (const StoreRow& row : rows) {
            saved.insert_or_assign(std::string(row.key), *row.value);
        }
        return true;
    }

    bool failing = false;
    std::vector<std::vector<std::string>> attempts;
    Rows saved;
};

TEST(ProgressStore, TransactionsHandTheirSetsOverAsOneChangeWhenTheOutermostEnds) {
    auto owned = std::make_unique<BatchBackend>();
    // Stays valid after the move below, since the store then owns the same object; it may be used
    // only while the store lives.
    BatchBackend& backend = *owned;
    ProgressStore store(std::move(owned));
    {
        const ProgressStore::Transaction outer(store);
        store.setInt("a", 1);
        {
            const ProgressStore::Transaction inner(store);
            store.setInt("b", 2);
            store.setInt("a", 3);
        }
        EXPECT_TRUE(backend.attempts.empty()) << "the inner end saves nothing yet";
        EXPECT_EQ(store.getInt("a"), 3) << "reads see the change at once";
        store.setString("c", "x");
        // Repeated in the same transaction to show that a key set twice is handed over once, as
        // "a" is after being set to 1 and then 3.
        store.setString("c", "x");
    }
    ASSERT_EQ(backend.attempts.size(), 1u);
    EXPECT_EQ(backend.attempts[0], (std::vector<std::string>{"a", "b", "c"}));
    { const ProgressStore::Transaction unchanged(store); }
    store.setInt("a", 3);
    EXPECT_EQ(backend.attempts.size(), 1u) << "nothing changed, nothing written";
}

TEST(ProgressStore, WhatFailedToSaveIsSavedWithTheNextChangeOrSaveNow) {
    auto owned = std::make_unique<BatchBackend>();
    BatchBackend& backend = *owned;
    ProgressStore store(std::move(owned));
    EXPECT_TRUE(store.saving());
    backend.failing = true;
    // First attempt, with "a" alone. It is refused, so the end of the transaction below makes the
    // second one and has to carry "a" along with "b" and "c".
    store.setInt("a", 1);
    {
        const ProgressStore::Transaction reset(store);
        store.setInt("b", 2);
        store.setInt("c", 3);
    }
    EXPECT_FALSE(store.saving());
    EXPECT_EQ(store.getInt("b"), 2);
    ASSERT_EQ(backend.attempts.size(), 2u);
    EXPECT_EQ(backend.attempts[1], (std::vector<std::string>{"a", "b", "c"}));

    backend.failing = false;
    store.saveNow();
    EXPECT_TRUE(store.saving());
    expectSameRows(backend.saved, store.rows());
    // Nothing is pending any more, so neither call may reach the backend: the count stays at the
    // two refused attempts and the one that worked.
    store.saveNow();
    store.checkpoint();
    EXPECT_EQ(backend.attempts.size(), 3u) << "nothing left to save";
}

TEST(ProgressStore, ChangesSavedSoonWaitTogetherUntilTheFirstHasWaitedItsTime) {
    auto owned = std::make_unique<BatchBackend>();
    BatchBackend& backend = *owned;
    ProgressStore store(std::move(owned));
    constexpr double kFrame = 1.0 / 60;
    store.setFloat("volume", 0.5f, Save::Soon);
    EXPECT_EQ(store.getFloat("volume"), 0.5f) << "reads see the change at once";
    // A drag: a new value every frame, 14 frames (0.233 s) in all.
    for (int frame = 1; frame < 14; ++frame) {
        store.advance(kFrame);
        store.setFloat("volume", 0.5f - 0.01f * static_cast<float>(frame), Save::Soon);
        store.setFloat("other volume", 0.25f, Save::Soon);
    }
    store.advance(kFrame);
    EXPECT_TRUE(backend.attempts.empty()) << "nothing is due before a quarter second";
    store.advance(2 * kFrame);
    ASSERT_EQ(backend.attempts.size(), 1u) << "due a quarter second after the first change";
    // "volume" was changed first but comes second, so the batch is ordered by key and not by time.
    EXPECT_EQ(backend.attempts[0], (std::vector<std::string>{"other volume", "volume"}));
    expectSameRows(backend.saved, store.rows());

    // A second passes with nothing waiting. If it counted towards the next wait, the change below
    // would be saved after its first 0.1 s instead of after 0.1 + 0.2 s.
    store.advance(1);
    EXPECT_EQ(backend.attempts.size(), 1u) << "nothing waits, nothing is written";
    store.setFloat("volume", 0.9f, Save::Soon);
    store.advance(0.1);
    EXPECT_EQ(backend.attempts.size(), 1u) << "the wait starts with the next change";
    store.advance(0.2);
    EXPECT_EQ(backend.attempts.size(), 2u);
}

TEST(ProgressStore, ChangesWaitingToBeSavedSoonGoWithAnyEarlierSave) {
    struct Case {
        const char* name;
        std::function<void(ProgressStore&)> save;
    };
    const Case cases[] = {
        {"a change saved now", [](ProgressStore& s) { s.setInt("other", 1); }},
        {"saveNow", [](ProgressStore& s) { s.saveNow(); }},
        {"checkpoint", [](ProgressStore& s) { s.checkpoint(); }},
        {"a transaction's end",
         [](ProgressStore& s) {
             const ProgressStore::Transaction t(s);
             // Asks for a later save inside the transaction, yet goes out when the transaction
             // ends, together with the value that was waiting before it.
             s.setFloat("volume", 0.1f, Save::Soon);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<BatchBackend>();
        BatchBackend& backend = *owned;
        ProgressStore store(std::move(owned));
        store.setFloat("volume", 0.2f, Save::Soon);
        c.save(store);
        ASSERT_EQ(backend.attempts.size(), 1u);
        expectSameRows(backend.saved, store.rows());
        // Well past the quarter second, so a wait that the earlier save had not cleared would show
        // up as a second attempt.
        store.advance(1);
        EXPECT_EQ(backend.attempts.size(), 1u) << "and are not written again when due";
    }
}

TEST(ProgressStore, AChangeSavedSoonThatFailsIsKeptLikeAnyOther) {
    auto owned = std::make_unique<BatchBackend>();
    BatchBackend& backend = *owned;
    ProgressStore store(std::move(owned));
    backend.failing = true;
    store.setFloat("volume", 0.2f, Save::Soon);
    // Advancing by exactly the waiting time is enough for the change to be due.
    store.advance(ProgressStore::kSoonSeconds);
    ASSERT_EQ(backend.attempts.size(), 1u);
    EXPECT_FALSE(store.saving());
    // Time alone doesn't bring a failed save back; otherwise a full disk would be tried again and
    // again while nothing changes.
    store.advance(10);
    EXPECT_EQ(backend.attempts.size(), 1u) << "a failed save waits for saveNow or a change";
    backend.failing = false;
    store.saveNow();
    EXPECT_TRUE(store.saving());
    expectSameRows(backend.saved, store.rows());
}

TEST(MemoryStoreBackend, LastWriteOfAKeyWinsWhateverItsType) {
    auto backend = makeMemoryStoreBackend();
    EXPECT_TRUE(backend->loadAll().empty());
    // Rows carry pointers to their values, so these are named variables that outlive the calls
    // below.
    const StoreValue one{std::int32_t{1}}, oneText{std::string("one")}, two{2.0f};
    EXPECT_TRUE(backend->write({{"k", &one}}));
    EXPECT_TRUE(backend->write({{"k", &oneText}, {"j", &two}}));
    expectSameRows(backend->loadAll(), Rows{{"k", std::string("one")}, {"j", 2.0f}});
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zhuxi-store-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the string itself, so the pattern must be
        // modifiable and holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code doesn't report a failed removal by throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string readFile(const fs::path& path) {
    // A file that can't be opened reads as an empty string, so a comparison with expected text
    // fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    // Appends to the name without a separator: "progress.db" and "-wal" give "progress.db-wal",
    // where the / operator would make a path inside a folder.
    result += suffix;
    return result;
}

// Runs SQL on the file outside the store, to build files the store itself would never write.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Creates the file if there is none, which the damage cases rely on, but not its folder. A
    // failed ASSERT only leaves this helper, not the test that called it.
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class SqliteStore : public ::testing::Test {
protected:
    SqliteStore() { log_.addSink(sink_); }

    // Each call opens the file anew. In open()->setInt(...) the store is a temporary that closes
    // at the semicolon, so the next open() reads what was really saved.
    std::unique_ptr<ProgressStore> open() {
        return std::make_unique<ProgressStore>(openSqliteStoreBackend(file_, log_));
    }

    // Returns copies of the error lines alone, so messages of other levels, such as the one that
    // saving works again, don't disturb the counts.
    std::vector<std::string> errors() const {
        std::vector<std::string> found;
        for (const auto& line : sink_->lines()) {
            if (line.starts_with("error: ")) {
                found.push_back(line);
            }
        }
        return found;
    }

    // The order matters: file_ is built from dir_, and the folder is removed only after the
    // members below are gone. The folders under it aren't made here, so the backend has to make
    // them.
    TempDir dir_;
    fs::path file_ = dir_.path() / "saves" / "player" / "progress.db";
    std::shared_ptr<MemoryLogSink> sink_ = std::make_shared<MemoryLogSink>();
    Log log_;
};

TEST_F(SqliteStore, ReopenKeepsEveryTypeAndValue) {
    // The row with a nul gives its length of 3, since the literal would otherwise end at the nul.
    // The key full of quotes would break SQL that was put together from strings.
    const Rows written{
        {"zero", std::int32_t{0}},
        {"negative", std::int32_t{-12345}},
        {"int.min", kIntMin},
        {"int.max", kIntMax},
        {"float.half", 0.5f},
        {"float.negative zero", -0.0f},
        {"float.tiny", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.lowest", std::numeric_limits<float>::lowest()},
        {"float.third", 1.0f / 3.0f},
        {"float.infinity", -std::numeric_limits<float>::infinity()},
        {"empty", std::string()},
        {"中文鍵/物件.名稱", std::string("你好，世界！「竹」『溪』")},
        {"emoji", std::string("🎋🌧")},
        {"with nul", std::string("a\0b", 3)},
        {"quote'\"; DROP TABLE progress;--", std::string("it's \"quoted\"")},
        {"long", std::string(20000, 'x')},
        {"retyped", std::string("was an int, then a float")},
    };
    {
        auto store = open();
        EXPECT_TRUE(store->rows().empty());
        // The key goes through int and float before the loop makes it a string, so the saved row
        // has to change its type along with its value.
        store->setInt("retyped", 9);
        store->setFloat("retyped", 9.5f);
        for (const auto& [key, value] : written) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                store->setInt(key, *i);
            } else if (const auto* f = std::get_if<float>(&value)) {
                store->setFloat(key, *f);
            } else {
                store->setString(key, std::get<std::string>(value));
            }
        }
    }
    const auto store = open();
    expectSameRows(store->rows(), written);
    EXPECT_EQ(store->getInt("retyped"), 0);
    EXPECT_EQ(store->getFloat("retyped"), 0.0f);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(SqliteStore, AChangeWaitingToBeSavedSoonIsWrittenWhenTheStoreCloses) {
    // No time is advanced and the store closes at the end of the line, so closing must do the
    // saving.
    open()->setFloat("volume", 0.3f, Save::Soon);
    EXPECT_EQ(open()->getFloat("volume"), 0.3f);
}

TEST_F(SqliteStore, NanComesBackAsNan) {
    open()->setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    const auto store = open();
    // Only being a NaN is compared; which NaN it was is left open for the file, unlike in the
    // tests of values in memory.
    EXPECT_TRUE(std::isnan(store->getFloat("nan")));
}

std::string keyOf(std::int32_t i) {
    return "場景.物件" + std::to_string(i);
}
std::string textOf(std::int32_t i) {
    return "第" + std::to_string(i) + "句";
}

// A child saves rows and reports each finished round through a pipe until the parent kills it.
// Every round reported before the kill must then be found in the file, because a set that has
// returned must have been committed.
TEST_F(SqliteStore, KilledWriterLosesNoCommittedKey) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // In the child the pid is 0, so its copy of the guard does nothing; in the parent it cleans up
    // if an ASSERT returns early.
    test::ChildGuard child{fork()};
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        close(pipeFds[0]);
        Log log;
        // Opened after the fork, because a SQLite connection must not be carried over from parent
        // to child.
        ProgressStore store(openSqliteStoreBackend(file_, log));
        for (std::int32_t i = 0; i < 1000000; ++i) {
            store.setString(keyOf(i), textOf(i));
            store.setInt("counter", -i);
            store.setFloat("float" + std::to_string(i), static_cast<float>(i) * 0.25f);
            // Reported only once all three sets have returned.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) {
                _exit(1);
            }
        }
        // Returning normally would run the destructors of the child's copy of the fixture and
        // delete the folder the parent still needs.
        _exit(0);
    }
    // While the parent held a writing end, the last read loop would wait forever instead of seeing
    // the end of the pipe once the child is dead.
    close(pipeFds[1]);
    std::int32_t reported = -1;
    std::int32_t next = 0;
    // Rounds are reported one by one, so the loop stops at exactly 300 and the child is still busy
    // when it is killed.
    while (reported < 300 && read(pipeFds[0], &next, sizeof next) == sizeof next) {
        reported = next;
    }
    ASSERT_EQ(reported, 300);
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    // The child is already reaped, so the guard must not signal a pid that the system may have
    // given to another process.
    child.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Reports written just before the kill are still in the pipe.
    while (read(pipeFds[0], &next, sizeof next) == sizeof next) {
        reported = next;
    }
    close(pipeFds[0]);
    // The writer never closed the database: the rows must come from its write-ahead log.
    EXPECT_TRUE(fs::exists(withSuffix(file_, "-wal")));

    const auto store = open();
    for (std::int32_t i = 0; i <= reported; ++i) {
        ASSERT_EQ(store->getString(keyOf(i)), textOf(i)) << "after " << reported << " reports";
        ASSERT_EQ(store->getFloat("float" + std::to_string(i)), static_cast<float>(i) * 0.25f);
    }
    // The child may have committed another round, or part of one, that it had no time to report.
    // If 310 was the last report, the counter is -310 or lower.
    EXPECT_LE(store->getInt("counter"), -reported);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Makes a real store file of several pages and closes it.
void writeRealStore(const fs::path& file) {
    Log quiet;
    ProgressStore store(openSqliteStoreBackend(file, quiet));
    // 300 values of 200 bytes are 60000 bytes, more than fourteen pages of 4096, so the cuts and
    // overwritten pages below fall well inside the data.
    for (int i = 0; i < 300; ++i) {
        store.setString("row" + std::to_string(i),
                        std::string(200, static_cast<char>('a' + i % 26)));
    }
}

// Every kind of damage must end the same way: one error line, the old file kept byte for byte
// under another name, and a new empty store that works at once and lasts.
TEST_F(SqliteStore, DamagedFileIsReportedMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool withSidecars;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             writeFile(file, std::string(5000, '\x5a') + "not a database");
         },
         true},
        {"truncated database",
         [](const fs::path& file) {
             writeRealStore(file);
             ASSERT_GT(fs::file_size(file), 4u * 4096u);
             // Leaves two whole pages and 100 bytes of a third, so the header is intact but
             // describes a longer file.
             fs::resize_file(file, 2 * 4096 + 100);
         },
         false},
        {"overwritten page",
         [](const fs::path& file) {
             writeRealStore(file);
             std::string bytes = readFile(file);
             ASSERT_GT(bytes.size(), 3u * 4096u);
             // Replaces the second page, bytes 4096 to 8191, and leaves the first alone, so the
             // file still opens as a SQLite database and the damage shows only when that page is
             // read.
             for (std::size_t i = 4096; i < 2 * 4096; ++i) {
                 bytes[i] = static_cast<char>(i * 37 % 251);
             }
             writeFile(file, bytes);
         },
         false},
        {"another program's database",
         [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             // A sound database, but without the table the store keeps its rows in.
             runSql(file, "CREATE TABLE scores (name TEXT, points INTEGER)");
         },
         false},
        {"progress table of other columns",
         [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             // The table has the right name but no type column, which the store's own rows have.
             runSql(file, "CREATE TABLE progress (key TEXT PRIMARY KEY, value)");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears what the previous case left, or its .damaged-1 would push this case's file to
        // another number.
        fs::remove_all(dir_.path() / "saves", ec);
        c.damage(file_);
        if (c.withSidecars) {
            // The journal files must move together with the database; left behind, they would lie
            // beside the new file as if they were its own.
            writeFile(withSuffix(file_, "-wal"), "wal garbage");
            writeFile(withSuffix(file_, "-shm"), "shm garbage");
        }
        // Read before the store touches the file, to show later that the moved one wasn't altered.
        const std::string damagedBytes = readFile(file_);
        const auto errorsBefore = errors().size();

        {
            auto store = open();
            EXPECT_TRUE(store->rows().empty());
            store->setString("fresh", "新的開始");
        }

        const fs::path aside = withSuffix(file_, ".damaged-1");
        const auto reported = errors();
        ASSERT_EQ(reported.size(), errorsBefore + 1);
        EXPECT_NE(reported.back().find(file_.string()), std::string::npos) << reported.back();
        EXPECT_NE(reported.back().find(aside.string()), std::string::npos) << reported.back();
        EXPECT_EQ(readFile(aside), damagedBytes);
        if (c.withSidecars) {
            EXPECT_EQ(readFile(withSuffix(aside, "-wal")), "wal garbage");
            EXPECT_EQ(readFile(withSuffix(aside, "-shm")), "shm garbage");
        }

        // Opening again must find the replacement sound: the same row and no further error line.
        const auto store = open();
        expectSameRows(store->rows(), Rows{{"fresh", std::string("新的開始")}});
        EXPECT_EQ(errors().size(), errorsBefore + 1);
    }
}

TEST_F(SqliteStore, DamagedFileDoesNotOverwriteAnEarlierOne) {
    fs::create_directories(file_.parent_path());
    writeFile(withSuffix(file_, ".damaged-1"), "first");
    // Number 2 has no database, only a journal, and must still count as taken. Otherwise the file
    // moved there would lie beside a journal that isn't its own, so it goes to number 3.
    writeFile(withSuffix(file_, ".damaged-2-wal"), "wal of the second");
    writeFile(file_, "third damaged file, long enough to be no database at all........");
    open()->setInt("k", 1);
    EXPECT_EQ(readFile(withSuffix(file_, ".damaged-1")), "first");
    EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-2")));
    EXPECT_EQ(readFile(withSuffix(file_, ".damaged-3")),
              "third damaged file, long enough to be no database at all........");
    EXPECT_EQ(open()->getInt("k"), 1);
}

TEST_F(SqliteStore, UnreadableRowsAreSkippedWithALogLine) {
    {
        auto store = open();
        for (const char* key : {"good", "vector", "int as text", "int too big", "float as blob"}) {
            store->setInt(key, 1);
        }
    }
    // Changes four of the five rows in ways the setters can't. 4294967296 is 2 to the 32nd, which
    // would read as a plausible 0 if it were simply cut to 32 bits.
    runSql(file_,
           "UPDATE progress SET type = 'vec2' WHERE key = 'vector';"
           "UPDATE progress SET value = 'one' WHERE key = 'int as text';"
           "UPDATE progress SET value = 4294967296 WHERE key = 'int too big';"
           "UPDATE progress SET type = 'float', value = x'00' WHERE key = 'float as blob';");

    const auto store = open();
    expectSameRows(store->rows(), Rows{{"good", std::int32_t{1}}});
    const auto reported = errors();
    ASSERT_EQ(reported.size(), 4u);
    for (const char* key : {"vector", "int as text", "int too big", "float as blob"}) {
        SCOPED_TRACE(key);
        const auto line = std::find_if(reported.begin(), reported.end(), [key](const auto& l) {
            // The quotes around the key make the match exact, so a line counts only if it names
            // this very row.
            return l.find(std::string("\"") + key + "\"") != std::string::npos;
        });
        EXPECT_NE(line, reported.end());
    }
    EXPECT_TRUE(sink_->contains("unknown type \"vec2\""));
    // Bad rows in a sound file are no reason to replace it, so nothing may have been moved aside.
    EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
}

// Caps the size of files this process writes, as a full disk would, until destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends a process that writes past the limit. Ignored, it lets the
        // write fail with an error that the store can handle.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise it again
        // without special rights.
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    sighandler_t oldHandler_;
    bool ok_ = false;
};

TEST_F(SqliteStore, FailedWriteIsLoggedOnceKeptAndSavedWhenThereIsRoomAgain) {
    auto store = open();
    store->setInt("before", 1);
    {
        // The limit is the journal's present length, so it can't grow by a single byte, and each
        // save of 10000 bytes below is bound to fail.
        const FileSizeLimit full(fs::file_size(withSuffix(file_, "-wal")));
        ASSERT_TRUE(full.ok());
        store->setString("not saved", std::string(10000, 'x'));
        EXPECT_FALSE(store->saving());
        store->setString("not saved either", std::string(10000, 'y'));
        // A third failure, asked for directly; it too must not add an error line.
        store->saveNow();
        EXPECT_FALSE(store->saving());
    }
    const auto reported = errors();
    ASSERT_EQ(reported.size(), 1u) << "one line however often it failed";
    // The line names the key whose save failed first.
    EXPECT_NE(reported.front().find("\"not saved\""), std::string::npos) << reported.front();
    EXPECT_EQ(store->getString("not saved"), std::string(10000, 'x'));

    // Once there is room again, the next change saves what failed with it.
    store->setInt("after", 3);
    EXPECT_TRUE(store->saving());
    EXPECT_TRUE(sink_->contains("saving works again"));
    // Closes the file before it is opened again. With the assignment alone, open() would run while
    // the old store still held the file and would find it in use.
    store.reset();
    store = open();
    expectSameRows(store->rows(), Rows{{"before", std::int32_t{1}},
                                       {"not saved", std::string(10000, 'x')},
                                       {"not saved either", std::string(10000, 'y')},
                                       {"after", std::int32_t{3}}});
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(SqliteStore, FileInUseIsLeftAlone) {
    auto first = open();
    first->setInt("k", 1);
    // The file is held by the first store, so this one reports it and works from memory alone; it
    // must neither write to the file nor take it for damaged.
    auto second = open();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find(file_.string()), std::string::npos) << errors().front();
    second->setInt("k", 2);
    EXPECT_EQ(second->getInt("k"), 2);
    EXPECT_FALSE(second->saving());
    EXPECT_TRUE(first->saving());
    second.reset();

    first->setInt("j", 3);
    first.reset();
    EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
    // The second store's 2 for "k" was lost with it, and the first store's later change arrived as
    // usual.
    expectSameRows(open()->rows(), Rows{{"k", std::int32_t{1}}, {"j", std::int32_t{3}}});
}

TEST_F(SqliteStore, UnusableFolderKeepsTheSessionInMemory) {
    fs::create_directories(dir_.path() / "saves");
    // A plain file takes the folder's name, so the folder can't be made and the database can't be
    // opened.
    writeFile(dir_.path() / "saves" / "player", "a file where the folder should be");

    auto store = open();
    store->setString("k", "v");
    EXPECT_EQ(store->getString("k"), "v");
    EXPECT_FALSE(store->saving()) << "the player is told";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find(file_.string()), std::string::npos);
    EXPECT_EQ(readFile(dir_.path() / "saves" / "player"), "a file where the folder should be");
}

// A new player's store (the page's) is made at its first write or when writes are prepared; a
// file that exists is read at once, and a folder that cannot hold one says so when first written.
TEST_F(SqliteStore, AStoreMadeWhenWrittenTouchesNoFileBeforeThen) {
    const auto made = [&] {
        return std::make_unique<ProgressStore>(openSqliteStoreBackendMadeWhenWritten(file_, log_));
    };
    {
        auto store = made();
        EXPECT_TRUE(store->rows().empty());
        EXPECT_TRUE(store->saving());
        EXPECT_FALSE(fs::exists(file_.parent_path())) << "nothing is made before a write";
        // With nothing to save, a checkpoint is no reason to make the file.
        store->checkpoint();
        EXPECT_FALSE(fs::exists(file_));
        store->setInt("Flower", 2);
        EXPECT_TRUE(fs::exists(file_));
        EXPECT_TRUE(store->saving());
    }
    EXPECT_EQ(open()->getInt("Flower"), 2);
    EXPECT_EQ(made()->getInt("Flower"), 2) << "a file that exists is read when opened";

    fs::remove_all(dir_.path() / "saves");
    // Makes the file without any change having been set, so it exists and holds no rows.
    made()->prepareWrites();
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_TRUE(open()->rows().empty());
    EXPECT_TRUE(errors().empty()) << errors().front();

    // For a folder that can't be used, the error has to wait for the first write as well; until
    // then opening tells nothing.
    fs::remove_all(dir_.path() / "saves");
    fs::create_directories(dir_.path() / "saves");
    writeFile(dir_.path() / "saves" / "player", "a file where the folder should be");
    auto unusable = made();
    EXPECT_TRUE(errors().empty()) << "nothing is tried before a write";
    unusable->setString("k", "v");
    EXPECT_EQ(unusable->getString("k"), "v");
    EXPECT_FALSE(unusable->saving());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("will not be saved"), std::string::npos) << errors().front();
}

// Keys as many and as long as a finished game's.
std::string gameKey(int i) {
    // For 15 this gives "StartTalkStreet115Talk", from 15 % 14 = 1 followed by 15. The numbers 0
    // to 199 that the tests use give 200 different keys.
    return "StartTalkStreet" + std::to_string(i % 14) + std::to_string(i) + "Talk";
}

TEST_F(SqliteStore, JournalStaysSmallAndACheckpointLeavesEverythingInTheFile) {
    auto store = open();
    const fs::path wal = withSuffix(file_, "-wal");
    std::uintmax_t largest = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 200; ++i) {
            // The value differs in every round, since setting an unchanged one would write nothing
            // and leave the journal as it is.
            store->setInt(gameKey(i), round * 1000 + i);
            // Measured after every single set, because the journal shrinks back and a look at the
            // end could miss its peak.
            largest = std::max(largest, fs::file_size(wal));
        }
    }
    // Sixteen pages and their headers, plus the commit that crossed the line.
    EXPECT_LE(largest, 20u * 4120u) << "journal of " << largest << " bytes";
    store->checkpoint();
    EXPECT_EQ(fs::file_size(wal), 0u);

    // The file alone, without its journal, holds every key.
    const fs::path copy = dir_.path() / "copy.db";
    // The journal isn't copied, so a row that the checkpoint had left there would be missing from
    // the copy.
    fs::copy_file(file_, copy);
    Log quiet;
    ProgressStore alone(openSqliteStoreBackend(copy, quiet));
    expectSameRows(alone.rows(), store->rows());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Returns once the disk has seen `count` syncs in all; false after ten seconds without.
bool waitForSyncs(const test::FaultyDisk& disk, std::uint64_t count) {
    // Polls, since a fold on another thread gives no sign here that it is done: up to 10000 waits
    // of at least a millisecond each.
    for (int wait = 0; wait < 10000 && disk.syncs() < count; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return disk.syncs() >= count;
}

// A journal folded on the store's own thread at a scene change: the saving thread syncs
// nothing, neither for the fold nor for the journal starting again after it, and the file
// alone holds every key. Folded by the saver, the same saves sync on the saving thread. A
// checkpoint for the background still leaves the journal empty.
TEST_F(SqliteStore, AJournalFoldedOnItsOwnThreadKeepsTheSyncsOffTheSavingThread) {
    for (const auto folding : {JournalFolding::OnCaller, JournalFolding::OnOwnThread}) {
        const bool aside = folding == JournalFolding::OnOwnThread;
        SCOPED_TRACE(aside ? "on its own thread" : "on the saving thread");
        fs::remove_all(file_.parent_path());
        // Declared before the store so that it goes after it; the store's files need the disk
        // until they are closed.
        const test::FaultyDisk disk({});
        auto store = std::make_unique<ProgressStore>(openSqliteStoreBackend(file_, log_, folding));
        // Syncs of a fold: the journal and the file, and on its own thread the journal's new
        // header.
        const std::uint64_t foldSyncs = aside ? 3 : 2;
        const auto foldSoon = [&] {
            // Read before the fold is asked for, so syncs that come at once are counted too.
            // Waiting for all of them keeps one round's fold from running into the next round's
            // saves.
            const std::uint64_t before = disk.syncs();
            store->checkpointSoon();
            return waitForSyncs(disk, before + foldSyncs);
        };
        store->setInt("Started", 1);
        // One fold before the counting starts, so the syncs of making the database and its journal
        // stay out of the sums.
        ASSERT_TRUE(foldSoon());
        const auto saver = std::this_thread::get_id();
        const std::uint64_t saverBefore = disk.syncsBy(saver);
        const std::uint64_t allBefore = disk.syncs();
        for (int round = 1; round <= 3; ++round) {
            for (int i = 0; i < 10; ++i) {
                store->setInt(gameKey(i), round * 100 + i);
            }
            ASSERT_TRUE(foldSoon());
        }
        const std::uint64_t bySaver = disk.syncsBy(saver) - saverBefore;
        // What the saving thread didn't sync was synced by some other thread. On its own thread,
        // three rounds give 3 * 3 = 9 syncs there and none by the saver; on the caller, at least 3
        // * 2 = 6 by the saver and none elsewhere.
        const std::uint64_t elsewhere = disk.syncs() - allBefore - bySaver;
        if (aside) {
            EXPECT_EQ(bySaver, 0u);
            EXPECT_EQ(elsewhere, 3 * foldSyncs);
        } else {
            EXPECT_GE(bySaver, 3 * foldSyncs) << "each fold, and the journal's header after it";
            EXPECT_EQ(elsewhere, 0u);
        }
        const fs::path copy = dir_.path() / "copy.db";
        // The copy of the first pass would make copy_file fail in the second.
        fs::remove(copy);
        fs::copy_file(file_, copy);
        {
            Log quiet;
            const ProgressStore alone(openSqliteStoreBackend(copy, quiet));
            expectSameRows(alone.rows(), store->rows());
        }
        store->checkpoint();
        EXPECT_EQ(fs::file_size(withSuffix(file_, "-wal")), 0u);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
}

TEST_F(SqliteStore, AWholeGameOfSavesFitsASmallDisk) {
    // The 393216 bytes cover all files together, so the database and its journal have to share
    // them.
    const test::FaultyDisk disk({.capacity = 384 * 1024});
    {
        auto store = open();
        // Only the first reset has anything to write; the other nineteen set values that are
        // already there.
        for (int round = 0; round < 20; ++round) {
            const ProgressStore::Transaction reset(*store);
            for (int i = 0; i < 200; ++i) {
                store->setInt(gameKey(i), 0);
            }
        }
        // Single saves, almost 10000 of them: the number differs each time and the map name
        // changes with every step.
        for (int i = 0; i < 5000; ++i) {
            store->setInt(gameKey(i % 200), i);
            store->setString("Map", "Street" + std::to_string(i % 7));
        }
        EXPECT_TRUE(store->saving());
    }
    // A refusal that the store got over later would leave saving() true, so the disk's own count
    // is checked as well.
    EXPECT_EQ(disk.refusedForSpace(), 0u);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Rows the reset below changes, before and after it.
Rows resetRows(std::int32_t value) {
    Rows rows;
    for (int i = 0; i < 200; ++i) {
        rows.emplace(gameKey(i), value);
    }
    // The reset changes a string along with the 200 numbers, so a transaction covers both types.
    rows.emplace("Map", value == 0 ? std::string() : std::string("Street3"));
    return rows;
}

void fill(ProgressStore& store, const Rows& rows) {
    // Everything goes out as one change when this ends; without it each row would be a save of its
    // own.
    const ProgressStore::Transaction together(store);
    for (const auto& [key, value] : rows) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            store.setString(key, *text);
        } else {
            store.setInt(key, std::get<std::int32_t>(value));
        }
    }
}

// The stored rows are exactly the old ones or exactly the new ones.
enum class Outcome { Old, New, Mixed };
Outcome outcomeOf(const Rows& stored) {
    // Neither set of rows holds a float, so plain == is enough. An empty or partly changed store
    // matches neither and counts as mixed.
    if (stored == resetRows(7)) {
        return Outcome::Old;
    }
    return stored == resetRows(0) ? Outcome::New : Outcome::Mixed;
}

TEST_F(SqliteStore, ATransactionIsAllOrNothingWhenTheDiskFailsAfterAnyWrite) {
    fill(*open(), resetRows(7));
    std::uint64_t writesOfTheReset = 0;
    {
        const test::FaultyDisk disk({});
        auto store = open();
        // Counts the writes of an undisturbed reset, which sets how many failure points the loop
        // below has to try; the old rows are then put back.
        const auto before = disk.writes();
        fill(*store, resetRows(0));
        writesOfTheReset = disk.writes() - before;
        fill(*store, resetRows(7));
    }
    ASSERT_GT(writesOfTheReset, 1u);
    // At n = 0 the very first write fails; at n = writesOfTheReset all of them get through, so
    // that last case alone must leave the new rows.
    for (std::uint64_t n = 0; n <= writesOfTheReset; ++n) {
        SCOPED_TRACE("failing after write " + std::to_string(n));
        {
            test::FaultyDisk disk({});
            auto store = open();
            disk.setFaults({.failAfterWrites = disk.writes() + n});
            fill(*store, resetRows(0));
            EXPECT_EQ(outcomeOf(store->rows()), Outcome::New) << "memory holds the change";
            EXPECT_EQ(store->saving(), n == writesOfTheReset);
            // Closing must not sneak the rest in either.
            disk.setFaults({.failAfterWrites = disk.writes()});
        }
        // The faulty disk is gone here, so the file is read as it would be after a restart.
        const Outcome stored = outcomeOf(open()->rows());
        EXPECT_EQ(stored, n == writesOfTheReset ? Outcome::New : Outcome::Old);
        fill(*open(), resetRows(7));
    }
}

TEST_F(SqliteStore, ATransactionIsAllOrNothingWhenTheProcessIsKilledAfterAnyWrite) {
    fill(*open(), resetRows(7));
    std::vector<Outcome> outcomes;
    // The number of writes isn't known beforehand, so the death moves one write later each time
    // until the new rows are found in the file.
    for (std::uint64_t n = 1; outcomes.empty() || outcomes.back() != Outcome::New; ++n) {
        SCOPED_TRACE("killed after write " + std::to_string(n));
        ASSERT_LT(n, 200u) << "the reset never finished";
        test::ChildGuard child{fork()};
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            // Registered in the child alone, so the parent goes on using the real file system.
            test::FaultyDisk disk({});
            Log quiet;
            ProgressStore store(openSqliteStoreBackend(file_, quiet));
            disk.setFaults({.exitAfterWrites = disk.writes() + n});
            fill(store, resetRows(0));
            _exit(3);  // the reset ended before the kill: the next case is the last
        }
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
        child.pid = 0;
        ASSERT_TRUE(WIFEXITED(status));
        // The child has been reaped and its locks are gone, so the parent opens the file as the
        // next start of the program would. An old outcome also leaves the right rows for the next
        // round.
        outcomes.push_back(outcomeOf(open()->rows()));
        ASSERT_NE(outcomes.back(), Outcome::Mixed);
        if (WEXITSTATUS(status) == 3) {
            // Status 3 means the transaction had ended normally, so its rows must be there.
            ASSERT_EQ(outcomes.back(), Outcome::New);
        }
        if (outcomes.back() == Outcome::New) {
            break;
        }
    }
    // Kills after every write but the last leave the old rows.
    EXPECT_GT(outcomes.size(), 2u);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::Old), outcomes.size() - 1);
}

TEST_F(SqliteStore, AReadOnlyStoreIsReadAndPlayedFromMemory) {
    {
        auto store = open();
        store->setInt("StoryWay", 5);
        store->setString("Map", "Street2");
        // Brings every row into the main file, since the read-only disk below refuses to open a
        // journal.
        store->checkpoint();
    }
    const auto bytes = readFile(file_);
    const test::FaultyDisk disk({.readOnly = true});
    auto store = open();
    EXPECT_EQ(store->getInt("StoryWay"), 5);
    EXPECT_EQ(store->getString("Map"), "Street2");
    EXPECT_FALSE(store->saving()) << "the player is told at once";
    store->setInt("StoryWay", 6);
    EXPECT_EQ(store->getInt("StoryWay"), 6);
    // Asks for a save that can't work; the single error line from opening must stay the only one.
    store->checkpoint();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("cannot be written"), std::string::npos) << errors().front();
    store.reset();
    EXPECT_EQ(readFile(file_), bytes);
    EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
}

TEST_F(SqliteStore, KeysOutOfOrderAreDamageAndTheReadableRowsAreKept) {
    {
        auto store = open();
        for (int i = 0; i < 300; ++i) {
            // The numbers 1000 to 1299 all have four digits, so the keys sort as text in the order
            // of their values.
            store->setInt("Key" + std::to_string(1000 + i), i);
        }
        store->checkpoint();
    }
    // A changed key byte: the page still parses, but its keys are out of order, so the
    // real key cannot be found. Only the full integrity check sees it.
    std::string bytes = readFile(file_);
    const auto at = bytes.find("Key1150");
    ASSERT_NE(at, std::string::npos);
    // Turns "Key1150" into "Key9150", which now stands between Key1149 and Key1151 although it
    // sorts after Key1299.
    bytes[at + 3] = '9';
    writeFile(file_, bytes);

    auto store = open();
    EXPECT_TRUE(store->foundDamaged());
    EXPECT_TRUE(fs::exists(withSuffix(file_, ".damaged-1")));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("keeping the 300 keys"), std::string::npos) << errors().front();
    EXPECT_EQ(store->getInt("Key1299"), 299);
    EXPECT_EQ(store->getInt("Key9150"), 150) << "what the damaged page holds is kept as it reads";
    store.reset();
    store = open();
    EXPECT_FALSE(store->foundDamaged()) << "told once";
    // The value for Key1000 is 0, which a missing key would give too, so the count of 300 rows
    // below is what shows that none was lost.
    EXPECT_EQ(store->getInt("Key1000"), 0);
    EXPECT_EQ(store->rows().size(), 300u);
    EXPECT_EQ(errors().size(), 1u);
}

}  // namespace
}  // namespace platform
