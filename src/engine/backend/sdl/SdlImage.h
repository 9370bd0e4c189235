// Pictures made from the game's art outside the frame: a JPEG of an SVG for sharing.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine::sdl {

// Rasterises the SVG at `svgPath` to `width` x `height` over `background` and encodes it as a
// JPEG. Empty, with the reason, when the file cannot be read or the picture not made.
std::vector<unsigned char> SvgToJpeg(const std::string& svgPath, int width, int height, Color background, int quality,
                                     std::string* why = nullptr);

} // namespace engine::sdl
