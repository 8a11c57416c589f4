/*
 * Turns a view tree into text that does not change between runs, and checks that text against a
 * stored file. dumpView walks the tree depth-first through dumpInto, which writes one describeView
 * line per view; describeView formats frame numbers with formatNumber and texts with quoteText.
 * compareDump either rewrites the expected file when updateDumpsRequested() is true, or reads the
 * file and, on a mismatch, reports a unifiedDiff. unifiedDiff splits both texts with splitLines,
 * pairs the lines with diffLines and groups the edits into hunks headed by hunkRange.
 */
#include "Shell/Automation/ViewDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/UI/View.h"

namespace automation {
namespace {

// The hidden check comes before anything is written, so a skipped view drops its whole subtree.
// The depth check comes after, so a view at maxDepth is printed but its subviews are not; with
// maxDepth 0 only the root line appears.
void dumpInto(const ui::View& view, const DumpOptions& options, int depth, std::string& out) {
    if (options.skipHidden && view.isHidden()) return;
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += describeView(view);
    out += '\n';
    if (options.maxDepth >= 0 && depth >= options.maxDepth) return;
    for (const auto& sub : view.subviews()) dumpInto(*sub, options, depth + 1, out);
}

// A final line break adds no empty last line: "a\nb\n" and "a\nb" both give {"a","b"}, and an
// empty text gives no lines. This is why unifiedDiff has its a == b case.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One edit of the line diff: ' ' kept, '-' only in expected, '+' only in actual.
struct Edit {
    char kind;
    std::size_t a, b;  // line index in expected / actual
};

// Longest common subsequence of lines; dumps are small, so the quadratic table is fine. Very
// long inputs fall back to "everything removed, everything added" after the common prefix and
// suffix.
std::vector<Edit> diffLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // The prefix is trimmed first, and the suffix may only use lines left after the prefix, so the
    // two never overlap. For example, a = {x,y} and b = {x,y,y} give pre 2, suf 0, n 0 and m 1.
    std::size_t pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
    std::size_t suf = 0;
    while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
    std::size_t n = a.size() - pre - suf, m = b.size() - pre - suf;

    std::vector<Edit> edits;
    for (std::size_t i = 0; i < pre; ++i) edits.push_back({' ', i, i});
    // The cap limits the table to 16 million cells.
    if (n * m <= 16'000'000) {
        std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
        // lcs[i][j] is the length of the longest common subsequence of the middle lines from a's i
        // and b's j onward. It is filled backwards so that row i+1 and column j+1 are ready.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                lcs[i][j] = a[pre + i] == b[pre + j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[pre + i] == b[pre + j]) {
                edits.push_back({' ', pre + i++, pre + j++});
            } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
                edits.push_back({'-', pre + i++, pre + j});
            } else {
                edits.push_back({'+', pre + i, pre + j++});
            }
        }
    } else {
        // Each edit keeps the other side's current index, which unifiedDiff later uses as a hunk's
        // start line.
        for (std::size_t i = 0; i < n; ++i) edits.push_back({'-', pre + i, pre});
        for (std::size_t j = 0; j < m; ++j) edits.push_back({'+', pre + n, pre + j});
    }
    for (std::size_t k = 0; k < suf; ++k) edits.push_back({' ', pre + n + k, pre + m + k});
    return edits;
}

// For example, (4, 0) gives "4", (4, 1) gives "5" and (4, 3) gives "5,3".
std::string hunkRange(std::size_t start, std::size_t count) {
    // Unified diffs count lines from 1; an empty range names the line before it.
    std::string s = std::to_string(count == 0 ? start : start + 1);
    if (count != 1) s += "," + std::to_string(count);
    return s;
}

}  // namespace

std::string formatNumber(double value) {
    // Rounding to tenths first makes 12.04 print "12" and 12.46 print "12.5". Anything that rounds
    // to zero, -0.04 included, returns "0" rather than "-0".
    double tenths = std::round(value * 10);
    if (tenths == 0) return "0";
    char buf[64];
    if (std::fmod(tenths, 10) == 0)
        std::snprintf(buf, sizeof buf, "%.0f", tenths / 10);
    else
        std::snprintf(buf, sizeof buf, "%.1f", tenths / 10);
    return buf;
}

