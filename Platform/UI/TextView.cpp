#include "Platform/UI/TextView.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Text.h"
#include "Platform/Gfx/TextBoundaries.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) { setMultipleTouchEnabled(true); }

TextView::~TextView() = default;

void TextView::describeState(std::map<std::string, std::string>& out) const {
    ScrollView::describeState(out);
    if (!editable_) out["editable"] = "NO";
    if (editing_) out["editing"] = "YES";
}

void TextView::setFont(const Font& f) { setProperty(font_, f); }

void TextView::setTextColor(const Color& c) { setProperty(textColor_, c); }

void TextView::setTextAlignment(TextAlignment a) { setProperty(alignment_, a); }

void TextView::setEditable(bool on) {
    editable_ = on;
    if (!on && isFirstResponder()) resignFirstResponder();
    touch();
}

double TextView::textWidth() const {
    const double width = bounds().width();
    return width > 16 ? width - 16 : width;
}

namespace {

std::atomic<std::size_t> gBlockBytes{TextView::kBlockBytes};

// Bytes of the paragraph end ("\r\n", "\n", "\r" or U+2029) at `at` of `text`; 0 for none.
std::size_t paragraphEndAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (text[at] == '\n') return 1;
    return text.substr(at, 3) == "\u2029" ? 3 : 0;
}

bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether `text` ends with a paragraph end.
bool endsParagraph(std::string_view text) {
    return text.ends_with('\n') || text.ends_with('\r') || text.ends_with("\u2029");
}

}  // namespace

std::size_t TextView::blockBytes() { return gBlockBytes.load(std::memory_order_relaxed); }

void TextView::setBlockBytes(std::size_t bytes) { gBlockBytes.store(std::max<std::size_t>(bytes, 16)); }

// ---- blocks ----

std::size_t TextView::blockEnd(std::size_t start, std::size_t to) const {
    const std::size_t limit = blockBytes();
    if (to - start <= limit) return to;
    const std::string_view head(text_.data() + start, limit);
    // Whole paragraphs, as many as fit ("\r\n" kept together).
    if (const std::size_t end = head.find_last_of("\r\n"); end != std::string_view::npos)
        return start + end + paragraphEndAt(text_, start + end);
    // A paragraph of a block, with its end.
    if (const std::size_t ends = paragraphEndAt(text_, start + limit)) return start + limit + ends;
    // A piece of a longer paragraph (a piece ends a line): a block's worth, or half of what is
    // left of the paragraph where less than half a block would be left after a block, so that
    // no piece is one of a few characters; after a blank in its last quarter when there is one
    // (the piece keeping half a block), so that a word stays whole, else at a character.
    std::size_t cut = start + limit;
    const std::string_view next(text_.data() + cut, std::min(to - cut, limit / 2));
    if (const std::size_t left = std::min(next.find_first_of("\r\n"), next.size()); left < limit / 2)
        cut = start + (limit + left) / 2;
    const std::string_view piece(text_.data() + start, cut - start);
    if (const std::size_t blank = piece.find_last_of(" \t");
        blank != std::string_view::npos && blank >= std::max(piece.size() * 3 / 4, limit / 2))
        cut = start + blank + 1;
    return characterEnd(start, cut, to);
}

std::size_t TextView::characterEnd(std::size_t start, std::size_t at, std::size_t to) const {
    std::size_t cut = start + gfx::characterBoundaryAtOrBefore(std::string_view(text_).substr(start, to - start), at - start);
    if (cut == start)
        for (cut = start + 1; cut < to && continues(text_[cut]);) ++cut;
    return cut;
}

bool TextView::mayEndBlock(std::size_t from, std::size_t at, std::size_t to) const {
    if (at == 0 || at >= text_.size()) return true;
    if (text_[at - 1] == '\n') return true;
    if (text_[at - 1] == '\r') return text_[at] != '\n';
    // Inside a paragraph: the piece before `at` and the one after it are each a quarter of a
    // block at least, and too long to be one block.
    const std::string_view before(text_.data() + from, at - from), after(text_.data() + at, to - at);
    const std::size_t pieceBefore = before.size() - (before.find_last_of("\r\n") + 1);  // (npos + 1 is 0)
    const std::size_t pieceAfter = std::min(after.find_first_of("\r\n"), after.size());
    const std::size_t limit = blockBytes();
    return pieceBefore >= limit / 4 && pieceAfter >= limit / 4 && pieceBefore + pieceAfter > limit &&
           characterEnd(from, at, to) == at;
}

