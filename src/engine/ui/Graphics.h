// The walk over the interface that drawing and pointer hits share, so that what is hit is what
// is seen: canvases bottom first (sorting order, then creation), and on each canvas its images
// and texts in hierarchy order (a parent before its children, later siblings on top).
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Engine;
class Component;
class GameObject;
} // namespace engine

namespace engine::ui {

class Canvas;
class RectTransform;

struct Graphic {
    Component* component = nullptr; // an Image or a Text
    RectTransform* rect = nullptr;  // on the same object
    bool clipped = false;           // a RectMask above limits it to `clip`
    Rect clip;                      // canvas units, as drawn (the masks' scales applied)
};

// Active and enabled canvases, bottom first.
std::vector<Canvas*> CanvasesInDrawOrder(Engine& e);
// The enabled images and texts on active objects of `canvas` that have a RectTransform, back to
// front, with the clip of the masks above them for a screen of `screenPixels`. Objects below a
// further canvas belong to that one.
void CollectGraphics(Canvas& canvas, Vec2 screenPixels, std::vector<Graphic>& out);
// The images and texts below `root` (itself included) as CollectGraphics finds them, but on
// objects switched off as well: what the subtree may show once switched on. Returns the canvas
// they belong to (null when `root` is on none).
Canvas* CollectHiddenGraphics(const GameObject& root, Vec2 screenPixels, std::vector<Graphic>& out);
// Whether a canvas point is on the graphic as drawn, its clip included.
bool GraphicContains(const Graphic& g, Vec2 canvasPoint, Vec2 screenPixels);

} // namespace engine::ui
