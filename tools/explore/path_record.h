#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zhuxi::explore {

/// A line a path showed: where it is authored, and the story step and speaker name it was
/// shown with.
struct ShownLine {
    std::string scene;
    std::string object;
    std::string list;
    int index = 0;
    int step = 0;
    std::string speaker;
    auto operator<=>(const ShownLine&) const = default;
};

/// A choice a path was offered and the option (1-based) it took.
struct ChoiceMade {
    std::string scene;
    std::string object;
    std::string list;
    int index = 0;
    int options = 0;
    int taken = 0;
    auto operator<=>(const ChoiceMade&) const = default;
};

/// One explored path: where it left the plan, what it showed and earned, how it ended.
struct PathRecord {
    int id = 0;
    int parent = -1;
    /// Each way it left the plan, in order: "Street2 People/0/Mom: 等一下再去".
    std::vector<std::string> decisions;
    /// "finished", "merged", "soft lock", "lost", "too long" or "error".
    std::string end;
    std::string detail;
    std::string scene;
    double playSeconds = 0;
    /// Frames this path simulated itself (after its fork).
    std::int64_t frames = 0;
    std::vector<int> achievements;
    std::vector<int> dogs;
    std::set<ShownLine> lines;
    std::set<ChoiceMade> choices;
    /// The input recording to replay it with `zhuxi --input`, if kept.
    std::string recording;
};

std::string formatRecord(const PathRecord& record);
/// The record `text` holds, or none when it is not one.
std::optional<PathRecord> parseRecord(std::string_view text);

}  // namespace zhuxi::explore
