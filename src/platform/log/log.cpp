#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>

namespace platform {

std::string quotedForLog(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return "\"" + std::string(text) + "\"";
    }
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "\"" + std::string(text.substr(0, cut)) + "\"... (" + std::to_string(text.size()) +
           " bytes)";
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const LogSink* sink) {
    std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
}

void Log::info(std::string_view line) {
    for (const auto& sink : sinks_) {
        sink->write(line);
    }
}

void Log::error(std::string_view message) {
    info(std::string("error: ").append(message));
}

bool MemoryLogSink::contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [fragment](const std::string& l) { return l.find(fragment) != l.npos; });
}

void StderrLogSink::write(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

FileLogSink::FileLogSink(const std::filesystem::path& path) : out_(path, std::ios::app) {}

void FileLogSink::write(std::string_view line) {
    out_ << line << '\n';
    out_.flush();
}

}  // namespace platform
