// The start screen's side of the skin shop: opening it with the badge hand-off, closing it, and
// the played character's picture on the start screen.
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "frontend/SkinsShopController.h"
#include "frontend/StartUIController.h"

void StartUIController::OpenSkins() {
    engine::GameObject* node = _skinsShopNode.Get();
    if (!node) return;
    StatePersister* sp = _sp.Get();
    // The skin button showed the badge for an affordable character: the shop is where it leads,
    // so that badge has done its work for good.
    if (_showingKlichnikForCoins && sp) sp->SetKlichnikShowedForCoins(true);
    PlayPopupSound();
    SetActive(_skinsShopNode, true); // fills or refreshes the cells at once
    if (auto* shop = node->GetComponent<SkinsShopController>()) shop->UpdateShopUnits(_showingKlichnikForCoins);
    _showingKlichnikForCoins = false;
}

void StartUIController::CloseSkins() { SetActive(_skinsShopNode, false); }

void StartUIController::SetupSkins() {
    StatePersister* sp = _sp.Get();
    engine::ui::Image* img = mainSkinImg.Get();
    if (!sp || !img || sp->chars.empty()) return;
    int row = sp->CurrentCharIndex();
    if (row < 0 || row >= static_cast<int>(sp->chars.size())) row = 0; // a stale index from an older table
    img->sprite = CharPicture(sp->chars[static_cast<size_t>(row)], false);
    img->preserveAspect = true;
}
