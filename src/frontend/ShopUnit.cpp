/*
 * Draws one shop cell from its public fields and three private flags. Each flag setter stores its
 * value and runs UpdateUnit, which repaints picture, highlight, frame and corner label together.
 * The public fields have no setter, so a new icon or howToget shows only after the next
 * UpdateUnit. The badge stays out of that repaint and has its own two switches.
 */
#include "frontend/ShopUnit.h"

#include "engine/Engine.h"

void ShopUnit::SetSelected(bool v) {
    _selected = v;
    UpdateUnit();
}

void ShopUnit::SetOpened(bool v) {
    _opened = v;
    UpdateUnit();
}

void ShopUnit::SetCurrent(bool v) {
    _current = v;
    UpdateUnit();
}

void ShopUnit::UpdateUnit() {
    if (engine::ui::Image* img = _icon.Get()) {
        img->sprite = icon;
        img->SetEnabled(!icon.empty());
        img->material = _opened ? engine::ui::Look::Normal : _closedMaterial;
    }
    if (engine::ui::Image* sel = _selectedImage.Get()) sel->SetEnabled(_selected);
    if (engine::ui::Image* frame = _frameImage.Get())
        frame->color = _current ? _frameCurrentColor : engine::Color{1, 1, 1, 1};
    engine::ui::Image* label = _labelImage.Get();
    if (!label) return;
    switch (howToget) {
    // Returns at once, because the line after the switch would turn the label on again.
    case HowToGet::ForCoins: label->SetEnabled(false); return;
    case HowToGet::ForVideo: label->overrideSprite = _freeSprite; break;
    case HowToGet::FromChest: label->overrideSprite = _chestSprite; break;
    case HowToGet::Subscription: label->overrideSprite = _vipSprite; break;
    default:
        // A kind this cell has no label for (a newer table, a damaged value): say so and show none,
        // rather than stop the shop.
        engine().log.Error("Shop: cell of row " + std::to_string(globalIndex) + " has an unknown way of getting (" +
                           std::to_string(static_cast<int>(howToget)) + "); no corner label");
        label->SetEnabled(false);
        return;
    }
    label->SetEnabled(true);
}

void ShopUnit::EnableKlichnik() {
    // An absent badge is skipped, and one already shown is not activated twice.
    if (engine::GameObject* k = _klichnik.Get(); k && !k->activeSelf()) k->SetActive(true);
}

void ShopUnit::DisableKlichnik() {
    if (engine::GameObject* k = _klichnik.Get(); k && k->activeSelf()) k->SetActive(false);
}

bool ShopUnit::klichnikShown() const {
    const engine::GameObject* k = _klichnik.Get();
    return k && k->activeSelf();
}