std::vector<TextView::Block> TextView::blocksOf(std::size_t from, std::size_t to) const {
    std::vector<Block> out;
    for (std::size_t start = from; start < to;) {
        const std::size_t end = blockEnd(start, to);
        const std::string_view text(text_.data() + start, end - start);
        Block b;
        b.bytes = text.size();
        b.units = utf16Length(text);
        b.endsWithBreak = text.back() == '\n' || text.back() == '\r';
        b.estimatedLines = estimatedLines(text);
        out.push_back(std::move(b));
        start = end;
    }
    return out;
}

void TextView::checkLayout() const {
    const gfx::FontSpec font = font_.spec();
    const double width = textWidth();
    if (font == laidOutFont_ && width == laidOutWidth_) return;
    if (!(font == laidOutFont_)) {
        for (char c = ' '; c < 0x7F; ++c)
            asciiWidths_[static_cast<std::size_t>(c)] = gfx::TextMetrics::advanceWidth(std::string_view(&c, 1), font).width;
        asciiWidths_['\t'] = 4 * asciiWidths_[' '];  // half of the eight blanks to a tab stop
    }
    laidOutFont_ = font;
    laidOutWidth_ = width;
    lineHeight_ = gfx::TextMetrics::lineHeight(font);
    std::size_t start = 0;
    for (const Block& b : blocks_) {
        b.laidOut = false;
        b.lines.clear();
        b.lines.shrink_to_fit();
        b.laidTo = 0;
        b.restHeight = 0;
        b.estimatedLines = estimatedLines(std::string_view(text_).substr(start, b.bytes));
        start += b.bytes;
    }
}

double TextView::heightOf(std::size_t index) const {
    const Block& b = blocks_[index];
    if (b.laidOut) return lineHeight_ * static_cast<double>(b.lines.size());
    if (!b.lines.empty()) return lineHeight_ * static_cast<double>(b.lines.size()) + b.restHeight;
    if (b.bytes == 0) return 0;
    // The last block's final paragraph end is followed by an empty line.
    const bool last = index + 1 == blocks_.size();
    return lineHeight_ * (b.estimatedLines + (last && b.endsWithBreak ? 1 : 0));
}

