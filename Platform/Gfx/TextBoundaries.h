#pragma once
// Where the characters of a text begin and end as a person sees them (grapheme clusters: a letter
// with its marks, an emoji sequence, a flag, CR LF), and what one Backspace deletes, as Pango's
// text segmentation tells them. Editing asks only about the text near the caret, so these look at
// the piece of text they are given, never more.
#include <cstddef>
#include <string_view>
#include <vector>

namespace gfx {

// The byte offsets in `text` where a caret may stand, ascending: 0 and text.size() among them.
// A byte that is not UTF-8 is a character of its own.
std::vector<std::size_t> caretStops(std::string_view text);

// What one Backspace at the end of `text` deletes: the bytes from `start` to the text's end. The
// last character, or, in scripts whose characters are edited a code point at a time (Indic, Thai,
// Hangul jamo), its last code point. `restsOnHead` when the answer rests on the start of `text`,
// so that text before it could change it: the character reaches back to it, or a run of flag
// letters (paired from the run's start) does. Empty text: {0, false}.
struct BackspaceRange {
    std::size_t start = 0;
    bool restsOnHead = false;
};
BackspaceRange backspaceRange(std::string_view text);

// The last caret stop of `text` at or before byte `at` (0 when none lies after its first byte):
// `text` should hold a character or two past `at`, which decide whether a character goes on
// across it.
std::size_t caretStopAtOrBefore(std::string_view text, std::size_t at);

}  // namespace gfx
