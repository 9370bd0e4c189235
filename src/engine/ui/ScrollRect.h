// A scroll view: a content rect larger than its viewport, moved by dragging it. The viewport
// (a RectMask clips to it) stays; the content slides within bounds, so that its edges stop at
// the viewport's. Released with speed, the content coasts and slows down (inertia); pulled past
// an edge it gives like rubber and springs back once let go (elastic), or stops at the edge
// (clamped).
//
// The position is also given as a normalised one per axis: 0 with the content's left (bottom)
// edge at the viewport's, 1 with its right (top) edge at the viewport's. onValueChanged tells
// every change of it, whoever moved the content. A position set from code is taken as it is,
// stops any coasting and is not sprung back, so a tween may carry the content past an edge and
// back (an out-back page turn).
//
// The drag events it hears are passed on (onInitializePotentialDrag, onBeginDrag, onDrag,
// onEndDrag) after its own handling, so a paging component can act on the release velocity.
// Motion runs on unscaled time: a scroll view keeps working while the game's time stands still.
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class RectTransform;

class ScrollRect : public Component, public IDragHandler {
public:
    enum class MovementType {
        Unrestricted, // the content goes wherever it is dragged
        Elastic,      // past an edge it gives like rubber and springs back when released
        Clamped,      // it stops at the edges
    };

    Ref<RectTransform> content;  // what moves
    Ref<RectTransform> viewport; // what shows it; this object's rect when not set
    bool horizontal = true;      // drags move the content sideways
    bool vertical = false;       // drags move it up and down
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;         // seconds the spring takes to bring the content back
    bool inertia = true;             // a release with speed lets the content coast
    float decelerationRate = 0.135f; // share of the coasting speed left after one second
    float dragSensitivity = 1;       // content units per canvas unit the pointer moves

    Event<Vec2> onValueChanged; // the normalised position, after every change of it
    Event<const PointerEventData&> onInitializePotentialDrag, onBeginDrag, onDrag, onEndDrag;

    // Content speed in canvas units per second: measured while dragged, then the coasting speed.
    Vec2 velocity() const { return _velocity; }
    void SetVelocity(Vec2 v) { _velocity = v; }
    void StopMovement() { _velocity = {0, 0}; }
    bool isDragging() const { return _dragging; }

    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);

    void OnInitializePotentialDrag(const PointerEventData& d) override;
    void OnBeginDrag(const PointerEventData& d) override;
    void OnDrag(const PointerEventData& d) override;
    void OnEndDrag(const PointerEventData& d) override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    RectTransform* View() const;
    // How far the content lies outside its bounds on each axis if moved by `delta`: the move that
    // would bring it back (0 inside).
    Vec2 Overshoot(Vec2 delta = {0, 0}) const;
    void MoveContentTo(Vec2 anchored);
    Vec2 ContentPos() const;

    bool _dragging = false;
    bool _setFromCode = false; // this frame's position came from code: no spring, no coasting
    Vec2 _velocity;            // canvas units per second
    Vec2 _pointerStart;        // canvas units, where the drag began
    Vec2 _contentStart;        // the content's anchored position then
    Vec2 _prevPos;             // the content's anchored position at the last LateUpdate
    Vec2 _lastNormalized{-1, -1};
};

} // namespace engine::ui