double TextView::estimatedLines(std::string_view text) const {
    // Each paragraph is as wide as its characters, about: ASCII as the font measures it, CJK,
    // kana and Hangul an em, an emoji a little more, other letters 0.6 of an em, marks and
    // joiners nothing. It takes as many lines as it fills, a line at least; where it wraps
    // between words, a line holds a letter or so less (a word that does not fit goes on the
    // next line, the blank before it is not drawn).
    if (!(laidOutWidth_ > 0)) {
        std::size_t paragraphs = 0;
        for (std::size_t i = 0; i < text.size(); ++i) paragraphs += paragraphEndAt(text, i) > 0 && text.substr(i, 2) != "\r\n";
        return static_cast<double>(paragraphs + (endsParagraph(text) ? 0 : 1));
    }
    const double em = laidOutFont_.size, wordRoom = asciiWidths_['e'];
    double lines = 0, width = 0;
    bool blanks = false, open = false;
    auto endParagraph = [&] {
        const double room = std::max(em, laidOutWidth_ - (blanks && width > laidOutWidth_ ? wordRoom : 0));
        lines += std::max(1.0, std::ceil(width / room));
        width = 0;
        blanks = open = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
                endParagraph();
            } else {
                width += asciiWidths_[c];
                blanks = blanks || c == ' ' || c == '\t';
                open = true;
            }
            ++i;
            continue;
        }
        open = true;
        if (c < 0xE0) {
            // Two bytes: letters of Latin, Greek, Cyrillic, Arabic, Hebrew; combining marks.
            const bool mark = c == 0xCC || (c == 0xCD && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xB0);
            width += mark ? 0 : 0.6 * em;
            i += 2;
        } else if (c < 0xF0) {
            const auto c1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            if (c == 0xE2 && c1 == 0x80 && i + 2 < text.size()) {
                // General punctuation: joiners and marks of direction take nothing; U+2029 ends
                // a paragraph.
                const auto c2 = static_cast<unsigned char>(text[i + 2]);
                if (c2 == 0xA9) {
                    endParagraph();
                } else if (!(c2 >= 0x8B && c2 <= 0x8F)) {
                    width += 0.6 * em;
                }
            } else if (c == 0xEF && c1 == 0xB8) {
                // Variation selectors take nothing.
            } else {
                // U+3000 on (CJK, kana, Hangul syllables, full-width forms) an em; the scripts of
                // South and South-East Asia below it less.
                width += c >= 0xE3 ? em : 0.6 * em;
            }
            i += 3;
        } else {
            // Emoji, and CJK beyond the first plane; skin tones and tag letters take nothing.
            const auto c1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            const auto c2 = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
            const auto c3 = i + 3 < text.size() ? static_cast<unsigned char>(text[i + 3]) : 0;
            const bool modifier = c1 == 0x9F && c2 == 0x8F && c3 >= 0xBB;
            const bool tag = c == 0xF3 && c1 == 0xA0;
            width += modifier || tag ? 0 : 1.2 * em;
            i += 4;
        }
    }
    if (open || text.empty()) endParagraph();
    return lines;
}

std::string_view TextView::shownText(std::size_t index, std::size_t start) const {
    const Block& b = blocks_[index];
    std::string_view text(text_.data() + start, b.bytes);
    // The paragraph end that closes a block begins the next one's text: it adds no line here.
    if (index + 1 < blocks_.size() && b.endsWithBreak) {
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r' && text_[start + b.bytes - 1] == '\n') text.remove_suffix(1);
    }
    return text;
}

bool TextView::linesOf(std::string_view text, std::size_t from, int maxLines, std::vector<Line>& lines) const {
    const gfx::TextLayout layout =
        gfx::TextMetrics::layout(text.substr(from), laidOutFont_, laidOutWidth_, maxLines, gfx::Wrap::Word);
    // A paragraph's lines follow each other; between paragraphs lies the end of one.
    std::size_t at = from;
    for (const gfx::TextLine& line : layout.lines) {
        at = std::min(at, text.size());
        lines.push_back(Line{at, std::min(line.text.size(), text.size() - at), line.width});
        at += line.text.size();
        at += paragraphEndAt(text, at);
    }
    return !layout.truncated;
}

void TextView::layOut(std::size_t index, std::size_t start) const {
    const Block& b = blocks_[index];
    if (b.laidOut) return;
    layOutPart(index, start, 0);
}

void TextView::layOutPart(std::size_t index, std::size_t start, std::size_t lineCount) const {
    const Block& b = blocks_[index];
    if (b.laidOut || (lineCount > 0 && b.lines.size() >= lineCount)) return;
    const std::string_view text = shownText(index, start);
    // On from the line after those known (a line starts there, so its lines are the same).
    const std::size_t from = b.lines.empty() ? 0 : b.laidTo;
    const std::size_t more = lineCount > 0 ? lineCount - b.lines.size() : 0;
    bool all = true;
    if (from < text.size() || b.lines.empty())
        all = linesOf(text, from, static_cast<int>(std::min<std::size_t>(more, INT_MAX)), b.lines);
    else
        b.lines.push_back(Line{from, 0, 0});  // the empty line after a final paragraph end
    // A block of a paragraph's end alone is an empty paragraph: an empty line.
    if (b.lines.empty() && b.bytes > 0) b.lines.emplace_back();
    if (all) {
        b.laidOut = true;
        b.restHeight = 0;
        return;
    }
    const Line& last = b.lines.back();
    b.laidTo = last.start + last.length;
    b.laidTo += paragraphEndAt(text, b.laidTo);
    const std::string_view rest = text.substr(std::min(b.laidTo, text.size()));
    // (A paragraph end that the rest ends with, the last block's, has an empty line after it.)
    b.restHeight = lineHeight_ * (estimatedLines(rest) + (endsParagraph(rest) ? 1 : 0));
}

