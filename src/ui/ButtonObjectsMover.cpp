/*
 * Moves the elements by writing their anchored positions directly: Awake records the resting
 * places, a press adds the offset and a release writes the recorded places back.
 */
#include "ui/ButtonObjectsMover.h"

namespace {
engine::ui::RectTransform* RectOf(const engine::Ref<engine::GameObject>& o) {
    engine::GameObject* go = o.Get();
    return go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
}
} // namespace

void ButtonObjectsMover::Awake() {
    _defPoses.clear();
    for (const auto& o : objectsToMove) {
        auto* rt = RectOf(o);
        // An element without a RectTransform still gets a zero entry, which keeps both lists in
        // step.
        _defPoses.push_back(rt ? rt->anchoredPosition : engine::Vec2{});
    }
}

// With an offset of (0, -4) an element at (10, 20) goes to (10, 16); the release restores (10, 20)
// without subtracting anything.
void ButtonObjectsMover::PressObjects() {
    for (const auto& o : objectsToMove)
        if (auto* rt = RectOf(o)) rt->anchoredPosition = rt->anchoredPosition + offset;
}

void ButtonObjectsMover::ReleaseObjects() {
    // Elements added to the list after creation have no recorded place: they stay.
    for (size_t i = 0; i < objectsToMove.size() && i < _defPoses.size(); ++i)
        if (auto* rt = RectOf(objectsToMove[i])) rt->anchoredPosition = _defPoses[i];
}

void ButtonObjectsMover::OnButtonDown() {
    _pressed = true;
    PressObjects();
}

void ButtonObjectsMover::OnButtonUp() {
    _pressed = false;
    ReleaseObjects();
}

void ButtonObjectsMover::OnPointerEnter() {
    if (_pressed) PressObjects();
}

void ButtonObjectsMover::OnPointerExit() {
    if (_pressed) ReleaseObjects();
}
