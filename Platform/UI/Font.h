#pragma once
// Fonts: a family name, a size in points and a bold/italic style. Every name the client asks for
// ("Heiti SC", "Helvetica", the system font) draws with the one pinned family, so measured sizes
// are the same everywhere; the requested name is kept for display and dumps.
#include <string>
#include <string_view>

#include "Platform/Geometry/Geometry.h"
#include "Platform/Gfx/TextMetrics.h"

namespace ui {

enum class LineBreakMode {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

class Font {
public:
    Font() = default;  // the system font at 17 points

    static Font system(double size);
    static Font boldSystem(double size);
    static Font italicSystem(double size);
    // A named font; the style is taken from the name ("Helvetica-Bold", "Georgia-Italic").
    static Font named(std::string_view name, double size);

    const std::string& fontName() const { return name_; }  // as requested, e.g. "Heiti SC"
    std::string familyName() const { return gfx::kPinnedFamily; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    Font withSize(double size) const;

    double lineHeight() const;
    double ascender() const;

    // One line (explicit newlines still break).
    Size sizeOfText(std::string_view text) const;
    // Within `constrained` (width <= 0 or height <= 0: unlimited in that direction).
    Size sizeOfText(std::string_view text, Size constrained, LineBreakMode mode = LineBreakMode::WordWrap) const;
    // Single-line size with the text truncated (tail) to `width`.
    Size sizeOfText(std::string_view text, double width, LineBreakMode mode) const;

    gfx::FontSpec spec() const { return gfx::FontSpec{size_, bold_, italic_}; }
    // "Heiti SC 13", "System Bold 18" — for dumps.
    std::string description() const;

    bool operator==(const Font&) const = default;

private:
    std::string name_ = "System";
    double size_ = 17;
    bool bold_ = false;
    bool italic_ = false;
};

// Wrapping and truncation of a line-break mode, for the text layout.
gfx::Wrap wrapFor(LineBreakMode mode);
gfx::Truncation truncationFor(LineBreakMode mode);

}  // namespace ui
