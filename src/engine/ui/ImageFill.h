// The part of an image that a fill shows, as a polygon in the image's unit square (0..1 from its
// bottom-left corner, y up). Every polygon is a fan around its first point, so a backend draws
// it as the triangles (0, i, i + 1); the same points serve as texture coordinates.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

// `amount` is clamped to 0..1; nothing to draw gives an empty polygon. Without a fill, or with
// a horizontal or vertical one, the polygon is a rectangle (four corners, counter-clockwise); a
// radial fill gives the centre followed by points along the border of the slice.
std::vector<Vec2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise);

} // namespace engine::ui
