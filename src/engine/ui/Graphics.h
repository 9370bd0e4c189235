// The walk over the interface that drawing and pointer hits share, so that what is hit is what
// is seen: canvases bottom first (sorting order, then creation), and on each canvas its images
// and texts in hierarchy order (a parent before its children, later siblings on top).
#pragma once

#include <vector>

namespace engine {
class Engine;
class Component;
}

namespace engine::ui {

class Canvas;
class RectTransform;

struct Graphic {
    Component* component = nullptr; // an Image or a Text
    RectTransform* rect = nullptr;   // on the same object
};

// Active and enabled canvases, bottom first.
std::vector<Canvas*> CanvasesInDrawOrder(Engine& e);
// The enabled images and texts on active objects of `canvas` that have a RectTransform, back to
// front. Objects below a further canvas belong to that one.
void CollectGraphics(Canvas& canvas, std::vector<Graphic>& out);

} // namespace engine::ui
