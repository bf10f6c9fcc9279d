/*
 * Compares the authored story lines with the records of explored paths and reports what no path
 * reached. Records are read from disk and sorted, measure() turns them into lookup sets and walks
 * the authored lists against those sets, and the writers print the resulting Coverage as text,
 * HTML or tab-separated lines. Coverage keeps pointers into the lists and paths passed to
 * measure(), so both vectors must outlive it and must not be resized or reordered while it is in
 * use.
 */
#include "explore/coverage.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

namespace zhuxi::explore {
namespace {

using Site = std::tuple<std::string, std::string, std::string>;

// Builds the same scene, object, list key that measure() stores for shown lines, so that a lookup
// in ranLists matches.
Site siteOf(const AuthoredList& l) {
    return {l.scene, l.object, l.list};
}

// Both ends are inclusive: {3, 3} gives "step 3" and {3, 5} gives "steps 3-5".
std::string stepsText(const std::pair<int, int>& s) {
    return s.first == s.second
               ? "step " + std::to_string(s.first)
               : "steps " + std::to_string(s.first) + "-" + std::to_string(s.second);
}

std::string oneDecimal(double value) {
    std::ostringstream out;
    // With fixed notation the precision below counts decimals. Without it, it would count
    // significant digits, and 12.3 would print as "1e+01".
    out.setf(std::ios::fixed);
    out.precision(1);
    out << value;
    return out.str();
}

std::string percent(int part, int whole) {
    // An empty whole gives "-" instead of a division by zero. The 100.0 keeps the arithmetic in
    // floating point: 1 of 3 gives "33.3%", where integer division would lose the fraction.
    return whole == 0 ? "-" : oneDecimal(100.0 * part / whole) + "%";
}

std::string html(std::string_view text) {
    std::string out;
    // Works in one pass over the input, so the ampersands of the entities it adds are not escaped
    // again. The bytes of multi-byte UTF-8 characters never equal these four ASCII characters and
    // pass through unchanged.
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

/// Why nobody saw line `i` of `l`, given what the paths did.
UnshownLine explain(const AuthoredList& l, int i, bool listRan,
                    const std::set<std::pair<std::string, int>>& sceneSteps,
                    const std::set<Site>& ranLists) {
    // The causes are tried from the most certain to the most general and the first that fits is
    // returned, so the order of the tests decides the reason given.
    UnshownLine u{&l, i, "", false};
    // Unreachability is a property of the list itself, so it is tested before anything the paths
    // did. It is the sole case that sets contentError, which the writers turn into an error and
    // not a mere miss.
    if (!l.reachable[static_cast<std::size_t>(i)]) {
        u.contentError = true;
        u.reason =
            "no way through the list leads here: no jump or option targets it and the "
            "line before ends the way (a move, a jump or a choice)";
        return u;
    }
    // The line is known to be reachable here, so if the list ran, the paths just went another way
    // inside it.
    if (listRan) {
        u.reason = "the list ran, but no explored path took the way that leads here";
        return u;
    }
    if (l.list == "LoopTalk") {
        // The repeat list did not run, so the first-visit list of the same speaker tells whether
        // the speaker was met at all or just not talked to again.
        const bool firstRan = ranLists.count({l.scene, l.object, "Talk"}) > 0;
        u.reason = firstRan ? "the repeat lines: no explored path talked to the speaker again "
                              "after the first-visit lines"
                            : "the repeat lines: the speaker never spoke on any explored path";
        return u;
    }
    // Keeps the last part of the object path: "People/0/Mom" gives "Mom". Without a slash rfind
    // returns npos, and adding 1 wraps it to 0, so the whole name is kept.
    const std::string name = l.object.substr(l.object.rfind('/') + 1);
    for (const auto& [scene, object, list] : ranLists) {
        // Looks for another object in the same scene with the same last name whose list of the
        // same kind ran. The set is ordered, so with several matches the first object in string
        // order is named, and the report stays the same from run to run.
        if (scene == l.scene && object != l.object && list == l.list &&
            object.substr(object.rfind('/') + 1) == name) {
            u.reason = "a speaker of the same name here, " + object +
                       ", spoke on the explored paths: ending its first-visit lines marks this "
                       "one's talk keys of steps 0-10 heard too, so this one speaks only on a "
                       "path that never heard that one";
            return u;
        }
    }
    // Applies only to speakers with a step range. One visited step inside the range is enough to
    // rule this reason out and fall through to the general one.
    if (l.steps) {
        bool visited = false;
        for (int s = l.steps->first; s <= l.steps->second; ++s) {
            visited = visited || sceneSteps.count({l.scene, s}) > 0;
        }
        if (!visited) {
            u.reason = "no explored path was in " + l.scene + " at " + stepsText(*l.steps) +
                       ", when its group shows the speaker";
            return u;
        }
    }
    u.reason = "the speaker never spoke on any explored path";
    return u;
}

}  // namespace

std::vector<PathRecord> readRecords(const std::filesystem::path& dir) {
    std::vector<PathRecord> out;
    std::error_code ec;
    // With the error code, a directory that can't be opened yields an empty range instead of an
    // exception, and the result is then an empty vector.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "paths", ec)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // A file whose text does not parse as a record is left out, and the others are still used.
        if (std::optional<PathRecord> r = parseRecord(text.str())) {
            out.push_back(std::move(*r));
        }
    }
    // Directory order is unspecified, so sorting by id is what makes the reports come out in a
    // stable order.
    std::sort(out.begin(), out.end(),
              [](const PathRecord& a, const PathRecord& b) { return a.id < b.id; });
    return out;
}

Coverage measure(const std::vector<AuthoredList>& lists, const std::vector<PathRecord>& paths,
                 int lastChapter) {
    // These sets merge all paths, so a line shown on ten paths counts once, and each authored line
    // needs just a lookup.
    std::set<std::tuple<std::string, std::string, std::string, int>> shown;
    std::set<Site> ranLists;
    std::set<std::pair<std::string, int>> sceneSteps;
    std::set<std::tuple<std::string, std::string, std::string, int, int>> taken;
    std::set<std::tuple<std::string, std::string, std::string, int>> reached;
    Coverage c;
    for (const PathRecord& p : paths) {
        ++c.ends[p.end];
        // These strings must match the end kinds in the records exactly. Any other end is still
        // counted in c.ends but is not listed as stuck.
        if (p.end == "soft lock" || p.end == "lost" || p.end == "too long" || p.end == "error") {
            c.stuck.push_back(&p);
        }
        for (const ShownLine& l : p.lines) {
            shown.insert({l.scene, l.object, l.list, l.index});
            ranLists.insert({l.scene, l.object, l.list});
            // Steps are taken from shown lines, so a pair enters the set when a line was shown in
            // that scene at that step.
            sceneSteps.insert({l.scene, l.step});
        }
        for (const ChoiceMade& m : p.choices) {
            taken.insert({m.scene, m.object, m.list, m.index, m.taken});
            reached.insert({m.scene, m.object, m.list, m.index});
        }
    }
    for (const AuthoredList& l : lists) {
        // Later chapters are left out of both the totals and the lists of misses. Path ends and
        // stuck paths are not filtered by chapter.
        if (l.chapter > lastChapter) {
            continue;
        }
        // Map references stay valid when other entries are added. The lookup also creates the
        // entry, so a scene whose lists have no spoken line still appears, with zeros.
        SceneCoverage& scene = c.scenes[l.scene];
        SceneCoverage& chapter = c.chapters[l.chapter];
        const bool ran = ranLists.count(siteOf(l)) > 0;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            // Lines not marked as spoken count neither as authored nor as shown, so they can't
            // lower the percentage.
            if (!l.spoken[i]) {
                continue;
            }
            const int at = static_cast<int>(i);
            const bool seen = shown.count({l.scene, l.object, l.list, at}) > 0;
            // Every count goes to the scene and the chapter alike, which keeps the two tables in
            // agreement.
            for (SceneCoverage* s : {&scene, &chapter}) {
                ++s->linesAuthored;
                s->linesShown += seen ? 1 : 0;
            }
            if (!seen) {
                c.unshown.push_back(explain(l, at, ran, sceneSteps, ranLists));
            }
        }
        for (const auto& [index, options] : l.choices) {
            const bool got = reached.count({l.scene, l.object, l.list, index}) > 0;
            for (SceneCoverage* s : {&scene, &chapter}) {
                ++s->choices;
                s->choicesReached += got ? 1 : 0;
                // Options of an unreached choice count as offered too, so offered minus taken can
                // be larger than the number of untaken options listed.
                s->optionsOffered += options;
                // Options are numbered from 1, as in the taken value of the records this is
                // matched against.
                for (int o = 1; o <= options; ++o) {
                    s->optionsTaken += taken.count({l.scene, l.object, l.list, index, o}) > 0;
                }
            }
            // With got in the condition the loop does nothing for a choice no path reached. Its
            // options are then not listed one by one.
            for (int o = 1; got && o <= options; ++o) {
                if (!taken.count({l.scene, l.object, l.list, index, o})) {
                    c.untaken.push_back({&l, index + options + o,
                                         "no explored path took option " + std::to_string(o) +
                                             " \"" + l.lines[static_cast<std::size_t>(index + o)] +
                                             "\" of the choice at line " + std::to_string(index),
                                         false});
                }
            }
        }
    }
    return c;
}

