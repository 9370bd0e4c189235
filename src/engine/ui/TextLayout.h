// Laying out interface text without a font: links taken out of the source, lines broken at
// spaces to fit a width, every character counted as the same advance. Hit tests (which link is
// under the finger) run on this layout everywhere, headless too; the SDL backend draws the same
// lines with the real font, so a line's drawn width differs a little from its estimate but the
// line breaks are the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine::ui {

inline constexpr float kGlyphAdvance = 0.55f; // average advance of one character, in font sizes
inline constexpr float kLineHeight = 1.2f;    // distance between lines, in font sizes

// A text with its link tags taken out.
struct ParsedText {
    std::string visible;         // what is shown
    std::vector<LinkInfo> links; // in the order they appear
    std::vector<LinkSpan> spans; // byte ranges of `visible`, one per link that shows text
};

// Reads <link="ID">…</link> (also <link='ID'> and <link=ID>). A tag that does not parse is
// shown as written; a link left open runs to the end; a stray </link> is dropped.
ParsedText ParseLinks(const std::string& source);

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0; // canvas units
    float advance = 0;    // canvas units per character
};

// Lines of `text` at `fontSize` for a rect of `width` x `height` (canvas units). Breaks at line
// ends, and at spaces when `wrap` is on and the width is positive; a word wider than the rect
// is cut between characters. Line tops include the vertical alignment in the rect.
TextLayout LayoutText(const ParsedText& text, float fontSize, float width, float height, bool wrap,
                      TextVerticalAlign valign);

// Where a line starts, from the rect's left edge, for its estimated width.
float LineStartX(const TextLine& line, float width, TextAlign align);

// The link under `p` (measured from the rect's top-left corner, x right, y down), or -1.
int LinkAt(const TextLayout& layout, float width, TextAlign align, Vec2 p);

// Characters (UTF-8 code points) in `s`.
size_t CountCodePoints(std::string_view s);

} // namespace engine::ui
