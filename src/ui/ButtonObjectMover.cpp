/*
 * Remembers the element's pivot on waking, then swaps between it and the pressed pivot; without an
 * element nothing happens.
 */
#include "ui/ButtonObjectMover.h"

void ButtonObjectMover::Awake() {
    if (auto* go = objectToMove.Get()) _trans = go->GetComponent<engine::ui::RectTransform>();
    if (_trans) _defPivot = _trans->pivot;
}

void ButtonObjectMover::OnButtonDown() {
    if (objectToMove && _trans) _trans->pivot = pressedObjectPivot;
}

void ButtonObjectMover::OnButtonUp() {
    if (objectToMove && _trans) _trans->pivot = _defPivot;
}