void writeText(std::ostream& out, const Coverage& c, const RunFigures& f) {
    out << "paths explored: " << f.paths << ", frames simulated: " << f.frames << ", wall time "
        << oneDecimal(f.wallSeconds) << " s on " << f.jobs << " jobs\n";
    out << "path ends:";
    for (const auto& [end, count] : c.ends) {
        out << " " << end << " " << count << ";";
    }
    out << "\n\n";
    for (const auto& [chapter, s] : c.chapters) {
        out << "chapter " << chapter << ": lines " << s.linesShown << "/" << s.linesAuthored << " ("
            << percent(s.linesShown, s.linesAuthored) << "), options " << s.optionsTaken << "/"
            << s.optionsOffered << "\n";
    }
    out << "\nscene         lines shown/authored   choices reached/authored   options "
           "taken/offered\n";
    for (const auto& [scene, s] : c.scenes) {
        // Pads the name to 14 bytes: "Night2" gets 8 spaces. A name of 14 bytes or more gets one
        // space, as the unsigned subtraction would otherwise wrap to a huge count.
        out << scene << std::string(scene.size() < 14 ? 14 - scene.size() : 1, ' ') << s.linesShown
            << "/" << s.linesAuthored << "\t\t\t" << s.choicesReached << "/" << s.choices
            << "\t\t\t" << s.optionsTaken << "/" << s.optionsOffered << "\n";
    }
    out << "\nlines no path showed: " << c.unshown.size() << "\n";
    for (const UnshownLine& u : c.unshown) {
        out << sceneFile(u.list->scene) << ": " << u.list->object << " " << u.list->list << "["
            << u.index << "] \"" << u.list->lines[static_cast<std::size_t>(u.index)]
            << "\": " << (u.contentError ? "content error: " : "") << u.reason << "\n";
    }
    out << "\noptions no path took: " << c.untaken.size() << "\n";
    for (const UnshownLine& u : c.untaken) {
        // The line text is not printed here, because the reason already quotes the option's label.
        out << sceneFile(u.list->scene) << ": " << u.list->object << " " << u.list->list << "["
            << u.index << "]: " << u.reason << "\n";
    }
    out << "\npaths stuck: " << c.stuck.size() << "\n";
    for (const PathRecord* p : c.stuck) {
        out << "path " << p->id << " (" << p->end << "): " << p->detail;
        if (!p->recording.empty()) {
            out << "; replay: zhuxi --headless --input " << p->recording;
        }
        out << "\n";
        for (const std::string& d : p->decisions) {
            out << "    " << d << "\n";
        }
    }
}

