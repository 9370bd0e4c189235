// Value types of the interface layer, shared by its components, the draw list and the backends.
//
// Canvas units: the reference canvas (1080 x 1920 for the game) scaled to the screen by one
// factor; the origin is the bottom left of the screen and y points up, like the pointer's
// normalised position.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine::ui {

// An axis-aligned rectangle; x, y is its bottom-left corner.
struct Rect {
    float x = 0; // canvas units
    float y = 0; // canvas units
    float w = 0; // canvas units
    float h = 0; // canvas units

    // Edges included, so a point on the screen's border still lands on a full-screen panel.
    // A rectangle without an area contains nothing.
    bool Contains(Vec2 p) const { return w > 0 && h > 0 && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool operator==(const Rect&) const = default;
};

enum class FillMethod {
    None,       // the whole image
    Horizontal, // a part of the width, from the left (origin 0) or the right (1)
    Vertical,   // a part of the height, from the bottom (origin 0) or the top (1)
    Radial360,  // a pie slice about the centre, from the bottom (0), right (1), top (2) or left (3)
};

enum class Look {
    Normal,        // as drawn
    Closed,        // darkened to about 45 % brightness (locked items)
    BlackAndWhite, // greyscale
    Silhouette,    // the shape alone in a dark shade, a hint of its inner lines kept (a locked character)
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

// A link written in a text as <link="ID">visible text</link>.
struct LinkInfo {
    std::string id;   // what the link names
    std::string text; // its visible text
};

// Where a link lies in one laid-out line.
struct LinkSpan {
    int link = -1;    // index into the text's links
    size_t begin = 0; // byte offset into the line's text
    size_t end = 0;   // one past the last byte
    bool operator==(const LinkSpan&) const = default;
};

// One line of a laid-out text.
struct TextLine {
    std::string text;
    float top = 0;   // distance from the top of the text's rect to the top of the line box
    float width = 0; // estimated width (see TextLayout)
    std::vector<LinkSpan> links;
    bool operator==(const TextLine&) const = default;
};

} // namespace engine::ui
