#pragma once

namespace platform {
class Log;
class ProgressStore;
}  // namespace platform

namespace zhuxi {

/// Brings stored values that no play can produce (a damaged or edited store) back into their
/// meaning, one log line each: a volume that is no number takes its first value, a volume
/// outside 0..1 the nearest end, a negative or huge count the nearest sensible one. Values that
/// play can produce are left as they are. Run once, when the store is opened.
void repairStoredValues(platform::ProgressStore& store, platform::Log& log);

}  // namespace zhuxi
