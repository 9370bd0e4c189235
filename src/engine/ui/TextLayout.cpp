/*
 * Carries link positions from the tagged source down to a point on screen. ParseLinks strips the
 * tags and records byte ranges in the visible text, LayoutText cuts that text into lines and
 * rebases the ranges on each line, and LinkAt goes back from a point to a character, a byte and a
 * link. Offsets are bytes while widths count code points, so the helpers at the top convert
 * between the two. Nothing is kept between calls.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while 'a'
// (0x61) gives 0x40.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset reached after `n` characters from `from`, stopping at `end`.
size_t AdvanceCodePoints(const std::string& s, size_t from, size_t end, size_t n) {
    // With `from` on a character boundary the result is one too: in "aéb" (bytes 61 C3 A9 62), two
    // characters from 0 end at byte 3.
    size_t i = from;
    while (i < end && n > 0) {
        ++i;
        while (i < end && IsContinuation(s[i])) ++i;
        --n;
    }
    return i;
}

} // namespace

size_t CountCodePoints(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += !IsContinuation(c);
    return n;
}

ParsedText ParseLinks(const std::string& src) {
    ParsedText out;
    int open = -1;     // index of the link being read
    size_t openAt = 0; // where its visible text began
    auto close = [&] {
        if (open < 0) return;
        // A link without visible text keeps its entry, so indices stay in step, but gets no span
        // and cannot be hit.
        out.links[static_cast<size_t>(open)].text = out.visible.substr(openAt);
        if (out.visible.size() > openAt) out.spans.push_back({open, openAt, out.visible.size()});
        open = -1;
    };
    static constexpr std::string_view kOpen = "<link=";
    static constexpr std::string_view kClose = "</link>";
    size_t i = 0;
    while (i < src.size()) {
        if (src[i] == '<') {
            const std::string_view rest = std::string_view(src).substr(i);
            if (rest.starts_with(kClose)) {
                close();
                i += kClose.size();
                continue;
            }
            if (rest.starts_with(kOpen)) {
                size_t j = i + kOpen.size();
                std::string id;
                bool ok = false;
                if (j < src.size() && (src[j] == '"' || src[j] == '\'')) {
                    const size_t q = src.find(src[j], j + 1);
                    if (q != std::string::npos && q + 1 < src.size() && src[q + 1] == '>') {
                        id = src.substr(j + 1, q - j - 1);
                        j = q + 2;
                        ok = true;
                    }
                } else {
                    const size_t gt = src.find('>', j);
                    // An unquoted id may not hold '<' or a line end before its '>'; when neither
                    // occurs, npos is greater than `gt` and the tag passes.
                    if (gt != std::string::npos && src.find_first_of("<\n", j) > gt) {
                        id = src.substr(j, gt - j);
                        j = gt + 1;
                        ok = true;
                    }
                }
                if (ok) {
                    close(); // links do not nest: a new one ends the last
                    open = static_cast<int>(out.links.size());
                    out.links.push_back({id, {}});
                    openAt = out.visible.size();
                    i = j;
                    continue;
                }
            }
        }
        // A '<' that starts no valid tag lands here too; moving one byte lets a good tag further
        // on still be found.
        out.visible.push_back(src[i++]);
    }
    close();
    return out;
}

TextLayout LayoutText(const ParsedText& text, float fontSize, float width, float height, bool wrap,
                      TextVerticalAlign valign) {
    TextLayout out;
    // A negative size counts as 0, which turns wrapping off below and so keeps the division by the
    // advance away from zero.
    out.advance = std::max(0.0f, fontSize) * kGlyphAdvance;
    out.lineHeight = std::max(0.0f, fontSize) * kLineHeight;
    const std::string& s = text.visible;
    const bool wraps = wrap && width > 0 && out.advance > 0;
    constexpr float kSlack = 1e-3f; // a line that fits exactly must not wrap on a rounding error

    auto emit = [&](size_t b, size_t e) {
        TextLine line;
        line.text = s.substr(b, e - b);
        line.width = static_cast<float>(CountCodePoints(line.text)) * out.advance;
        for (const LinkSpan& sp : text.spans) {
            // The overlap of link and line, rebased: a link at 3..9 on a line at 5..12 becomes
            // 0..4. A link broken over two lines gets a span on both, with the same index.
            const size_t lb = std::max(b, sp.begin), le = std::min(e, sp.end);
            if (lb < le) line.links.push_back({sp.link, lb - b, le - b});
        }
        out.lines.push_back(std::move(line));
    };
    auto widthOf = [&](size_t b, size_t e) {
        return static_cast<float>(CountCodePoints(std::string_view(s).substr(b, e - b))) * out.advance;
    };

    size_t pb = 0;
    while (true) {
        size_t pe = s.find('\n', pb);
        const bool last = pe == std::string::npos;
        if (last) pe = s.size();
        size_t lineStart = pb, lineEnd = pb;
        bool hasWord = false;
        size_t i = pb;
        while (i < pe) {
            size_t ws = i;
            while (ws < pe && s[ws] == ' ') ++ws;
            // Spaces at the end of a paragraph are left out, as `lineEnd` stays behind the last
            // word.
            if (ws == pe) break;
            size_t we = ws;
            while (we < pe && s[we] != ' ') ++we;
            if (!wraps || widthOf(lineStart, we) <= width + kSlack) {
                lineEnd = we;
                hasWord = true;
                i = we;
            } else if (hasWord) {
                emit(lineStart, lineEnd); // the word starts the next line
                lineStart = lineEnd = i = ws;
                hasWord = false;
            } else {
                // Alone on its line and still too wide: cut it where the width ends.
                const size_t fits =
                    std::max<size_t>(1, static_cast<size_t>(std::floor((width + kSlack) / out.advance)));
                // At least one character is taken, so the loop moves on even in a very narrow
                // rect. With width 100 and advance 22, four characters go on each piece.
                const size_t cut = AdvanceCodePoints(s, lineStart, pe, fits);
                emit(lineStart, cut);
                lineStart = lineEnd = i = cut;
            }
        }
        // An empty paragraph still yields one empty line, but a cut that used up the paragraph
        // adds none after it.
        if (hasWord || lineStart == pb) emit(lineStart, hasWord ? lineEnd : lineStart);
        if (last) break;
        pb = pe + 1;
    }

    const float block = static_cast<float>(out.lines.size()) * out.lineHeight;
    float top = 0;
    // A block taller than the rect gets a negative top: three lines of 48 in a height of 100 start
    // at -22 and stick out equally at both ends.
    if (valign == TextVerticalAlign::Middle) top = (height - block) * 0.5f;
    else if (valign == TextVerticalAlign::Bottom) top = height - block;
    for (auto& l : out.lines) {
        l.top = top;
        top += out.lineHeight;
    }
    return out;
}

float LineStartX(const TextLine& line, float width, TextAlign align) {
    switch (align) {
    case TextAlign::Left: return 0;
    case TextAlign::Center: return (width - line.width) * 0.5f;
    case TextAlign::Right: return width - line.width;
    }
    return 0;
}

int LinkAt(const TextLayout& layout, float width, TextAlign align, Vec2 p) {
    if (layout.advance <= 0 || layout.lineHeight <= 0) return -1;
    for (const TextLine& line : layout.lines) {
        if (p.y < line.top || p.y >= line.top + layout.lineHeight) continue;
        const float x = p.x - LineStartX(line, width, align);
        if (x < 0 || x >= line.width) return -1;
        // With advance 22, x = 50 gives index 2, the third character.
        const size_t index = static_cast<size_t>(x / layout.advance);
        const size_t byte = AdvanceCodePoints(line.text, 0, line.text.size(), index);
        for (const LinkSpan& sp : line.links)
            if (byte >= sp.begin && byte < sp.end) return sp.link;
        return -1;
    }
    return -1;
}

} // namespace engine::ui
