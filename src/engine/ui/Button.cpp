/*
 * Turns pointer events into a tint and clicks. The handlers and SetInteractable change the flags,
 * then ApplyTint works the colour out afresh from them, so a new change of a flag needs that call
 * too. Clicks arrive as their own event, not from _down.
 */
#include "engine/ui/Button.h"

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

Event<GameObject&, bool>& OnInteractableChanged() {
    static Event<GameObject&, bool> event;
    return event;
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Image>();
    ApplyTint();
}

void Button::SetInteractable(bool on) {
    if (on == _interactable) return;
    _interactable = on;
    // Drops a held press, so switching back on under a held pointer shows no press until the next
    // one.
    if (!on) _down = false;
    ApplyTint();
    Ui(engine()).onInteractableChanged.Raise(gameObject(), on);
    OnInteractableChanged().Raise(gameObject(), on);
}

void Button::OnDisable() {
    _down = _inside = false;
    ApplyTint();
}

void Button::ApplyTint() {
    Image* img = targetGraphic ? targetGraphic.Get() : gameObject().GetComponent<Image>();
    if (!img) return;
    img->tint = !_interactable ? disabledColor : (isPressed() ? pressedColor : normalColor);
}

void Button::OnPointerDown(const PointerEventData&) {
    if (!_interactable) return;
    _down = _inside = true;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
    _down = false;
    ApplyTint();
}

void Button::OnPointerEnter(const PointerEventData&) {
    _inside = true;
    ApplyTint();
}

void Button::OnPointerExit(const PointerEventData&) {
    // _down stays set, so sliding back in before the release shows the button pressed again.
    _inside = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!_interactable || !isActiveAndEnabled()) return;
    Ui(engine()).onButtonClicked.Raise(gameObject());
    onClick.Raise();
}

} // namespace engine::ui
