/*
 * Turns the frame's pointer state into handler calls in a fixed order: hit test, new press or
 * hover move, drag, then release. The hovered, pressed and dragged objects are kept across frames
 * as Refs, since handlers may destroy objects. Each of these fields is changed before the handlers
 * concerned are called, so they see the new state. Press skips the hit test and these fields and
 * sends a button the same events directly.
 */
#include "engine/ui/UiSystem.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

bool Usable(const GameObject* go) { return go && !go->isDestroyed() && go->activeInHierarchy(); }

template <class Handler>
bool HasHandler(const GameObject& go) {
    // A disabled handler does not count, so the search in HandlerOf goes on to the parent.
    for (const auto& c : go.components())
        if (dynamic_cast<Handler*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

// The object that hears the pointer (or its drag) for a hit: the hit itself or the nearest one
// above it with a handler of that kind.
template <class Handler = IPointerHandler>
GameObject* HandlerOf(GameObject* hit) {
    for (GameObject* g = hit; g; g = g->parent())
        if (HasHandler<Handler>(*g)) return g;
    return nullptr;
}

// Calls `f` on every enabled handler of the object. Handlers may switch objects off or
// destroy them, so each one is looked at again before its turn.
template <class Handler = IPointerHandler, class F>
void Send(const Ref<GameObject>& target, F&& f) {
    GameObject* go = target.Get();
    if (!Usable(go)) return;
    // The handlers are gathered before the first call, so one that adds or removes components
    // cannot upset the loop over them.
    std::vector<Ref<Component>> handlers;
    for (const auto& c : go->components())
        if (dynamic_cast<Handler*>(c.get())) handlers.emplace_back(c.get());
    for (const auto& h : handlers) {
        Component* c = h.Get();
        if (!c || !Usable(target.Get()) || !c->isActiveAndEnabled()) continue;
        f(*dynamic_cast<Handler*>(c));
    }
}

// Any graphic that is neither an Image nor a Text lets the pointer through.
bool TakesRays(const Component* c) {
    if (auto* img = dynamic_cast<const Image*>(c)) return img->raycastTarget;
    if (auto* txt = dynamic_cast<const Text*>(c)) return txt->raycastTarget;
    return false;
}

} // namespace

UiSystem& Ui(Engine& e) { return e.uiSystem(); }

// Goes from view to pixels to canvas units: on a 540 x 960 screen with a scale of 0.5, the view's
// middle is pixel (270, 480) and canvas point (540, 960). Without a canvas the result stays in
// pixels.
Vec2 UiSystem::CanvasPoint(const GameObject* go, Vec2 view) const {
    const Vec2 screen = _e.input.screenSize;
    const Canvas* c = go ? Canvas::Of(*go) : nullptr;
    const float s = c ? c->ScaleFactor(screen) : 1.0f;
    return {view.x * screen.x / s, view.y * screen.y / s};
}

GameObject* UiSystem::Raycast(Vec2 view, Vec2* canvasPoint) const {
    const Vec2 screen = _e.input.screenSize;
    const std::vector<Canvas*> canvases = CanvasesInDrawOrder(_e);
    std::vector<Graphic> graphics;
    // Canvases and their graphics come in drawing order, so both are walked backwards and the
    // first match is the top-most.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const float s = (*it)->ScaleFactor(screen);
        const Vec2 p{view.x * screen.x / s, view.y * screen.y / s};
        graphics.clear();
        CollectGraphics(**it, screen, graphics);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            if (!TakesRays(g->component) || !GraphicContains(*g, p, screen)) continue;
            if (canvasPoint) *canvasPoint = p;
            return &g->component->gameObject();
        }
    }
    return nullptr;
}