std::string quoteText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string describeView(const ui::View& view) {
    ui::Rect f = view.frame();
    std::string line = view.className() + " (" + formatNumber(f.x()) + "," + formatNumber(f.y()) + "," +
                       formatNumber(f.width()) + "," + formatNumber(f.height()) + ")";
    std::string text = view.text();
    if (!text.empty()) line += " " + quoteText(text);
    if (view.isHidden()) line += " hidden";
    if (view.alpha() < 1) line += " alpha=" + formatNumber(view.alpha());
    if (view.tag() != 0) line += " tag=" + std::to_string(view.tag());
    if (view.isFirstResponder()) line += " firstResponder";
    // describeState fills a std::map, so keys come out sorted. Non-empty values without blanks,
    // quotes, backslashes or line breaks are written bare; all other values are quoted, and an
    // empty value becomes "".
    std::map<std::string, std::string> state;
    view.describeState(state);
    for (const auto& [key, value] : state) {
        line += " " + key + "=";
        bool plain = !value.empty() && value.find_first_of(" \"\\\n\r\t") == std::string::npos;
        line += plain ? value : quoteText(value);
    }
    return line;
}

std::string dumpView(const ui::View& root, const DumpOptions& options) {
    std::string out;
    dumpInto(root, options, 0, out);
    return out;
}

std::string unifiedDiff(const std::string& expected, const std::string& actual, const std::string& expectedName,
                        const std::string& actualName) {
    if (expected == actual) return {};
    auto a = splitLines(expected), b = splitLines(actual);
    auto edits = diffLines(a, b);
    std::string out = "--- " + expectedName + "\n+++ " + actualName + "\n";
    if (a == b) {
        // Same lines, different bytes: only the final line break differs.
        out += "\\ the texts differ only in the line break at the end\n";
        return out;
    }
    const std::size_t context = 3;
    std::size_t k = 0;
    while (k < edits.size()) {
        while (k < edits.size() && edits[k].kind == ' ') ++k;
        if (k == edits.size()) break;
        // A hunk starts up to 3 kept lines before its first change.
        std::size_t first = k >= context ? k - context : 0;
        // extend the hunk while the next change is within 2 * context kept lines
        std::size_t last = k;
        // last follows each change, and the scan stops at the first kept line more than 6 past it.
        // Changes at 10 and 17, with 6 kept lines between them, share a hunk; with 7 kept lines
        // between them they get separate hunks.
        for (std::size_t j = k; j < edits.size(); ++j) {
            if (edits[j].kind != ' ') last = j;
            else if (j - last > 2 * context) break;
        }
        std::size_t end = std::min(edits.size(), last + context + 1);
        // Kept lines count on both sides, '-' lines only for expected and '+' lines only for
        // actual.
        std::size_t aCount = 0, bCount = 0;
        for (std::size_t j = first; j < end; ++j) {
            if (edits[j].kind != '+') ++aCount;
            if (edits[j].kind != '-') ++bCount;
        }
        // Each edit carries indices on both sides, so edits[first] gives both start lines.
        out += "@@ -" + hunkRange(edits[first].a, aCount) + " +" + hunkRange(edits[first].b, bCount) + " @@\n";
        for (std::size_t j = first; j < end; ++j) {
            const Edit& e = edits[j];
            out += e.kind;
            out += e.kind == '+' ? b[e.b] : a[e.a];
            out += '\n';
        }
        // The scan resumes after this hunk's end, so hunks never overlap.
        k = end;
    }
    return out;
}

bool updateDumpsRequested() {
    const char* v = std::getenv("DRAVIK_UPDATE_DUMPS");
    // Only the exact value "1" turns updating on.
    return v && std::string(v) == "1";
}

DumpComparison compareDump(const std::string& actual, const std::string& expectedPath) {
    DumpComparison result;
    namespace fs = std::filesystem;
    // Update mode never reads the file. A failure to create the directories is ignored through ec;
    // a failed write shows in the stream's state after close.
    if (updateDumpsRequested()) {
        std::error_code ec;
        fs::path p(expectedPath);
        if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
        std::ofstream out(expectedPath, std::ios::binary | std::ios::trunc);
        out << actual;
        out.close();
        if (!out) {
            result.message = "could not write " + expectedPath;
            return result;
        }
        result.matches = true;
        result.updated = true;
        return result;
    }
    std::ifstream in(expectedPath, std::ios::binary);
    // A missing or unreadable file returns a non-matching result whose message carries the whole
    // actual dump.
    if (!in) {
        result.message = "no expected dump at " + expectedPath +
                         " (run with DRAVIK_UPDATE_DUMPS=1 to write it); the actual dump is:\n" + actual;
        return result;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string expected = ss.str();
    if (expected == actual) {
        result.matches = true;
        return result;
    }
    result.message = "view dump differs from " + expectedPath + " (DRAVIK_UPDATE_DUMPS=1 rewrites it):\n" +
                     unifiedDiff(expected, actual, expectedPath, "actual");
    return result;
}

}  // namespace automation
