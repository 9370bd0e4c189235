// What a piece of vector art may cost before it goes to the rasteriser.
//
// The system's SVG rasteriser cannot be stopped once it has started, and a few bytes can make it
// work for ever: a stroke dashed with tiny values turns every path into more dashes than a float
// can count along it (and the loop that makes them never ends), and counts of points, elements
// or nesting can run far beyond any art of ours. So art is measured first, by its text, and what
// is over a bound is not drawn at all (the caller draws a plain shape instead and logs why).
//
// The measures are deliberately rough and on the safe side: the length of everything drawn is
// taken as a few times the sum of the magnitudes of its coordinates, so that the number of
// dashes it could hold is bounded from above, whatever the transforms (a dash scales with the
// path it dashes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct SvgLimits {
    std::size_t bytes = 4u << 20; // of the whole text
    std::size_t elements = 20000; // tags opened
    int depth = 64;               // elements inside one another
    std::size_t numbers = 400000; // coordinates of paths, polylines and shapes together
    double dashes = 200000;       // dashes the whole art's length could hold at its finest dash array
};

// True when `svg` is within `limits`; otherwise false with `why` saying which bound it passes.
bool CheckSvgCost(std::string_view svg, std::string* why, const SvgLimits& limits = {});

// A plain shape to draw in place of art that could not be checked: a rounded grey block that
// fills the size it is drawn at.
const std::string& PlainSvgShape();

} // namespace engine