void UiSystem::MoveHover(GameObject* to, const PointerEventData& d) {
    if (_hover.Get() == to) return;
    const Ref<GameObject> old = _hover;
    _hover = to;
    Send(old, [&](IPointerHandler& h) { h.OnPointerExit(d); });
    // Exit handlers have run in between, so enter is sent only if the hover still refers to `to`.
    if (_hover.Get() == to) Send(_hover, [&](IPointerHandler& h) { h.OnPointerEnter(d); });
}

void UiSystem::Process() {
    InputState& in = _e.input;
    const bool down = in.pointerDown;
    const bool up = in.pointerUp || (down && !in.pointerHeld);
    const bool touching = down || in.pointerHeld || up;
    // With no touch there may still be a hover, press or drag left to end, so the pass is skipped
    // only when all three are empty.
    if (!touching && !_press && !_hover && !_drag) return;

    const Vec2 screenAt{in.pointerPos.x * in.screenSize.x, in.pointerPos.y * in.screenSize.y};
    Vec2 at = CanvasPoint(nullptr, in.pointerPos);
    GameObject* hit = touching ? Raycast(in.pointerPos, &at) : nullptr;
    // The hit itself decides, not a handler: a plain panel that takes rays also claims the press.
    if (down && hit) in.pointerOverUi = true;
    const Ref<GameObject> target = HandlerOf(hit);
    PointerEventData data;
    data.position = at;
    // Positions are in the canvas units of the drag object, while `delta` is in screen pixels.
    auto dragData = [&](Vec2 delta) {
        PointerEventData d{
            CanvasPoint(_drag.Get(), in.pointerPos), _drag.Get(), delta,
            CanvasPoint(_drag.Get(), {_pressScreen.x / in.screenSize.x, _pressScreen.y / in.screenSize.y}), _dragging};
        return d;
    };
    auto endDrag = [&](Vec2 delta) {
        const Ref<GameObject> drag = _drag;
        const bool was = _dragging;
        // Built before the reset, because dragData reads `_drag` and `_dragging`. OnEndDrag goes
        // out only for a drag that had begun; otherwise the candidate is just dropped.
        const PointerEventData d = dragData(delta);
        _drag.Reset();
        _dragging = false;
        if (was) Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnEndDrag(d); });
    };

    if (down) {
        if (_press) { // a press whose release never came: let it go without a click
            const Ref<GameObject> stale = _press;
            _press.Reset();
            PointerEventData d{CanvasPoint(stale.Get(), in.pointerPos), stale.Get()};
            Send(stale, [&](IPointerHandler& h) { h.OnPointerUp(d); });
        }
        if (_drag) endDrag({0, 0});
        MoveHover(target.Get(), data);
        // Checked again because the hover handlers just called may have switched the target off or
        // destroyed it.
        if (Usable(target.Get())) {
            _press = target;
            data.pressTarget = target.Get();
            data.pressPosition = at;
            Send(target, [&](IPointerHandler& h) { h.OnPointerDown(data); });
        }
        // Searched from the hit, apart from the press target, so a button inside a draggable list
        // can take the press while the list takes the drag.
        _drag = HandlerOf<IDragHandler>(hit);
        _dragging = false;
        _pressScreen = _lastScreen = screenAt;
        if (_drag) {
            const PointerEventData d = dragData({0, 0});
            Send<IDragHandler>(_drag, [&](IDragHandler& h) { h.OnInitializePotentialDrag(d); });
        }
    } else if (touching) {
        MoveHover(target.Get(), data); // dragged on or off
    }

    // A held press that moves far enough becomes a drag; a tap (pressed and released in one
    // frame) never does.
    if (_drag && touching && !(down && up)) {
        const Vec2 delta = screenAt - _lastScreen;
        _lastScreen = screenAt;
        // Measured from where the press began, not from the last frame, so slow movement adds up
        // too. An offset of (3, 4) counts as 5 pixels.
        if (!_dragging && std::hypot(screenAt.x - _pressScreen.x, screenAt.y - _pressScreen.y) >= kDragThreshold) {
            _dragging = true;
            if (_press) { // the press turns into the drag: its button lets go without a click
                const Ref<GameObject> pressed = _press;
                _press.Reset();
                PointerEventData d{CanvasPoint(pressed.Get(), in.pointerPos), pressed.Get()};
                Send(pressed, [&](IPointerHandler& h) { h.OnPointerUp(d); });
            }
            // The first delta is this frame's step alone, not the whole way from the press; if it
            // is not zero, OnDrag follows in the same frame with the same delta.
            const PointerEventData d = dragData(delta);
            Send<IDragHandler>(_drag, [&](IDragHandler& h) { h.OnBeginDrag(d); });
        }
        if (_dragging && (delta.x != 0 || delta.y != 0)) {
            const PointerEventData d = dragData(delta);
            Send<IDragHandler>(_drag, [&](IDragHandler& h) { h.OnDrag(d); });
        }
        if (up) endDrag(delta);
    } else if (_drag && (up || !touching)) {
        // Reached by a tap, whose drag never began, or by a pointer that vanished without a
        // release, where a running drag gets its OnEndDrag.
        endDrag({0, 0});
    }

    if (up || !touching) {
        // Released (or, with no release reported, the pointer is simply gone: no click then).
        const Ref<GameObject> pressed = _press;
        _press.Reset();
        if (pressed) {
            PointerEventData d{target.Get() == pressed.Get() ? at : CanvasPoint(pressed.Get(), in.pointerPos),
                               pressed.Get()};
            Send(pressed, [&](IPointerHandler& h) { h.OnPointerUp(d); });
            // OnPointerUp may have destroyed the object. `pressed` is tested again because two
            // null pointers would compare equal and pass for a match.
            if (up && pressed && target.Get() == pressed.Get())
                Send(pressed, [&](IPointerHandler& h) { h.OnPointerClick(d); });
        }
        data.pressTarget = nullptr;
        MoveHover(nullptr, data); // the finger has lifted
    }
}

