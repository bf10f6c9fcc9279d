/*
 * Writes a path's record as text and reads it back, which is how results pass from the path
 * processes to the report. Each line is a kind followed by tab-separated values; kinds that can
 * occur many times, such as shown lines, take one line for each entry. formatRecord() and
 * parseRecord() must agree on the kinds, their field counts and the order of values within a line,
 * because the parser turns down a whole record over one line it doesn't know.
 */
#include "explore/path_record.h"

#include <charconv>
#include <sstream>

namespace zhuxi::explore {
namespace {

// Empty fields are kept: "dogs" and a tab give "dogs" and "", and an empty line gives one empty
// field, so f[0] exists for any line. The views point into `line` and live no longer than its
// text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == line.npos ? line.npos : tab - start));
        if (tab == line.npos) {
            return out;
        }
        start = tab + 1;
    }
}

// The number must fill the text, so "12a" and "" fail.
template <class T>
bool number(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Undoes joined(): "1 3" becomes {1, 3} and an empty text an empty list. Reading stops at the
// first thing that isn't a number.
std::vector<int> numbers(std::string_view text) {
    std::vector<int> out;
    std::istringstream in{std::string(text)};
    for (int n; in >> n;) {
        out.push_back(n);
    }
    return out;
}

std::string joined(const std::vector<int>& ns) {
    std::string out;
    for (int n : ns) {
        out += (out.empty() ? "" : " ") + std::to_string(n);
    }
    return out;
}

}  // namespace

// Values are written as they are, so they must hold no tab or line break, which would change the
// field count parseRecord() expects.
std::string formatRecord(const PathRecord& r) {
    std::ostringstream out;
    out << "path\t" << r.id << "\t" << r.parent << "\n";
    for (const std::string& d : r.decisions) {
        out << "decision\t" << d << "\n";
    }
    out << "end\t" << r.end << "\t" << r.detail << "\n";
    out << "scene\t" << r.scene << "\n";
    // Whole milliseconds: the record is text, and from_chars for floats is not everywhere.
    out << "played\t" << static_cast<std::int64_t>(r.playSeconds * 1000) << "\n";
    out << "frames\t" << r.frames << "\n";
    out << "achievements\t" << joined(r.achievements) << "\n";
    out << "dogs\t" << joined(r.dogs) << "\n";
    for (const ShownLine& l : r.lines) {
        out << "line\t" << l.scene << "\t" << l.object << "\t" << l.list << "\t" << l.index << "\t"
            << l.step << "\t" << l.speaker << "\n";
    }
    for (const ChoiceMade& c : r.choices) {
        out << "choice\t" << c.scene << "\t" << c.object << "\t" << c.list << "\t" << c.index
            << "\t" << c.options << "\t" << c.taken << "\n";
    }
    if (!r.recording.empty()) {
        out << "recording\t" << r.recording << "\n";
    }
    return out.str();
}

std::optional<PathRecord> parseRecord(std::string_view text) {
    PathRecord r;
    bool head = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t eol = text.find('\n', start);
        const std::string_view line =
            text.substr(start, eol == text.npos ? text.npos : eol - start);
        // A last line without a line break is read as well.
        start = eol == text.npos ? text.size() : eol + 1;
        const std::vector<std::string_view> f = fields(line);
        const std::string_view kind = f[0];
        bool ok = true;
        if (kind == "path" && f.size() == 3) {
            ok = number(f[1], r.id) && number(f[2], r.parent);
            head = ok;
        } else if (kind == "decision" && f.size() == 2) {
            r.decisions.emplace_back(f[1]);
        } else if (kind == "end" && f.size() == 3) {
            r.end = f[1];
            r.detail = f[2];
        } else if (kind == "scene" && f.size() == 2) {
            r.scene = f[1];
        } else if (kind == "played" && f.size() == 2) {
            std::int64_t ms = 0;
            ok = number(f[1], ms);
            r.playSeconds = static_cast<double>(ms) / 1000;
        } else if (kind == "frames" && f.size() == 2) {
            ok = number(f[1], r.frames);
        } else if (kind == "achievements" && f.size() == 2) {
            r.achievements = numbers(f[1]);
        } else if (kind == "dogs" && f.size() == 2) {
            r.dogs = numbers(f[1]);
        } else if (kind == "line" && f.size() == 7) {
            ShownLine l{std::string(f[1]), std::string(f[2]), std::string(f[3]), 0, 0,
                        std::string(f[6])};
            ok = number(f[4], l.index) && number(f[5], l.step);
            r.lines.insert(l);
        } else if (kind == "choice" && f.size() == 7) {
            ChoiceMade c{std::string(f[1]), std::string(f[2]), std::string(f[3]), 0, 0, 0};
            ok = number(f[4], c.index) && number(f[5], c.options) && number(f[6], c.taken);
            r.choices.insert(c);
        } else if (kind == "recording" && f.size() == 2) {
            r.recording = f[1];
        } else {
            // An unknown kind, or a known one with the wrong number of fields, ends up here and
            // fails; an empty line is passed over.
            ok = line.empty();
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    // A record cut short before its `end` line is refused, as is one without a `path` line, whose
    // id would be just the default.
    if (!head || r.end.empty()) {
        return std::nullopt;
    }
    return r;
}

}  // namespace zhuxi::explore
