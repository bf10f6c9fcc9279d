#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// `text` cut at a character boundary after `bytes` bytes, with "..." when cut.
std::string shortened(std::string_view text, std::size_t bytes);

/// `text` quoted for a message, cut at a character boundary after `bytes` bytes (its length
/// then given), so that a huge or hostile value cannot flood the log.
std::string quotedForLog(std::string_view text, std::size_t bytes = 40);

/// Receives every line written to the developer log, without a trailing newline.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(std::string_view line) = 0;
};

/// The developer log: never shown to players. Lines go to every sink in the order written.
class Log {
public:
    void addSink(std::shared_ptr<LogSink> sink);

    /// A line as the game wrote it.
    void info(std::string_view line);
    /// A problem with data or the environment; the line is prefixed "error: ".
    void error(std::string_view message);

private:
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

/// Keeps lines in memory, for tests and for hashing a run.
class MemoryLogSink : public LogSink {
public:
    void write(std::string_view line) override { lines_.emplace_back(line); }
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;

private:
    std::vector<std::string> lines_;
};

/// Writes to standard error.
class StderrLogSink : public LogSink {
public:
    void write(std::string_view line) override;
};

/// Appends to a file, flushed per line so that a crash keeps everything logged before it.
/// The file is kept to `maxBytes`: past that it becomes "<name>.1" (replacing the one before)
/// and a new file starts, so the last `maxBytes` to twice that are kept.
class FileLogSink : public LogSink {
public:
    static constexpr std::uintmax_t kMaxBytes = 4 * 1024 * 1024;

    /// Opens for appending; `ok()` is false when the file cannot be opened.
    explicit FileLogSink(const std::filesystem::path& path, std::uintmax_t maxBytes = kMaxBytes);
    bool ok() const { return out_.is_open(); }
    void write(std::string_view line) override;

private:
    void rotate();

    std::filesystem::path path_;
    std::uintmax_t maxBytes_;
    std::uintmax_t bytes_ = 0;
    std::ofstream out_;
};

/// Passes lines on to `next`, except a line equal to one of the last few it passed: those are
/// counted, and said as one line with the count once something else is logged (or every
/// `kSayEvery` repeats, or at the end). A line logged every frame costs one line, not one a
/// frame.
class RepeatFoldingSink : public LogSink {
public:
    static constexpr std::size_t kWindow = 8;
    static constexpr std::uint64_t kSayEvery = 100000;

    explicit RepeatFoldingSink(std::shared_ptr<LogSink> next);
    ~RepeatFoldingSink() override;
    void write(std::string_view line) override;

private:
    struct Recent {
        std::string line;
        std::uint64_t repeats = 0;
    };
    void sayRepeats();

    std::shared_ptr<LogSink> next_;
    std::vector<Recent> recent_;
};

}  // namespace platform