bool UiSystem::Press(const std::string& name, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    GameObject* found = nullptr;
    bool anyInactive = false;
    for (const auto& o : _e.objects()) {
        if (o->isDestroyed() || o->name() != name) continue;
        auto* b = o->GetComponent<Button>();
        if (!b) continue;
        // An inactive button does not end the search, as an active one of the same name may
        // follow; it only changes the reason given on failure.
        if (!b->isActiveAndEnabled()) {
            anyInactive = true;
            continue;
        }
        found = o.get();
        break;
    }
    if (!found) return fail(anyInactive ? "button '" + name + "' is not active" : "no button named '" + name + "'");
    // Only the first active match is considered, so a later interactable button of the same name
    // is not tried.
    if (!found->GetComponent<Button>()->interactable()) return fail("button '" + name + "' is not interactable");

    PointerEventData d;
    const Vec2 screen = _e.input.screenSize;
    if (auto* rt = found->GetComponent<RectTransform>()) d.position = rt->Drawn(screen).centre;
    d.pressTarget = found;
    // Send checks the target before each call: if the down handler destroys the button, the
    // remaining events reach nobody, and the result is still true.
    const Ref<GameObject> target = found;
    // Pressed between frames, the click's handlers run as in a frame: what they destroy goes
    // once they are all done.
    ++_e._frameDepth;
    Send(target, [&](IPointerHandler& h) { h.OnPointerEnter(d); });
    Send(target, [&](IPointerHandler& h) { h.OnPointerDown(d); });
    Send(target, [&](IPointerHandler& h) { h.OnPointerUp(d); });
    Send(target, [&](IPointerHandler& h) { h.OnPointerClick(d); });
    Send(target, [&](IPointerHandler& h) { h.OnPointerExit(d); });
    // Inside a running frame the depth stays above 0 here, and the pending objects are left for
    // that frame to destroy.
    if (--_e._frameDepth == 0) _e.DestroyPending();
    if (why) why->clear();
    return true;
}

} // namespace engine::ui
