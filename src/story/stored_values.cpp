/*
 * Checks two volumes and two counters in the progress store and, for each one out of range, logs
 * the old and new value and then writes the new one. Values in range cause neither a log line nor
 * a write. One transaction object spans the whole pass.
 */
#include "story/stored_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

// Far above any count play reaches, far below where adding one would overflow.
constexpr std::int32_t kMostCounted = 1000000;

void repairVolume(platform::ProgressStore& store, platform::Log& log, std::string_view key,
                  float first) {
    const float stored = store.getFloat(key);
    // Finiteness is tested first because comparisons with NaN are false, so a clamp could not
    // bring it into range. Infinity also takes `first`, not the nearest end.
    const float repaired = !std::isfinite(stored) ? first : std::clamp(stored, 0.0f, 1.0f);
    // NaN equals nothing, so with one stored this return is not taken.
    if (repaired == stored) {
        return;
    }
    log.error("stored \"" + std::string(key) + "\" is " + std::to_string(stored) +
              ", not a volume from 0 to 1; it is now " + std::to_string(repaired));
    store.setFloat(key, repaired);
}

void repairCount(platform::ProgressStore& store, platform::Log& log, std::string_view key) {
    const std::int32_t stored = store.getInt(key);
    // For example -3 becomes 0 and 2000000 becomes 1000000.
    const std::int32_t repaired = std::clamp(stored, 0, kMostCounted);
    if (repaired == stored) {
        return;
    }
    log.error("stored \"" + std::string(key) + "\" is " + std::to_string(stored) +
              ", not a count play can reach; it is now " + std::to_string(repaired));
    store.setInt(key, repaired);
}

}  // namespace

void repairStoredValues(platform::ProgressStore& store, platform::Log& log) {
    const platform::ProgressStore::Transaction repairs(store);
    // Volumes never written yet are the title's first run, not damage.
    if (store.getInt(keys::kFirst) != 0) {
        repairVolume(store, log, keys::kBgmVolume, keys::kFirstBgmVolume);
        repairVolume(store, log, keys::kSeVolume, keys::kFirstSeVolume);
    }
    repairCount(store, log, keys::kFlower);
    repairCount(store, log, keys::kSayNo);
}

}  // namespace zhuxi
