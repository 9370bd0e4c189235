/*
 * Moves the content by writing its anchoredPosition, either from drag events or from LateUpdate. A
 * drag places the content from the pointer's whole move since the press, and LateUpdate measures
 * the speed this produces. After release, LateUpdate uses that speed to coast, or springs the
 * content back when it lies past an edge. Drags, motion and positions set from code all end in
 * MoveContentTo, which raises onValueChanged. Overshoot supplies the edge distances for both
 * dragging and LateUpdate.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

constexpr float kRubber = 0.55f;     // how stiff the rubber past an edge is
constexpr float kVelocityBlend = 10; // per second: how fast the measured drag speed follows the finger
constexpr float kStopSpeed = 1;      // canvas units per second below which motion ends

float& Axis(Vec2& v, int i) { return i == 0 ? v.x : v.y; }
float Axis(const Vec2& v, int i) { return i == 0 ? v.x : v.y; }

// How far past an edge a pull of `stretch` shows: less and less the further it is pulled.
float RubberDelta(float stretch, float viewSize) {
    if (viewSize <= 0) return 0;
    // k stays below 1, so the content never shows a full view size past the edge. With a view of
    // 200, a pull of 100 shows about 43 and a pull of 1000 about 147.
    const float k = 1 - 1 / (std::fabs(stretch) * kRubber / viewSize + 1);
    return k * viewSize * (stretch < 0 ? -1.0f : 1.0f);
}

// A critically damped spring toward `target` that takes about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for any positive step, so a long frame cannot
    // make the spring blow up.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Both sides are true when a rising value has passed the target, and both false when a falling
    // one has reached or passed it.
    if ((target - current > 0) == (out > target)) { // never past the target
        out = target;
        speed = 0;
    }
    return out;
}

} // namespace

// Can still be null when no viewport is set and the object has no RectTransform, so callers check
// it.
RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return gameObject().GetComponent<RectTransform>();
}

Vec2 ScrollRect::ContentPos() const {
    const RectTransform* c = content.Get();
    return c ? c->anchoredPosition : Vec2{};
}

Vec2 ScrollRect::Overshoot(Vec2 delta) const {
    const RectTransform* c = content.Get();
    const RectTransform* v = View();
    if (!c || !v) return {};
    const Rect view = v->WorldRect();
    Rect r = c->WorldRect();
    r.x += delta.x;
    r.y += delta.y;
    Vec2 out;
    const float starts[2][2] = {{r.x, view.x}, {r.y, view.y}};
    const float sizes[2][2] = {{r.w, view.w}, {r.h, view.h}};
    for (int i = 0; i < 2; ++i) {
        // The range for the content's start: a view of 300 at 0 with content of 1000 allows -700
        // to 0. A start of 50 then gives -50, and one of -750 gives 50.
        const float at = starts[i][0], viewAt = starts[i][1];
        // Content smaller than the view rests at its start.
        const float lowest = sizes[i][0] > sizes[i][1] ? viewAt + sizes[i][1] - sizes[i][0] : viewAt;
        const float highest = viewAt;
        Axis(out, i) = at < lowest ? lowest - at : (at > highest ? highest - at : 0);
    }
    return out;
}

Vec2 ScrollRect::normalizedPosition() const {
    const RectTransform* c = content.Get();
    const RectTransform* v = View();
    if (!c || !v) return {};
    const Rect view = v->WorldRect(), r = c->WorldRect();
    auto one = [](float at, float size, float viewAt, float viewSize) {
        // Not clamped, so content pulled past an edge reads below 0 or above 1. Content that fits
        // reads 0, which also avoids dividing by zero.
        return size > viewSize ? (viewAt - at) / (size - viewSize) : 0.0f;
    };
    return {one(r.x, r.w, view.x, view.w), one(r.y, r.h, view.y, view.h)};
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    RectTransform* c = content.Get();
    const RectTransform* v = View();
    if (!c || !v) return;
    const Rect view = v->WorldRect(), r = c->WorldRect();
    Vec2 pos = c->anchoredPosition;
    // Adds the difference between the wanted and the present rect start. Moving anchoredPosition
    // shifts the rect by the same amount, so this holds for any anchors and pivot. An axis whose
    // content fits is left alone.
    if (r.w > view.w) pos.x += (view.x - p.x * (r.w - view.w)) - r.x;
    if (r.h > view.h) pos.y += (view.y - p.y * (r.h - view.h)) - r.y;
    _velocity = {0, 0};
    _setFromCode = true;
    MoveContentTo(pos);
}

// Goes through the full setter, so setting one axis also stops motion on the other.
void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }

void ScrollRect::MoveContentTo(Vec2 anchored) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (c->anchoredPosition == anchored) return;
    c->anchoredPosition = anchored;
    const Vec2 n = normalizedPosition();
    if (n == _lastNormalized) return;
    // Stored before the event is raised, so a handler that moves the content again is compared
    // with the value it was just told.
    _lastNormalized = n;
    onValueChanged.Raise(n);
}

void ScrollRect::OnInitializePotentialDrag(const PointerEventData& d) {
    _velocity = {0, 0}; // a finger on the content stops it
    onInitializePotentialDrag.Raise(d);
}

void ScrollRect::OnBeginDrag(const PointerEventData& d) {
    if (content) {
        _dragging = true;
        _pointerStart = d.pressPosition; // the content catches up with the finger's whole move
        _contentStart = ContentPos();
        // Starts the speed measurement here, leaving out any move made before the drag.
        _prevPos = _contentStart;
    }
    onBeginDrag.Raise(d);
}

void ScrollRect::OnDrag(const PointerEventData& d) {
    const RectTransform* v = View();
    if (_dragging && v) {
        const Rect view = v->WorldRect();
        const Vec2 now = ContentPos();
        Vec2 pos = now;
        const bool axes[2] = {horizontal, vertical};
        for (int i = 0; i < 2; ++i)
            if (axes[i])
                Axis(pos, i) =
                    Axis(_contentStart, i) + (Axis(d.position, i) - Axis(_pointerStart, i)) * dragSensitivity;
        if (movementType != MovementType::Unrestricted) {
            // The content has not moved yet, so the planned move is passed in and tested before
            // anything is written.
            const Vec2 back = Overshoot(pos - now);
            const float viewSizes[2] = {view.w, view.h};
            for (int i = 0; i < 2; ++i) {
                if (!axes[i] || Axis(back, i) == 0) continue;
                // `back` points home, so adding it gives the edge, and its negative is how far the
                // pull went past. In a view of 300, a pull 50 past the edge shows as about 25.
                const float edge = Axis(pos, i) + Axis(back, i);
                Axis(pos, i) =
                    movementType == MovementType::Clamped ? edge : edge + RubberDelta(-Axis(back, i), viewSizes[i]);
            }
        }
        MoveContentTo(pos);
    }
    onDrag.Raise(d);
}

void ScrollRect::OnEndDrag(const PointerEventData& d) {
    // Cleared before the event, so handlers already see the drag as over and may replace the
    // velocity that LateUpdate would coast with.
    _dragging = false;
    onEndDrag.Raise(d);
}

// Ends a drag cut short by disabling, since a drag flag left set would keep LateUpdate from
// springing or coasting later.
void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = {0, 0};
}

void ScrollRect::LateUpdate() {
    const float dt = engine().time.unscaledDeltaTime;
    if (!content || dt <= 0) return;
    const bool axes[2] = {horizontal, vertical};
    if (!_dragging && !_setFromCode) {
        const Vec2 back = Overshoot();
        Vec2 pos = ContentPos();
        for (int i = 0; i < 2; ++i) {
            float& speed = Axis(_velocity, i);
            if (!axes[i]) {
                speed = 0;
                continue;
            }
            // Tested before inertia, and the spring takes over the coasting speed: content flung
            // past an edge runs on a little before it turns back.
            if (movementType == MovementType::Elastic && Axis(back, i) != 0) {
                const float edge = Axis(pos, i) + Axis(back, i);
                Axis(pos, i) = SmoothDamp(Axis(pos, i), edge, speed, elasticity, dt);
                if (std::fabs(speed) < kStopSpeed && std::fabs(edge - Axis(pos, i)) < 0.5f) { // home
                    Axis(pos, i) = edge;
                    speed = 0;
                }
            } else if (inertia && speed != 0) {
                // The power makes the slowing independent of frame rate: at 0.135, a speed of 1000
                // falls to about 367 after half a second and 135 after one, however many frames
                // that takes.
                speed *= std::pow(decelerationRate, dt);
                if (std::fabs(speed) < kStopSpeed) speed = 0;
                Axis(pos, i) += speed * dt;
            } else {
                speed = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Runs on both axes, even one that drags may not move. Dropping the speed keeps the
            // content from pushing on against the edge.
            const Vec2 back2 = Overshoot(pos - ContentPos());
            for (int i = 0; i < 2; ++i) {
                if (Axis(back2, i) == 0) continue;
                Axis(pos, i) += Axis(back2, i);
                Axis(_velocity, i) = 0;
            }
        }
        MoveContentTo(pos);
    }
    if (_dragging && inertia) {
        // The speed at release: the finger's recent speed, smoothed over a few frames.
        const Vec2 pos = ContentPos();
        // Measures the content's move and not the finger's, so rubber past an edge lowers the
        // speed too.
        const Vec2 measured = (pos - _prevPos) * (1 / dt);
        // At a dt of 0.02 the new measure weighs 0.2. A finger held still measures 0 and wears the
        // speed down frame by frame, so a release after a pause hardly coasts.
        _velocity = Lerp(_velocity, measured, std::min(1.0f, dt * kVelocityBlend));
    }
    _prevPos = ContentPos();
    // The flag covers a single LateUpdate, so code that holds the content past an edge must set
    // the position again each frame.
    _setFromCode = false;
}

} // namespace engine::ui