void TextView::layOutChanged(std::size_t index, std::size_t start, const std::vector<Line>& before, std::size_t at,
                             std::size_t removed, std::size_t inserted) const {
    const Block& b = blocks_[index];
    const std::string_view text = shownText(index, start);
    // A line is made by the text from its start to a little past its end: the lines up to two
    // before the line changed stay. From there a few lines are laid out, and more until one
    // starts where one started before (the rest is as it was, moved by what the change added).
    const std::size_t changed = lineAt(before, at);
    const std::size_t kept = changed >= 2 ? changed - 2 : 0;
    const std::size_t from = before[kept].start;
    for (int count = 8;; count *= 2) {
        b.lines.assign(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept));
        const bool whole = linesOf(text, from, count, b.lines);
        for (std::size_t i = kept + 1; i < b.lines.size(); ++i) {
            const std::size_t lineStart = b.lines[i].start;
            if (lineStart < at + inserted) continue;
            const std::size_t was = lineStart - inserted + removed;
            const auto same = std::lower_bound(before.begin(), before.end(), was,
                                               [](const Line& l, std::size_t o) { return l.start < o; });
            if (same == before.end() || same->start != was) continue;
            b.lines.resize(i);
            for (auto it = same; it != before.end(); ++it)
                b.lines.push_back(Line{it->start - removed + inserted, it->length, it->width});
            b.laidOut = true;
            return;
        }
        if (whole) break;
    }
    if (b.lines.empty() && b.bytes > 0) b.lines.emplace_back();
    b.laidOut = true;
}

std::size_t TextView::lineAt(const std::vector<Line>& lines, std::size_t offset) {
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), offset, [](std::size_t o, const Line& l) { return o < l.start; });
    return after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;
}

TextView::Place TextView::placeOf(std::size_t Place::*at, std::size_t Block::*size, std::size_t value) const {
    checkLayout();
    Place p;
    for (; p.block + 1 < blocks_.size() && value >= p.*at + blocks_[p.block].*size; ++p.block) {
        p.byte += blocks_[p.block].bytes;
        p.unit += blocks_[p.block].units;
        p.top += heightOf(p.block);
    }
    return p;
}

TextView::Place TextView::placeOfByte(std::size_t byte) const { return placeOf(&Place::byte, &Block::bytes, byte); }

TextView::Place TextView::placeOfUnit(std::size_t unit) const { return placeOf(&Place::unit, &Block::units, unit); }

