#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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
    void removeSink(const LogSink* sink);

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
class FileLogSink : public LogSink {
public:
    /// Opens for appending; `ok()` is false when the file cannot be opened.
    explicit FileLogSink(const std::filesystem::path& path);
    bool ok() const { return out_.is_open(); }
    void write(std::string_view line) override;

private:
    std::ofstream out_;
};

}  // namespace platform