void writeHtml(std::ostream& out, const Coverage& c, const RunFigures& f) {
    out << "<!doctype html>\n<html lang=\"zh-Hant\"><head><meta charset=\"utf-8\">"
           "<title>Story coverage</title><style>body{font-family:sans-serif;margin:2em}"
           "table{border-collapse:collapse;margin-bottom:1.5em}td,th{border:1px solid #bbb;"
           "padding:.2em .6em;text-align:left}.miss{background:#fdd}.err{background:#f99}"
           "</style></head><body>\n<h1>Story coverage</h1>\n";
    out << "<p>" << f.paths << " paths, " << f.frames << " frames simulated, " << f.wallSeconds
        << " s on " << f.jobs
        << " jobs.</p>\n<table><tr><th>Chapter</th><th>Lines shown / "
           "authored</th><th>Options taken / offered</th></tr>\n";
    for (const auto& [chapter, s] : c.chapters) {
        out << "<tr><td>" << chapter << "</td><td>" << s.linesShown << " / " << s.linesAuthored
            << " (" << percent(s.linesShown, s.linesAuthored) << ")</td><td>" << s.optionsTaken
            << " / " << s.optionsOffered << "</td></tr>\n";
    }
    out << "</table>\n";
    for (const auto& [scene, s] : c.scenes) {
        out << "<h2>" << html(scene) << "</h2>\n<table><tr><th>Lines shown / authored</th><th>"
            << "Choices reached / authored</th><th>Options taken / offered</th></tr><tr><td>"
            << s.linesShown << " / " << s.linesAuthored << "</td><td>" << s.choicesReached << " / "
            << s.choices << "</td><td>" << s.optionsTaken << " / " << s.optionsOffered
            << "</td></tr></table>\n";
        // The table of misses is opened at the first miss of the scene and closed only if it was
        // opened, so a fully covered scene gets no empty table.
        bool head = false;
        // Unshown lines and untaken options share one table, with the untaken options after the
        // unshown lines.
        std::vector<UnshownLine> all = c.unshown;
        all.insert(all.end(), c.untaken.begin(), c.untaken.end());
        for (const UnshownLine& u : all) {
            if (u.list->scene != scene) {
                continue;
            }
            if (!head) {
                out << "<table><tr><th>Speaker</th><th>List</th><th>Line</th><th>Text</th>"
                       "<th>Why no path showed it</th></tr>\n";
                head = true;
            }
            out << "<tr class=\"" << (u.contentError ? "err" : "miss") << "\"><td>"
                << html(u.list->object) << "</td><td>" << u.list->list << "</td><td>" << u.index
                << "</td><td>" << html(u.list->lines[static_cast<std::size_t>(u.index)])
                << "</td><td>" << html(u.reason) << "</td></tr>\n";
        }
        if (head) {
            out << "</table>\n";
        }
    }
    out << "<h2>Stuck paths</h2>\n<ul>\n";
    for (const PathRecord* p : c.stuck) {
        out << "<li>path " << p->id << " (" << html(p->end) << "): " << html(p->detail);
        if (!p->recording.empty()) {
            out << " — <code>zhuxi --headless --input " << html(p->recording) << "</code>";
        }
        out << "</li>\n";
    }
    out << "</ul>\n</body></html>\n";
}

