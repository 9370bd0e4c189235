/*
 * Builds three small hazard objects in code: each function creates the object, adds its components
 * and sets the values they start with. The bomb returns its game object, while the flash and the
 * sonar return their controllers, each already holding the image it drives.
 */
#include "content/SmallHazards.h"

#include "content/GameUi.h"
#include "core/Constants.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "gameplay/BombRotationHolder.h"
#include "gameplay/FlasherController.h"
#include "gameplay/SonarController.h"

namespace content {

namespace ui = engine::ui;

engine::GameObject* BuildBomb(engine::Engine& e, engine::GameObject* parent) {
    engine::GameObject* g = e.CreateObject("Bomb", parent);
    g->SetTag(Constants::kTagShark);
    auto* spr = g->AddComponent<engine::SpriteRenderer>();
    spr->sprite = "bomb";
    spr->size = {kBombSize, kBombSize};
    spr->sortingOrder = 6;
    auto* col = g->AddComponent<engine::CircleCollider2D>();
    col->radius = kBombSize * 0.36f; // the round body, not the fuse
    // The circle sits below the sprite's middle: with a size of 1 it reaches from -0.44 to 0.28,
    // which leaves the top of the picture harmless.
    col->offset = {0, -kBombSize * 0.08f};
    g->AddComponent<BombRotationHolder>();
    return g;
}

FlasherController* BuildFlasher(engine::Engine& e, engine::GameObject& canvas) {
    ui::RectTransform* rt = UiStretch(e, "Flasher", &canvas);
    engine::GameObject& g = rt->gameObject();
    g.SetActive(false);
    auto* fc = g.AddComponent<FlasherController>();
    fc->_image = UiImage(rt, "", uicolor::kWhite); // a plain white rectangle; takes no taps
    return fc;
}

SonarController* BuildSonar(engine::Engine& e, engine::GameObject& canvas, engine::Vec2 pos, float size) {
    ui::RectTransform* rt = UiElement(e, "Sonar", &canvas, {0.5f, 0.5f}, pos, {size, size});
    UiImage(UiStretch(e, "SonarBack", &rt->gameObject()), "sonar", uicolor::kDim);
    // The same sprite lies over the dim copy at the same size, so wherever the bright ring is not
    // filled the dim one shows through.
    ui::Image* ring = UiImage(UiStretch(e, "SonarRing", &rt->gameObject()), "sonar", uicolor::kWhite);
    ring->fillMethod = ui::FillMethod::Radial360;
    ring->fillOrigin = 2; // runs down from the top
    ring->fillClockwise = false;
    auto* sc = rt->gameObject().AddComponent<SonarController>();
    sc->sonarImage = ring;
    return sc;
}

} // namespace content