void TextView::replaceBytes(std::size_t from, std::size_t to, const std::string& replacement) {
    // The blocks the change touches.
    Place first = placeOfByte(from);
    const Place touched = first;
    std::size_t next = first.block, end = first.byte;
    bool wasLaidOut = false;
    std::size_t unitsBefore = 0;
    auto take = [&](std::size_t block) {
        wasLaidOut = wasLaidOut || !blocks_[block].lines.empty();
        unitsBefore += blocks_[block].units;
    };
    do {
        take(next);
        end += blocks_[next].bytes;
        ++next;
    } while (next < blocks_.size() && end < to);
    const std::size_t touchedEnd = next;
    text_.replace(from, to - from, replacement);
    end = end - (to - from) + replacement.size();
    // They are cut anew, with the blocks beside them while a block would end where it may not:
    // inside a paragraph the change left a block or shorter, or beside a short piece of a longer
    // one. The block before is cut anew too when they are gone (it may become the last, whose
    // paragraph end adds a line).
    std::vector<Block> made;
    for (;;) {
        made = blocksOf(first.byte, end);
        if (first.block > 0) {
            const std::size_t before = blocks_[first.block - 1].bytes;
            if (made.empty() || !mayEndBlock(first.byte - before, first.byte, first.byte + made.front().bytes)) {
                take(--first.block);
                first.byte -= before;
                continue;
            }
        }
        if (next < blocks_.size() && !made.empty() &&
            !mayEndBlock(end - made.back().bytes, end, end + blocks_[next].bytes)) {
            take(next);
            end += blocks_[next++].bytes;
            continue;
        }
        break;
    }
    std::size_t unitsAfter = 0;
    for (const Block& b : made) unitsAfter += b.units;
    units_ = units_ - unitsBefore + unitsAfter;
    // A change inside one laid-out block that stays one block (a key, mostly) is laid out again
    // about the change.
    std::vector<Line> before;
    const bool inside = first.block == touched.block && next == touchedEnd && next == first.block + 1 &&
                        made.size() == 1 && blocks_[first.block].laidOut && !blocks_[first.block].lines.empty() &&
                        blocks_[first.block].endsWithBreak == made.front().endsWithBreak;
    if (inside) before = std::move(blocks_[first.block].lines);
    const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(first.block);
    blocks_.erase(at, blocks_.begin() + static_cast<std::ptrdiff_t>(next));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first.block), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    if (blocks_.empty()) blocks_.emplace_back();
    if (inside) {
        layOutChanged(first.block, first.byte, before, from - first.byte, to - from, replacement.size());
        return;
    }
    // What was shown is shown again at once, so that its height stays exact (a long text put
    // in is laid out as it comes in sight).
    if (wasLaidOut && end - first.byte <= 4 * blockBytes()) {
        std::size_t start = first.byte;
        for (std::size_t i = first.block; i < first.block + made.size(); start += blocks_[i++].bytes) layOut(i, start);
    }
}

void TextView::setText(const std::string& text) {
    if (text == text_) return;
    const bool isValid = base::isValidUtf8(text);
    const std::string repaired = isValid ? std::string() : base::repairUtf8(text);
    const std::string& valid = isValid ? text : repaired;
    // With room to type into: a key must not copy a long text into new memory.
    text_.clear();
    text_.reserve(valid.size() + valid.size() / 16 + 4096);
    text_.assign(valid);
    blocks_ = blocksOf(0, text_.size());
    if (blocks_.empty()) blocks_.emplace_back();
    units_ = 0;
    for (const Block& b : blocks_) units_ += b.units;
    selection_ = TextRange{units_, 0};
    selectionStart_ = selectionEnd_ = text_.size();
    touch();
    layOutInSight();
}

// ---- what is shown ----

Size TextView::contentSize() const {
    checkLayout();
    double height = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) height += heightOf(i);
    return Size{bounds().width(), height + 16};
}

TextView::ShownLines TextView::linesBetween(double from, double to) const {
    checkLayout();
    ShownLines out;
    out.layout.lineHeight = lineHeight_;
    double y = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < blocks_.size() && y < to; start += blocks_[i++].bytes) {
        if (const double height = heightOf(i); y + height <= from) {
            y += height;
            continue;
        }
        // Its lines as far as `to`.
        layOutPart(i, start, linesTo(to - y));
        double top = y;
        for (const Line& line : blocks_[i].lines) {
            const double lineTop = top;
            top += lineHeight_;
            if (top <= from) continue;
            if (lineTop >= to) break;
            if (out.layout.lines.empty()) out.top = lineTop;
            out.layout.lines.push_back(gfx::TextLine{text_.substr(start + line.start, line.length), line.width});
            out.layout.width = std::max(out.layout.width, line.width);
        }
        y += heightOf(i);
    }
    out.layout.height = lineHeight_ * static_cast<double>(out.layout.lines.size());
    return out;
}

std::size_t TextView::linesTo(double height) const {
    if (!(lineHeight_ > 0) || !(height > 0)) return 1;
    return static_cast<std::size_t>(std::min(std::ceil(height / lineHeight_), 1e9));
}