void writePaths(std::ostream& out, const std::vector<PathRecord>& paths) {
    const auto listed = [](const std::vector<int>& ns) {
        std::string text;
        for (int n : ns) {
            // The separator goes before every number but the first: {3, 7} gives "3,7". An empty
            // list becomes "-", so the column is never blank.
            text += (text.empty() ? "" : ",") + std::to_string(n);
        }
        return text.empty() ? std::string("-") : text;
    };
    out << "path\tfrom\tend\tscene\tplayed (s)\tachievements\tdogs\tleft the plan\n";
    for (const PathRecord& p : paths) {
        std::string ways;
        for (const std::string& d : p.decisions) {
            ways += (ways.empty() ? "" : "; ") + d;
        }
        out << p.id << "\t" << p.parent << "\t" << p.end << "\t" << p.scene << "\t"
            << oneDecimal(p.playSeconds) << "\t" << listed(p.achievements) << "\t" << listed(p.dogs)
            << "\t" << (ways.empty() ? "-" : ways) << "\n";
    }
}

void writeWarnings(std::ostream& out, const Coverage& c) {
    std::vector<UnshownLine> all = c.unshown;
    all.insert(all.end(), c.untaken.begin(), c.untaken.end());
    for (const UnshownLine& u : all) {
        // The field order and the two verdict words are a contract with the script checker, which
        // reports "unreachable" as an error and "unshown" as a warning and refuses other verdicts.
        // Untaken options never carry contentError, so they come out as "unshown".
        out << sceneFile(u.list->scene) << "\t" << u.list->object << "\t" << u.list->list << "\t"
            << u.index << "\t" << (u.contentError ? "unreachable" : "unshown") << "\t" << u.reason
            << "\n";
    }
}

}  // namespace zhuxi::explore
