// The interface's part of the draw list.
#pragma once

#include <vector>

#include "engine/DrawList.h"

namespace engine::ui {

// Appends the images and texts of every drawing canvas, bottom first, laid out for a screen of
// `screenPixels`. Invisible ones (no alpha, nothing filled, no area, no text) are left out; the
// Closed look is applied to the colour, the others are left to the backend.
void CollectUi(Engine& e, Vec2 screenPixels, std::vector<UiDrawItem>& out);
// Appends the images below every DrawAhead as they would first show (at their laid-out size,
// switched off or not), for the renderer to make their rasters ahead.
void CollectUiAhead(Engine& e, Vec2 screenPixels, std::vector<UiDrawItem>& out);

} // namespace engine::ui
