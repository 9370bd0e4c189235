// A pressable element: a click (press and release on it) raises onClick. While pressed its
// target image is tinted darker, and while not interactable it is dimmed and ignores the pointer
// altogether (the press still lands on it, so nothing below hears it either).
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class Image;

// Raised whenever a button's interactable state changes, in any engine; the object tells which
// (its engine() too). Handlers must unsubscribe before they go; the per-engine
// UiSystem::onInteractableChanged is the safer one to listen to.
Event<GameObject&, bool>& OnInteractableChanged();

class Button : public Component, public IPointerHandler {
public:
    Event<> onClick;
    Ref<Image> targetGraphic;      // tinted; the Image on this object when not set
    Color normalColor{1, 1, 1, 1}; // tints of the target image
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.8f, 0.8f, 0.8f, 0.5f};

    bool WantsUpdate() const override { return false; }

    bool interactable() const { return _interactable; }
    void SetInteractable(bool on);
    // Held down by the pointer, which is still over it.
    bool isPressed() const { return _down && _inside; }

    void Awake() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerEnter(const PointerEventData&) override;
    void OnPointerExit(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;

private:
    void ApplyTint();
    bool _interactable = true;
    bool _down = false;   // the press began on this button and has not been released
    bool _inside = false; // the pointer is over it
};

} // namespace engine::ui