TextView::CaretPlace TextView::caretPlace() const {
    const Place p = placeOfByte(selectionEnd_);
    layOut(p.block, p.byte);
    const Block& b = blocks_[p.block];
    CaretPlace caret;
    caret.lineTop = p.top;
    if (b.lines.empty()) return caret;
    const std::size_t offset = selectionEnd_ - p.byte, index = lineAt(b.lines, offset);
    const Line& line = b.lines[index];
    caret.lineTop += lineHeight_ * static_cast<double>(index);
    caret.lineWidth = line.width;
    const std::size_t before = std::min(offset - std::min(offset, line.start), line.length);
    if (before > 0)
        caret.before = gfx::TextMetrics::measure(std::string_view(text_).substr(p.byte + line.start, before), laidOutFont_).width;
    return caret;
}

void TextView::scrollRangeToVisible(TextRange range) {
    if (!isScrollEnabled()) return;
    scrollToByte(positionOfUnit(std::min(range.location, units_)).byte);
}

void TextView::scrollToByte(std::size_t byte) {
    const Place p = placeOfByte(byte);
    layOut(p.block, p.byte);
    const double lineTop = 8 + p.top + lineHeight_ * static_cast<double>(lineAt(blocks_[p.block].lines, byte - p.byte));
    const double lineBottom = lineTop + lineHeight_;
    const EdgeInsets inset = contentInset();
    const double visibleH = bounds().height() - inset.top - inset.bottom;
    Point o = contentOffset();
    if (lineTop < o.y + inset.top)
        o.y = lineTop - inset.top;
    else if (lineBottom > o.y + inset.top + visibleH)
        o.y = lineBottom - inset.top - visibleH;
    o.y = std::max(o.y, -inset.top);
    // The blocks that come in sight above the caret's (and a line more, which is drawn for the
    // ink that reaches past its line) are laid out keeping it where it is: the text above moves
    // by what their estimates were off.
    double anchorTop = p.top;  // the caret's block's
    auto layOutAbove = [&] {
        double top = anchorTop;  // that of the block below the one laid out
        std::size_t start = p.byte;
        for (std::size_t i = p.block; i-- > 0 && 8 + top > o.y - lineHeight_;) {
            start -= blocks_[i].bytes;
            const double before = heightOf(i);
            layOut(i, start);
            const double moved = heightOf(i) - before;
            o.y += moved;
            anchorTop += moved;
            top += moved - heightOf(i);
        }
        o.y = std::max(o.y, -inset.top);
    };
    layOutAbove();
    // And those below it. Where the text ends in sight, it ends at the foot of what is shown (a
    // text made shorter does not leave the view empty below it).
    double y = 8 + anchorTop;
    std::size_t i = p.block;
    for (std::size_t start = p.byte; i < blocks_.size() && y < o.y + bounds().height(); start += blocks_[i++].bytes) {
        layOut(i, start);
        y += heightOf(i);
    }
    if (const double lowest = y + 8 - bounds().height() + inset.bottom; i == blocks_.size() && o.y > lowest) {
        o.y = lowest;
        layOutAbove();
    }
    setContentOffset(o);
}

void TextView::sizeDidChange(Size formerSize) {
    if (bounds().size == formerSize) return;
    if (editing_ && isScrollEnabled()) {
        scrollToByte(selectionEnd_);
        return;
    }
    layOutInSight();
    if (const Point most = maximumContentOffset(); !isDragging() && !isDecelerating() && contentOffset().y > most.y)
        setContentOffset(Point{contentOffset().x, most.y});
}

void TextView::setFrame(const Rect& frame) {
    const Size size = bounds().size;
    ScrollView::setFrame(frame);
    sizeDidChange(size);
}

void TextView::setBounds(const Rect& bounds) {
    const Size size = this->bounds().size;
    ScrollView::setBounds(bounds);
    sizeDidChange(size);
}

void TextView::contentOffsetDidChange() { layOutInSight(); }

