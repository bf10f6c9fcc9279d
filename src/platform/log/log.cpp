/*
 * Carries each line from Log to its sinks, which keep it, print it, append it to a file or filter
 * it for another sink. Errors take the same path through info, marked only by their prefix. The
 * file sink counts bytes to decide when to rotate, and the folding sink holds repeat counts that
 * it must hand on before any new line.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>

namespace platform {

std::string shortened(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return std::string(text);
    }
    std::size_t cut = bytes;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut backs up to that
    // character's first byte: "aé" is three bytes, and a limit of 2 gives "a...".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(text.substr(0, cut)) + "...";
}

std::string quotedForLog(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return "\"" + std::string(text) + "\"";
    }
    // The three dots shortened adds are dropped again so that they can stand outside the closing
    // quote.
    const std::string cut = shortened(text, bytes);
    return "\"" + cut.substr(0, cut.size() - 3) + "\"... (" + std::to_string(text.size()) +
           " bytes)";
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    sinks_.push_back(std::move(sink));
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

FileLogSink::FileLogSink(const std::filesystem::path& path, std::uintmax_t maxBytes)
    : path_(path), maxBytes_(maxBytes), out_(path, std::ios::app) {
    std::error_code ec;
    bytes_ = std::filesystem::file_size(path, ec);
    if (ec) {
        bytes_ = 0;
    }
    if (bytes_ > maxBytes_) {
        rotate();
    }
}

void FileLogSink::rotate() {
    // Closed first because Windows, for one, can refuse to rename an open file.
    out_.close();
    std::filesystem::path older = path_;
    older += ".1";
    std::error_code ec;
    std::filesystem::rename(path_, older, ec);
    out_.open(path_, ec ? std::ios::app : std::ios::trunc);
    bytes_ = 0;
    if (ec) {
        // Cannot keep the older half: start over in place rather than grow without end.
        out_.close();
        out_.open(path_, std::ios::trunc);
    }
}

void FileLogSink::write(std::string_view line) {
    // The 1 is the newline. With a limit of 10 and 6 bytes written, a 3-byte line fits and a
    // 4-byte one rotates first. An empty file takes even an oversized line.
    if (bytes_ + line.size() + 1 > maxBytes_ && bytes_ > 0) {
        rotate();
    }
    out_ << line << '\n';
    out_.flush();
    bytes_ += line.size() + 1;
}

RepeatFoldingSink::RepeatFoldingSink(std::shared_ptr<LogSink> next) : next_(std::move(next)) {}

RepeatFoldingSink::~RepeatFoldingSink() {
    sayRepeats();
}

void RepeatFoldingSink::write(std::string_view line) {
    const auto seen = std::find_if(recent_.begin(), recent_.end(),
                                   [line](const Recent& r) { return r.line == line; });
    if (seen != recent_.end()) {
        if (++seen->repeats >= kSayEvery) {
            sayRepeats();
        }
        return;
    }
    // Pending counts go out before the new line, so the entry erased below has none left to lose.
    sayRepeats();
    next_->write(line);
    if (recent_.size() == kWindow) {
        recent_.erase(recent_.begin());
    }
    recent_.push_back({std::string(line), 0});
}

void RepeatFoldingSink::sayRepeats() {
    for (Recent& r : recent_) {
        if (r.repeats > 0) {
            next_->write("(" + quotedForLog(r.line, 120) + " again " + std::to_string(r.repeats) +
                         (r.repeats == 1 ? " time)" : " times)"));
            r.repeats = 0;
        }
    }
}

}  // namespace platform
