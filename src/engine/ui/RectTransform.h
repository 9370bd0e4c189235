// Where an interface element sits: a rectangle placed inside its parent's rectangle by anchors,
// a pivot and an offset, the way interface layouts are usually written.
//
// The anchors are fractions of the parent's rect (0,0 its bottom left, 1,1 its top right). When
// both anchors of an axis are equal the element keeps its size (sizeDelta) and sits with its
// pivot at anchoredPosition from the anchor; when they differ it stretches with the parent, and
// sizeDelta is what it has more (or, negative, less) than the stretched span. The parent is the
// nearest RectTransform above, or the canvas; objects without one in between are skipped.
//
// Layout ignores the object's scale and turn. They apply when the element is drawn and hit:
// localScale x, y scales the drawn rect about the pivot (press and pop animations) and the
// turn about z rotates it (spinners); both pass on to the children, like a transform's.
#pragma once

#include "engine/Object.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Canvas;

// x' = a x + c y + tx, y' = b x + d y + ty
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const; // this after o
    float Det() const { return a * d - b * c; }
    // False (and `out` untouched) when the map squashes everything onto a line or a point.
    bool Inverse(Affine& out) const;
};

// A rect as drawn: scale and turn included.
struct DrawnRect {
    Vec2 centre;           // canvas units
    Vec2 size;             // canvas units, never negative
    float rotation = 0;    // degrees, counter-clockwise
    bool mirrored = false; // drawn flipped left to right (a negative scale)
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // fraction of the parent's rect
    Vec2 anchorMax{0.5f, 0.5f};  // fraction of the parent's rect
    Vec2 pivot{0.5f, 0.5f};      // fraction of this rect: the point that is placed, scaled and turned about
    Vec2 anchoredPosition{0, 0}; // canvas units from the anchors to the pivot
    Vec2 sizeDelta{100, 100};    // canvas units: the size, or what is added to the stretched span

    bool WantsUpdate() const override { return false; }

    // The laid-out rect in canvas units, for the engine's screen or a given one (pixels).
    Rect WorldRect() const;
    Rect WorldRect(Vec2 screenPixels) const;
    // Places a rect inside `parent`.
    static Rect Place(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                      Vec2 sizeDelta);

    // Laid-out canvas space to drawn canvas space: this object's and its parents' scales and
    // turns, each about its own pivot.
    Affine DrawTransform(Vec2 screenPixels) const;
    DrawnRect Drawn(Vec2 screenPixels) const;
    // Whether a canvas point lies on the rect as drawn.
    bool ContainsPoint(Vec2 canvasPoint, Vec2 screenPixels) const;
    // A drawn canvas point back in laid-out space; false when the rect is scaled to nothing.
    bool ToLayout(Vec2 canvasPoint, Vec2 screenPixels, Vec2& layoutPoint) const;

    Canvas* canvas() const;
};

} // namespace engine::ui