void TextView::layOutInSight() {
    if (layingOut_) return;
    layingOut_ = true;
    checkLayout();
    // Rounds until nothing more comes in sight: what is laid out above a line already shown
    // moves the offset with it.
    for (int round = 0; round < 4; ++round) {
        // In points down from the text's first line: the top of what is shown, and what is laid
        // out (a line more at either edge).
        const double shownTop = contentOffset().y - 8, shownBottom = shownTop + bounds().height();
        const double from = shownTop - lineHeight_, to = shownBottom + lineHeight_;
        // The first line in sight laid out already (found before anything is laid out): it
        // stays where it is shown.
        std::optional<std::pair<std::size_t, double>> anchor;  // its block, and its top
        std::size_t anchorLine = 0;
        double y = 0;
        for (std::size_t i = 0; i < blocks_.size() && y < shownBottom && !anchor; ++i) {
            const double height = heightOf(i);
            const Block& b = blocks_[i];
            if (y + height > shownTop && !b.lines.empty()) {
                const double first = std::max(0.0, std::ceil((shownTop - y) / lineHeight_));
                if (first < static_cast<double>(b.lines.size()) && y + first * lineHeight_ < shownBottom) {
                    anchorLine = static_cast<std::size_t>(first);
                    anchor = std::make_pair(i, y + first * lineHeight_);
                }
            }
            y += height;
        }
        bool laid = false;
        y = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < blocks_.size() && y < to; start += blocks_[i++].bytes) {
            const double height = heightOf(i);
            if (y + height <= from) {
                y += height;
                continue;
            }
            const Block& b = blocks_[i];
            if (!b.laidOut && b.lines.size() < linesTo(to - y)) {
                layOutPart(i, start, linesTo(to - y));
                laid = true;
            }
            y += heightOf(i);
        }
        keepGlideWithinContent();
        if (!laid || !anchor) break;
        double top = 0;
        for (std::size_t i = 0; i < anchor->first; ++i) top += heightOf(i);
        const double moved = top + static_cast<double>(anchorLine) * lineHeight_ - anchor->second;
        if (moved == 0) break;
        moveWithContent(Point{0, moved});
    }
    layingOut_ = false;
}

std::size_t TextView::byteAt(Point point) const {
    checkLayout();
    const double y = point.y - 8;  // from the text's first line
    double top = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < blocks_.size(); start += blocks_[i++].bytes) {
        const bool last = i + 1 == blocks_.size();
        if (!last && y >= top + heightOf(i)) {
            top += heightOf(i);
            continue;
        }
        layOut(i, start);
        if (y >= top + heightOf(i)) {
            if (last) break;
            top += heightOf(i);
            continue;
        }
        const std::vector<Line>& lines = blocks_[i].lines;
        if (lines.empty()) return start;
        const double row = y <= top ? 0 : std::floor((y - top) / lineHeight_);
        const Line& line = lines[std::min(lines.size() - 1, static_cast<std::size_t>(row))];
        // Where the line is drawn: 8 points in, aligned in the text's width.
        const double width = textWidth(), shown = std::min(line.width, width);
        double x = point.x - bounds().x() - (bounds().width() > 16 ? 8 : 0);
        if (alignment_ == TextAlignment::Center) x -= (width - shown) / 2;
        if (alignment_ == TextAlignment::Right) x -= width - shown;
        const std::string_view text = std::string_view(text_).substr(start + line.start, line.length);
        return start + line.start + gfx::TextMetrics::offsetAtX(text, laidOutFont_, x);
    }
    return text_.size();
}

std::size_t TextView::unitOfByte(std::size_t byte) const {
    const Place p = placeOfByte(byte);
    return p.unit + utf16Length(std::string_view(text_).substr(p.byte, byte - p.byte));
}

std::size_t TextView::offsetAt(Point point) const { return unitOfByte(byteAt(point)); }

void TextView::placeCaret(std::size_t byte) {
    selection_ = TextRange{unitOfByte(byte), 0};
    selectionStart_ = selectionEnd_ = byte;
    touch();
}

TextView::Position TextView::positionOfUnit(std::size_t unit) const {
    const Place p = placeOfUnit(unit);
    const std::string_view block(text_.data() + p.byte, blocks_[p.block].bytes);
    const std::size_t offset = utf16ByteOffset(block, unit - p.unit);
    // (inside a surrogate pair: at its start)
    return Position{p.byte + offset, p.unit + utf16Length(block.substr(0, offset))};
}

