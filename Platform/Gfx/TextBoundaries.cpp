#include "Platform/Gfx/TextBoundaries.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <vector>

namespace gfx {
namespace {

bool isRegional(gunichar c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The start of the code point that byte `i` of `text` belongs to.
std::size_t codePointStart(std::string_view text, std::size_t i) {
    while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Pango's log attributes of valid UTF-8 text holding no NUL: one more than its characters.
std::vector<PangoLogAttr> logAttrs(std::string_view text, int chars) {
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("zh-cn"),
                        attrs.data(), chars + 1);
    return attrs;
}

// Calls `run(offset, piece)` for each stretch of valid UTF-8 without a NUL, and `single(offset)`
// for each byte between them (a NUL, or a byte that is not UTF-8): each such byte is a character
// of its own, with a caret stop on either side, as the control characters are.
template <class Run, class Single>
void pieces(std::string_view text, Run run, Single single) {
    std::size_t at = 0;
    while (at < text.size()) {
        const char* end = nullptr;
        g_utf8_validate(text.data() + at, static_cast<gssize>(text.size() - at), &end);
        const auto valid = static_cast<std::size_t>(end - (text.data() + at));
        if (valid > 0) run(at, text.substr(at, valid));
        at += valid;
        if (at < text.size()) single(at++);
    }
}

// The byte offsets in `text` where a caret may stand, ascending: 0 and text.size() among them.
std::vector<std::size_t> caretStops(std::string_view text) {
    std::vector<std::size_t> stops{0};
    pieces(
        text,
        [&](std::size_t offset, std::string_view piece) {
            const auto chars = static_cast<int>(g_utf8_strlen(piece.data(), static_cast<gssize>(piece.size())));
            const std::vector<PangoLogAttr> attrs = logAttrs(piece, chars);
            const char* p = piece.data();
            for (int i = 1; i <= chars; ++i) {
                p = g_utf8_next_char(p);
                if (attrs[static_cast<std::size_t>(i)].is_cursor_position)
                    stops.push_back(offset + static_cast<std::size_t>(p - piece.data()));
            }
        },
        [&](std::size_t offset) {
            if (stops.back() != offset) stops.push_back(offset);
            stops.push_back(offset + 1);
        });
    if (stops.back() != text.size()) stops.push_back(text.size());
    return stops;
}

// What one Backspace at the end of `text` deletes: the bytes from `start` on. `restsOnHead`
// when the answer rests on the start of `text`, so that text before it could change it: the
// character reaches back to it, or a run of flag letters does.
struct BackspaceRange {
    std::size_t start = 0;
    bool restsOnHead = false;
};

BackspaceRange backspaceRange(std::string_view text) {
    if (text.empty()) return {};
    // The last piece of valid text decides (a NUL or a stray byte before it ends a character).
    std::size_t from = 0;
    bool alone = false;  // the last byte is a character of its own
    pieces(
        text, [&](std::size_t offset, std::string_view) { from = offset, alone = false; },
        [&](std::size_t offset) { from = offset, alone = true; });
    if (alone) return BackspaceRange{text.size() - 1, false};
    const std::string_view piece = text.substr(from);
    const auto chars = static_cast<int>(g_utf8_strlen(piece.data(), static_cast<gssize>(piece.size())));
    const std::vector<PangoLogAttr> attrs = logAttrs(piece, chars);
    // The character's first code point: the last caret stop before the end.
    int first = chars - 1;
    while (first > 0 && !attrs[static_cast<std::size_t>(first)].is_cursor_position) --first;
    const char* start = g_utf8_offset_to_pointer(piece.data(), first);
    BackspaceRange out{from + static_cast<std::size_t>(start - piece.data()), false};
    // Pango pairs flag letters from the start of their run.
    const gunichar base = g_utf8_get_char(start);
    if (from == 0) {
        out.restsOnHead = first == 0;
        if (isRegional(base)) {
            bool runFromHead = true;
            for (const char* p = piece.data(); p < start && runFromHead; p = g_utf8_next_char(p))
                runFromHead = isRegional(g_utf8_get_char(p));
            out.restsOnHead = out.restsOnHead || runFromHead;
        }
    }
    // Pango tells where a Backspace deletes a code point rather than the whole character. It
    // tells so after any character that a joiner ends (a Latin letter with one) and after CR LF
    // too: a code point is deleted only where Pango would say so after the base letter alone,
    // and that letter is a script's own (not a symbol, a control or a mark).
    if (first + 1 < chars && attrs[static_cast<std::size_t>(chars)].backspace_deletes_character) {
        const GUnicodeScript script = g_unichar_get_script(base);
        const auto baseBytes = static_cast<std::size_t>(g_utf8_next_char(start) - start);
        if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
            script != G_UNICODE_SCRIPT_UNKNOWN && logAttrs(std::string_view(start, baseBytes), 1)[1].backspace_deletes_character)
            out.start = from + static_cast<std::size_t>(g_utf8_prev_char(piece.data() + piece.size()) - piece.data());
    }
    return out;
}

}  // namespace

std::size_t backspaceBytes(std::string_view text) {
    for (std::size_t tail = 256;; tail *= 2) {
        const std::size_t from = codePointStart(text, text.size() > tail ? text.size() - tail : 0);
        const BackspaceRange deleted = backspaceRange(text.substr(from));
        if (!deleted.restsOnHead || from == 0) return text.size() - from - deleted.start;
    }
}

std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t at) {
    constexpr std::size_t kBefore = 128, kAfter = 32;
    at = std::min(at, text.size());
    std::size_t from = codePointStart(text, at - std::min(at, kBefore));
    auto flagLetterAt = [&](std::size_t i) {
        return text.substr(i, 3) == "\xF0\x9F\x87" && static_cast<unsigned char>(text[i + 3]) >= 0xA6;
    };
    while (from >= 4 && flagLetterAt(from - 4)) from -= 4;
    const std::size_t end = codePointStart(text, std::min(text.size(), at + kAfter));
    const std::vector<std::size_t> stops = caretStops(text.substr(from, end - from));
    const std::size_t stop = *(std::upper_bound(stops.begin(), stops.end(), at - from) - 1);
    return stop > 0 ? from + stop : codePointStart(text, at);
}

}  // namespace gfx
