/*
 * Checks repairStoredValues on stores kept in memory. The first test walks a table: each case
 * seeds one key, repairs the store, compares the value read back with the expected one and counts
 * the log lines, then repairs again to see that nothing more is logged. The second test repairs a
 * store without rows and expects neither rows nor log lines. Each case builds its own store, log
 * and sink, so a count never includes another case's lines.
 */
#include "story/stored_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

TEST(StoredValues, ValuesNoPlayMakesAreRepairedOnceAndOthersKept) {
    using Set = std::function<void(platform::ProgressStore&)>;
    // The setter runs long after this call has returned, so it captures by copy. The copied
    // string_view still points at the caller's characters, which must outlive the table.
    const auto volume = [](std::string_view key, float v) {
        return Set([key, v](platform::ProgressStore& s) { s.setFloat(key, v); });
    };
    const auto count = [](std::string_view key, std::int32_t n) {
        return Set([key, n](platform::ProgressStore& s) { s.setInt(key, n); });
    };
    const struct {
        const char* name;
        Set stored;
        std::string_view key;
        // One float column serves both types: whole numbers are exact in a float up to 16777216,
        // so even 1000000 can be compared with EXPECT_EQ.
        float expected;  // read back as the key's type
        bool logged;
    } cases[] = {
        {"NaN music volume", volume(keys::kBgmVolume, kNan), keys::kBgmVolume, 0.85f, true},
        {"infinite effect volume", volume(keys::kSeVolume, -kInfinity), keys::kSeVolume, 0.75f,
         true},
        {"music volume above 1", volume(keys::kBgmVolume, 7.5f), keys::kBgmVolume, 1, true},
        {"effect volume below 0", volume(keys::kSeVolume, -0.25f), keys::kSeVolume, 0, true},
        {"a valid volume", volume(keys::kBgmVolume, 0.3f), keys::kBgmVolume, 0.3f, false},
        {"silence", volume(keys::kSeVolume, 0), keys::kSeVolume, 0, false},
        {"negative flowers", count(keys::kFlower, -40000), keys::kFlower, 0, true},
        {"flowers about to overflow", count(keys::kFlower, kIntMax), keys::kFlower, 1000000, true},
        {"refusals about to overflow", count(keys::kSayNo, kIntMax), keys::kSayNo, 1000000, true},
        {"negative refusals", count(keys::kSayNo, -1), keys::kSayNo, 0, true},
        {"nine flowers", count(keys::kFlower, 9), keys::kFlower, 9, false},
        {"five refusals", count(keys::kSayNo, 5), keys::kSayNo, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ProgressStore store(platform::makeMemoryStoreBackend());
        platform::Log log;
        auto sink = std::make_shared<platform::MemoryLogSink>();
        log.addSink(sink);
        // This row keeps the store from being the empty one of the next test, which the repair
        // must leave without rows.
        store.setInt(keys::kFirst, 1);
        c.stored(store);
        repairStoredValues(store, log);
        const bool isVolume = c.key == keys::kBgmVolume || c.key == keys::kSeVolume;
        EXPECT_EQ(isVolume ? store.getFloat(c.key) : static_cast<float>(store.getInt(c.key)),
                  c.expected);
        EXPECT_EQ(sink->lines().size(), c.logged ? 1u : 0u);
        // The second pass finds repaired values: a NaN music volume is now 0.85, so the count
        // stays at 1. A repair that logged without writing back would reach 2 here.
        repairStoredValues(store, log);
        EXPECT_EQ(sink->lines().size(), c.logged ? 1u : 0u) << "logged once";
    }
}

TEST(StoredValues, AFreshStoreIsLeftForTheTitlesFirstRun) {
    platform::ProgressStore store(platform::makeMemoryStoreBackend());
    platform::Log log;
    auto sink = std::make_shared<platform::MemoryLogSink>();
    log.addSink(sink);
    repairStoredValues(store, log);
    EXPECT_TRUE(store.rows().empty());
    EXPECT_TRUE(sink->lines().empty());
}

}  // namespace
}  // namespace zhuxi