void TextView::setSelectedRange(TextRange r) {
    r.location = std::min(r.location, units_);
    r.length = std::min(r.length, units_ - r.location);
    const Position start = positionOfUnit(r.location);
    const Position end = r.length == 0 ? start : positionOfUnit(r.location + r.length);
    selection_ = TextRange{start.unit, end.unit - start.unit};
    selectionStart_ = start.byte;
    selectionEnd_ = end.byte;
    if (auto d = delegate()) d->didChangeSelection(*this);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
    Keyboard::Handover handover;
    if (!View::becomeFirstResponder()) return false;
    editing_ = editable_;
    if (tappedByte_)
        placeCaret(*tappedByte_);
    else
        placeCaret(text_.size());
    // Typing goes where the caret shows.
    if (editing_ && isScrollEnabled()) scrollToByte(selectionEnd_);
    if (editable_) {
        if (auto d = delegate()) d->didBeginEditing(*this);
        base::NotificationCenter::defaultCenter().post("UITextViewTextDidBeginEditingNotification", this);
        if (isFirstResponder()) Keyboard::shared().inputDidBecomeFirstResponder(*this);
    }
    return isFirstResponder();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && editing_ && !d->shouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    bool wasEditing = editing_;
    editing_ = false;
    touch();
    if (wasEditing) {
        if (auto d = delegate()) d->didEndEditing(*this);
        base::NotificationCenter::defaultCenter().post("UITextViewTextDidEndEditingNotification", this);
    }
    Keyboard::shared().inputDidResignFirstResponder(*this);
    return true;
}

bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    const std::size_t start = std::min(range.location, units_);
    const std::size_t end = start + std::min(range.length, units_ - start);
    // Where the selection's ends are known already; elsewhere found in the block that holds it.
    auto positionOf = [&](std::size_t unit) {
        if (unit == selection_.location) return Position{selectionStart_, unit};
        if (unit == selection_.location + selection_.length) return Position{selectionEnd_, unit};
        return positionOfUnit(unit);
    };
    const Position from = positionOf(start), to = end == start ? from : positionOf(end);
    const bool valid = base::isValidUtf8(replacement);
    const std::string repaired = valid ? std::string() : base::repairUtf8(replacement);
    const std::string& typed = valid ? replacement : repaired;
    // In place: a long text is not copied for a character typed.
    replaceBytes(from.byte, to.byte, typed);
    selection_ = TextRange{from.unit + utf16Length(typed), 0};
    selectionStart_ = selectionEnd_ = from.byte + typed.size();
    touch();
    if (auto d = delegate()) d->didChange(*this);
    base::NotificationCenter::defaultCenter().post("UITextViewTextDidChangeNotification", this);
    if (isScrollEnabled()) scrollToByte(selectionEnd_);
    return true;
}

void TextView::insertText(const std::string& text) { replaceRange(selection_, text); }

void TextView::deleteBackward() {
    if (!editing_) return;
    TextRange r = selection_;
    if (r.length == 0) {
        if (r.location == 0) return;
        // Told by the text just before the caret.
        const std::string_view before(text_.data(), selectionEnd_);
        const std::size_t units = utf16Length(before.substr(before.size() - gfx::backspaceBytes(before)));
        r = TextRange{r.location - std::min(r.location, units), units};
    }
    replaceRange(r, "");
}

void TextView::touchesEnded(const std::vector<Touch>& touches) {
    if (!(editable_ || selectable_) || touches.empty()) {
        ScrollView::touchesEnded(touches);
        return;
    }
    const std::size_t byte = byteAt(touches.front().location);
    if (!isFirstResponder()) {
        tappedByte_ = byte;
        becomeFirstResponder();
        tappedByte_.reset();
        return;
    }
    if (!editing_) return;
    placeCaret(byte);
    if (auto d = delegate()) d->didChangeSelection(*this);
    if (isScrollEnabled()) scrollToByte(selectionEnd_);
}

}  // namespace ui
