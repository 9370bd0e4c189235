// Building blocks of the start screen's interface, shared by the menu (StartScreen.cpp) and the
// economy's windows (EconomyUi.cpp): labels, buttons with their pictures and the wiring of a
// button to the controller.
#pragma once

#include <string>

#include "content/GameUi.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "frontend/StartUIController.h"

class ChestNodeController;
class SkinsShopController;

namespace content {

inline engine::ui::Text* Label(engine::Engine& e, const char* name, engine::GameObject* parent, engine::Vec2 anchor,
                               engine::Vec2 pos, engine::Vec2 size, float fontSize, const std::string& text,
                               engine::Color c = uicolor::kWhite, const char* font = "display") {
    return UiText(e, name, parent, anchor, pos, size, fontSize, text, c, font);
}

// A button with its picture; `icon` (if any) sits inside it at `iconAt`. Pressed, it shrinks;
// released, it springs back.
engine::ui::Button* Btn(engine::Engine& e, const char* name, engine::GameObject* parent, engine::Vec2 anchor,
                        engine::Vec2 pos, engine::Vec2 size, const std::string& sprite, engine::Color c,
                        const std::string& icon = {}, engine::Vec2 iconAt = {0, 0}, float iconSize = 0);

// Runs `f` on the controller when the button is clicked (nothing once the controller is gone).
template <class F>
void OnClick(engine::ui::Button* b, StartUIController* ui, F f) {
    engine::Ref<StartUIController> ref = ui;
    b->onClick.Subscribe([ref, f] {
        if (StartUIController* u = ref.Get()) f(*u);
    });
}

// The skin shop's window (starts closed) under `root`, wired to the controller; built after the
// menu and before the windows that open over it.
SkinsShopController* BuildSkinsShop(engine::Engine& e, engine::GameObject* root, StartUIController* ui);
// The coins window (starts closed) under `root`, wired to the controller.
void BuildCoinsWindow(engine::Engine& e, engine::GameObject* root, StartUIController* ui);
// The chest popup (starts closed) under `root`, wired to the controller.
ChestNodeController* BuildChestPopup(engine::Engine& e, engine::GameObject* root, StartUIController* ui);
// The gift button's two looks (ready and waiting with its countdown) inside the button.
void BuildGiftLooks(engine::Engine& e, engine::ui::Button* gift, StartUIController* ui);
// The flying coin and flying character templates, and the layer they fly in, above everything.
void BuildFlyingLayer(engine::Engine& e, engine::GameObject* root, StartUIController* ui);

// The chest's opening: "Boom" shakes the closed chest, throws its lid open with a flash and, at
// the reveal, calls the popup's SwitchToShowGift.
class ChestAnimController : public engine::AnimatorController {
public:
    static constexpr float kShakeTime = 0.55f; // seconds the shut chest shakes
    static constexpr float kOpenTime = 0.25f;  // seconds it shows open before the prize
    void OnParameter(engine::Animator& anim, int id) override;
    void Tick(engine::Animator& anim, float dt) override;

private:
    float _t = -1; // seconds into the opening; negative while none plays
};

} // namespace content
