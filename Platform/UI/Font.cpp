/*
 * Builds fonts and measures text through gfx::TextMetrics. Measuring uses only spec(), which holds
 * the size and the bold and italic flags. The name therefore matters only for the style named
 * guesses from it and for description. Each line-break mode is split into a wrap rule and a
 * truncation rule for the layout.
 */
#include "Platform/UI/Font.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace ui {

namespace {
// A case-insensitive substring test, so "Helvetica-BoldOblique" is both bold and italic; the words
// passed in must already be lowercase.
bool containsWord(std::string_view name, std::string_view word) {
    std::string lower(name);
    // The unsigned char parameter keeps std::tolower from receiving a negative char value.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}
}  // namespace

Font Font::system(double size) {
    Font f;
    f.size_ = size;
    return f;
}

Font Font::boldSystem(double size) {
    Font f = system(size);
    // Starts from system() for the size, then replaces the name and style.
    f.name_ = "System Bold";
    f.bold_ = true;
    return f;
}

Font Font::italicSystem(double size) {
    Font f = system(size);
    f.name_ = "System Italic";
    f.italic_ = true;
    return f;
}

Font Font::named(std::string_view name, double size) {
    Font f;
    f.name_ = std::string(name);
    f.size_ = size;
    f.bold_ = containsWord(name, "bold") || containsWord(name, "heavy") || containsWord(name, "black");
    f.italic_ = containsWord(name, "italic") || containsWord(name, "oblique");
    return f;
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size;
    return f;
}

double Font::lineHeight() const { return gfx::TextMetrics::lineHeight(spec()); }
double Font::ascender() const { return gfx::TextMetrics::ascent(spec()); }

Size Font::sizeOfText(std::string_view text) const {
    gfx::TextSize s = gfx::TextMetrics::measure(text, spec());
    return Size{s.width, s.height};
}

Size Font::sizeOfText(std::string_view text, Size constrained, LineBreakMode mode) const {
    int maxLines = 0;
    if (constrained.height > 0) {
        // Saturated: a height beyond any count of lines means all of them.
        const double lines = constrained.height / lineHeight() + 1e-9;
        // Height 50 with line height 20 gives 2.5, so 2 lines; height 10 gives 0.5, raised to 1.
        // The 1e-9 lets 60 / 20 count as 3 even if it computes a hair under. maxLines 0 means no
        // limit, as when the height is 0 or less.
        maxLines = lines < static_cast<double>(std::numeric_limits<int>::max()) ? std::max(1, static_cast<int>(lines)) : 0;
    }
    gfx::TextLayout l = gfx::TextMetrics::layout(text, spec(), constrained.width, maxLines, wrapFor(mode), truncationFor(mode));
    return Size{l.width, l.height};
}

Size Font::sizeOfText(std::string_view text, double width, LineBreakMode mode) const {
    // Always limited to one line.
    gfx::TextLayout l = gfx::TextMetrics::layout(text, spec(), width, 1, wrapFor(mode), truncationFor(mode));
    return Size{l.width, l.height};
}

std::string Font::description() const {
    char buf[32];
    // %g drops trailing zeros: 13.0 prints "13" and 13.5 prints "13.5".
    std::snprintf(buf, sizeof buf, "%g", size_);
    return name_ + " " + buf;
}

gfx::Wrap wrapFor(LineBreakMode mode) {
    // Only CharacterWrap breaks by character; every other mode, Clip and the truncating ones
    // included, wraps by word.
    return mode == LineBreakMode::CharacterWrap ? gfx::Wrap::Char : gfx::Wrap::Word;
}

gfx::Truncation truncationFor(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::TruncatingHead: return gfx::Truncation::Head;
        case LineBreakMode::TruncatingMiddle: return gfx::Truncation::Middle;
        case LineBreakMode::TruncatingTail: return gfx::Truncation::Tail;
        // WordWrap, CharacterWrap and Clip truncate nothing.
        default: return gfx::Truncation::None;
    }
}

}  // namespace ui
