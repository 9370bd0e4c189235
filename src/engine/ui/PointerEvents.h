// What the interface tells the components under the pointer. A component that implements
// IPointerHandler (next to Component) hears the pointer on its object; a press on an object
// without one goes to the nearest object above it that has one.
#pragma once

#include "engine/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

struct PointerEventData {
    Vec2 position;                         // canvas units of the canvas the object is on
    engine::GameObject* pressTarget = nullptr; // the object that took the press being handled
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

} // namespace engine::ui
