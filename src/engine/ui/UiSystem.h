// The interface's pointer handling, one per engine. Once a frame, before any Update, it finds
// the top-most graphic under the pointer that takes rays (canvas sorting order first, then the
// drawing order on the canvas) and tells the handlers: the object hit, or the nearest one above
// it with a pointer handler, gets down, up, enter, exit and click.
//
// The pointer is a finger: it enters an element when pressed on it or dragged onto it, and
// exits when it leaves or lifts. A click is a release on the object that took the press. A
// press that lands on the interface sets input.pointerOverUi for that frame, so the game can
// leave taps meant for buttons alone.
//
// A held press that moves is a drag (see PointerEvents.h): the nearest drag handler at or above
// the pressed object hears it begin, move and end, and the press then clicks nothing.
//
// Input, as the backends set it: pointerDown in the frame a press begins, pointerHeld while it
// is held, pointerUp in the frame it ends. A press that is not held at the end of its frame (a
// headless tap, or a backend that reports presses only) is a press and a release at once.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class UiSystem {
public:
    explicit UiSystem(Engine& e)
        : _e(e) {}
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The frame's pointer pass; Engine::Step calls it.
    void Process();

    // The object whose graphic is top-most under a point of the view (0..1 from the bottom
    // left); null when none. `canvasPoint` gets the point in that object's canvas units.
    GameObject* Raycast(Vec2 viewPoint, Vec2* canvasPoint = nullptr) const;

    // Clicks the active button of that name as a finger would: enter, down, up, click and exit at
    // the centre of its rect, whatever lies on top of it. False, with the reason in `why`, when
    // there is no such button, it is not active, or it is not interactable; nothing is clicked.
    bool Press(const std::string& objectName, std::string* why = nullptr);

    GameObject* hovered() const { return _hover.Get(); }
    GameObject* pressed() const { return _press.Get(); }
    // The object hearing the drag under way; null when the pointer is not dragging.
    GameObject* dragging() const { return _dragging ? _drag.Get() : nullptr; }

    Event<GameObject&, bool> onInteractableChanged; // a button of this engine became (not) interactable
    Event<GameObject&> onButtonClicked;             // a button is about to raise its onClick

private:
    void MoveHover(GameObject* to, const PointerEventData& d);
    Vec2 CanvasPoint(const GameObject* go, Vec2 viewPoint) const;

    Engine& _e;
    Ref<GameObject> _hover; // handler object the finger is over
    Ref<GameObject> _press; // handler object that took the press being held
    Ref<GameObject> _drag;  // drag handler object of the press being held
    bool _dragging = false; // the press has moved far enough to be a drag
    Vec2 _pressScreen;      // screen pixels where the press began
    Vec2 _lastScreen;       // screen pixels where the pointer was at the last step
};

// The engine's interface system.
UiSystem& Ui(Engine& e);
inline bool Press(Engine& e, const std::string& objectName, std::string* why = nullptr) {
    return Ui(e).Press(objectName, why);
}

} // namespace engine::ui
