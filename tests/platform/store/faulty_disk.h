#pragma once

#include <cstdint>
#include <optional>
#include <thread>

namespace platform::test {

/// While it lives, every SQLite file of the process goes through a disk with faults to order:
/// a limit on the bytes all files may hold (as a small file system), a write that fails or
/// ends the process after a number of writes, or no writing at all (read-only media).
class FaultyDisk {
public:
    struct Faults {
        /// Writes that would make the files hold more than this fail as a full disk.
        std::optional<std::uint64_t> capacity = std::nullopt;
        /// Writes after this many fail with an I/O error.
        std::optional<std::uint64_t> failAfterWrites = std::nullopt;
        /// The process ends at once (as if killed) right after this many writes.
        std::optional<std::uint64_t> exitAfterWrites = std::nullopt;
        /// Files open read-only and no new file can be made.
        bool readOnly = false;
    };

    explicit FaultyDisk(Faults faults);
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void setFaults(Faults faults);
    /// Writes that reached the disk so far.
    std::uint64_t writes() const;
    /// Syncs of any file so far, and those asked for by one thread.
    std::uint64_t syncs() const;
    std::uint64_t syncsBy(std::thread::id thread) const;
    /// Writes refused because the disk was full.
    std::uint64_t refusedForSpace() const;
    /// Bytes the files written through this disk hold now.
    std::uint64_t bytesHeld() const;
};

}  // namespace platform::test
