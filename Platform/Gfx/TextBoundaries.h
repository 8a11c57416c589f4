#pragma once
// Where the characters of a text begin and end as a person sees them (grapheme clusters: a letter
// with its marks, an emoji sequence, a flag, CR LF), and what one Backspace deletes, as Pango's
// text segmentation tells them. Editing asks only about the text near the caret: these look at
// as much of it as the answer needs, never the whole of a long text.
#include <cstddef>
#include <string_view>

namespace gfx {

// How many bytes at the end of `text` one Backspace deletes: its last character, or, in scripts
// whose characters are edited a code point at a time (Indic, Thai, Hangul jamo), the last code
// point of it; 0 for an empty text. A byte that is not UTF-8 is a character of its own. The end
// of the text is looked at as far back as the last character, or a run of flag letters (which
// pair from the run's start), reaches.
std::size_t backspaceBytes(std::string_view text);

// The last boundary between characters at or before byte `at` of `text`, told by the text about
// it: some 128 bytes before it (back to the start of a run of flag letters) and 32 after it.
// Where one character holds all of that before `at`, the start of the code point at `at`.
std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t at);

}  // namespace gfx
