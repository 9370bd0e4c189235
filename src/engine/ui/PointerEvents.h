// What the interface tells the components under the pointer. A component that implements
// IPointerHandler (next to Component) hears the pointer on its object; a press on an object
// without one goes to the nearest object above it that has one.
//
// Drags go the same way to IDragHandler: the nearest object at or above the pressed one that has
// one hears the whole drag. A drag begins once the held pointer has moved kDragThreshold screen
// pixels from where it was pressed; from then on the press is no click (a finger that swipes
// across a page of buttons presses none of them).
#pragma once

#include "engine/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

inline constexpr float kDragThreshold = 10; // screen pixels the pointer moves before a drag begins

struct PointerEventData {
    Vec2 position;                             // canvas units of the canvas the object is on
    engine::GameObject* pressTarget = nullptr; // the object that took the press being handled
    Vec2 delta;                                // screen pixels the pointer moved in this step
    Vec2 pressPosition;                        // canvas units where the press began
    bool dragging = false;                     // the press has become a drag
};

class IPointerHandler {
public:
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual ~IPointerHandler() = default;
};

class IDragHandler {
public:
    // The press landed: a drag may follow (a scroll view stops its own motion here).
    virtual void OnInitializePotentialDrag(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    // Once a frame while the dragged pointer moves.
    virtual void OnDrag(const PointerEventData&) {}
    // The pointer lifted; `delta` is its move in that last step.
    virtual void OnEndDrag(const PointerEventData&) {}
    virtual ~IDragHandler() = default;
};

} // namespace engine::ui
