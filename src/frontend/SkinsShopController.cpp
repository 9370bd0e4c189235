/*
 * Runs the skin shop window around one shared value, _selectedUnitGlobalIndex, the row being
 * shown. The first OnEnable fills the cells through PrepareShopUnits and later ones refresh them
 * through UpdateShopUnits; both go on to UpdateBuyButtons, which picks the action button. A cell
 * press or a settled carousel goes through ShopUnitPressed, while buying, selecting and a watched
 * video write to the state store first and redraw from it afterwards. Paging runs beside this: the
 * scroll view's events set _currentGroupIndex, and MoveToGroupIndex owns the one tween that moves
 * the view.
 */
#include "frontend/SkinsShopController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/MyDebug.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Text.h"
#include "engine/tween/TweenManager.h"
#include "frontend/ScrollControllerNew.h"
#include "frontend/ShopUnit.h"
#include "frontend/StartUIController.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"

namespace {

// Calls SetActive only when the state differs, so repeating a value costs nothing. A null
// reference is skipped, which lets a scene leave a button out.
void Show(const engine::Ref<engine::GameObject>& g, bool on) {
    if (engine::GameObject* p = g.Get(); p && p->activeSelf() != on) p->SetActive(on);
}

} // namespace

// ---- lifecycle ------------------------------------------------------------------------------------

void SkinsShopController::Awake() {
    if (auto* tb = Toolbox::Instance()) _sp = tb->statePersister;
    // The handlers hold a reference and look it up at each call instead of capturing this, so a
    // call that finds no component does nothing.
    engine::Ref<SkinsShopController> self = this;
    if (engine::ui::ScrollRect* sr = _scrollRect.Get()) {
        _tokValue = sr->onValueChanged.Subscribe([self](engine::Vec2 p) {
            if (auto* s = self.Get()) s->OnValueChanged(p);
        });
        _tokInit = sr->onInitializePotentialDrag.Subscribe([self](const engine::ui::PointerEventData&) {
            if (auto* s = self.Get()) s->OnDragInit();
        });
        _tokBegin = sr->onBeginDrag.Subscribe([self](const engine::ui::PointerEventData&) {
            if (auto* s = self.Get()) s->OnDragStart();
        });
        _tokEnd = sr->onEndDrag.Subscribe([self](const engine::ui::PointerEventData&) {
            if (auto* s = self.Get()) s->OnDragEnd();
        });
    }
    // A carousel that settles on a character shows it as a press of its cell would.
    if (ScrollControllerNew* c = _carousel.Get()) {
        _tokSettled = c->onSettled.Subscribe([self](int row) {
            SkinsShopController* s = self.Get();
            // ShopUnitPressed itself sends the carousel to the row. It stores the row before doing
            // so, and this test then drops the settle that follows; without it the press sound and
            // the "press" event would come twice.
            if (!s || row == s->_selectedUnitGlobalIndex) return;
            if (ShopUnit* unit = s->UnitForRow(row)) s->ShopUnitPressed(unit);
        });
    }
}

// Gives back the tokens taken in Awake. The ad token is not among them: it is taken in OnEnable
// and given back in OnDisable.
void SkinsShopController::OnDestroy() {
    if (engine::ui::ScrollRect* sr = _scrollRect.Get()) {
        sr->onValueChanged.Unsubscribe(_tokValue);
        sr->onInitializePotentialDrag.Unsubscribe(_tokInit);
        sr->onBeginDrag.Unsubscribe(_tokBegin);
        sr->onEndDrag.Unsubscribe(_tokEnd);
    }
    if (ScrollControllerNew* c = _carousel.Get()) c->onSettled.Unsubscribe(_tokSettled);
}

void SkinsShopController::OnEnable() {
    // A video that becomes ready while the shop is open brings the video button back: right
    // after a video the next one is still loading, and the no-videos mark would stay otherwise.
    if (AdsManager* ads = AdsManager::Instance()) {
        // Kept so that OnDisable unsubscribes from the very manager that issued the token.
        _ads = ads;
        engine::Ref<SkinsShopController> self = this;
        _tokAds = ads->onAdEvent.Subscribe([self](const std::string& op, float) {
            if (op != "loaded") return;
            if (SkinsShopController* s = self.Get(); s && s->_prepared) s->UpdateBuyButtons();
        });
    }
    // _prepared turns true only at the end of a filling, so an opening without a state store
    // leaves it false and the next one takes this branch again.
    if (!_prepared) {
        PrepareShopUnits();
    } else {
        UpdateShopUnits(false);
        // The carousel comes back on the character shown when the window closed.
        if (ScrollControllerNew* c = _carousel.Get()) c->MoveToObject(_selectedUnitGlobalIndex);
    }
    Report({"open", _selectedUnitGlobalIndex, _currentGroupIndex});
}

// Also runs when SelectButtonPressed deactivates the window, so closing by selecting marks the
// cells and reports "close" like any other way of closing.
void SkinsShopController::OnDisable() {
    if (AdsManager* ads = _ads.Get()) ads->onAdEvent.Unsubscribe(_tokAds);
    _ads.Reset();
    MarkAllOpenedChestChars();
    Report({"close", _selectedUnitGlobalIndex, _currentGroupIndex});
}

void SkinsShopController::Start() {
    if (engine::ui::RectTransform* canvas = _mainCanvasTr.Get()) _canvasWidth = canvas->WorldRect().w;
    if (engine::ui::LayoutElement* page = _groupLayoutElement.Get()) _groupWidth = page->PreferredWidth();
    // The spare width, canvas minus page, leaves room to centre the outer pages. With a canvas of
    // 1000 and pages of 800 the content is 2 * 800 + 200 = 1800 wide and the pages start at 100
    // and 900. In a view as wide as the canvas the scroll range is then 800, exactly one page, so
    // normalised positions 0 and 1 each centre a page.
    _contentWidth = kNumberOfGroups * _groupWidth + (_canvasWidth - _groupWidth);
    if (engine::ui::RectTransform* content = _contenTransform.Get()) content->sizeDelta.x = _contentWidth;
    // The pages side by side, the first one centred in the view at position 0.
    for (int i = 0; i < kNumberOfGroups; ++i) {
        engine::ui::RectTransform* page = _groupTransforms[static_cast<size_t>(i)].Get();
        if (!page) continue;
        // Anchor and pivot both sit on the left edge, so anchoredPosition.x is the distance from
        // the content's left side to the page's left side, as the formula below assumes.
        page->anchorMin = page->anchorMax = {0, 0.5f};
        page->pivot = {0, 0.5f};
        page->anchoredPosition.x = (_canvasWidth - _groupWidth) / 2 + static_cast<float>(i) * _groupWidth;
        page->sizeDelta.x = _groupWidth;
    }
    MoveToGroupIndex(_currentGroupIndex, true);
}

// ---- rows -------------------------------------------------------------------------------------------

int SkinsShopController::RowCount() const {
    const StatePersister* sp = _sp.Get();
    return sp ? static_cast<int>(sp->chars.size()) : 0;
}

// Returns -1 only when there is no store or the table is empty. Otherwise the result is a valid
// row: a stored index of 12 in a table of 10 gives 0.
int SkinsShopController::CurrentRow() const {
    const StatePersister* sp = _sp.Get();
    const int n = RowCount();
    if (!sp || n == 0) return -1;
    const int i = sp->CurrentCharIndex();
    return i >= 0 && i < n ? i : 0;
}

// A row counts as open when the store says so or when the menu's debugOpenAllChars is set. The
// flag changes only the answer here; nothing is written to the store.
bool SkinsShopController::RowOpen(int row) const {
    const StatePersister* sp = _sp.Get();
    if (!sp || row < 0 || row >= RowCount()) return false;
    const StartUIController* ui = _uiController.Get();
    return sp->IfCharOpened(sp->chars[static_cast<size_t>(row)].name) || (ui && ui->debugOpenAllChars);
}

// A row outside the table costs 0, so callers check the range before they treat the result as a
// price. Any tier other than LowPrice gets the high price.
int SkinsShopController::PriceOf(int row) const {
    const StatePersister* sp = _sp.Get();
    if (!sp || row < 0 || row >= RowCount()) return 0;
    return sp->chars[static_cast<size_t>(row)].priceTier == PriceTier::LowPrice ? sp->Tunables().LowPriceTier()
                                                                                : sp->Tunables().HighPriceTier();
}

// ForEachUnit cannot be stopped early, so the first match is kept and later ones are ignored.
// Empty cells carry -1, which a negative row would match; the last line turns that into null.
ShopUnit* SkinsShopController::UnitForRow(int row) const {
    ShopUnit* found = nullptr;
    ForEachUnit([&](ShopUnit& u, int) {
        if (!found && u.globalIndex == row) found = &u;
    });
    return row >= 0 ? found : nullptr;
}

// Visits page 0 before page 1, each in list order, and passes the page number along. Null entries
// are skipped, but cells without a row are visited, so callbacks test globalIndex before using it
// as an index.
void SkinsShopController::ForEachUnit(const std::function<void(ShopUnit&, int)>& f) const {
    for (const auto& u : _charUnitsBlock0)
        if (ShopUnit* p = u.Get()) f(*p, 0);
    for (const auto& u : _charUnitsBlock1)
        if (ShopUnit* p = u.Get()) f(*p, 1);
}

// ---- filling and refreshing -------------------------------------------------------------------------

void SkinsShopController::PrepareShopUnits() {
    StatePersister* sp = _sp.Get();
    if (!sp) {
        engine().log.Error("Shop: no state store; the cells stay empty");
        return;
    }
    const int n = RowCount();
    const int current = CurrentRow();
    auto name = [](ShopUnit& u) { u.gameObject().SetName("ShopUnit" + std::to_string(u.globalIndex)); };
    // Both passes share these counters, so pass 2 goes on after the cells that pass 1 took. With
    // 10 rows, the random one last, and 6 cells on page 0, row 9 takes cell 0, rows 0 to 4 fill
    // the rest of the page and rows 5 to 8 go to page 1.
    size_t next0 = 0, next1 = 0;
    // Pass 1: the random character takes the first cells of page 0.
    for (int row = 0; row < n; ++row) {
        const CharInfo& c = sp->chars[static_cast<size_t>(row)];
        if (c.ability != CharAbility::RandomChar || next0 >= _charUnitsBlock0.size()) continue;
        // The counter moves on even when the entry is null: that place is used up and the row gets
        // no cell.
        ShopUnit* u = _charUnitsBlock0[next0++].Get();
        if (!u) continue;
        u->globalIndex = row;
        u->icon = c.shopSprite;
        u->shopGroup = 0;
        name(*u);
        if (row == current) {
            u->SetCurrent(true);
            u->SetSelected(true);
            _selectedUnitGlobalIndex = row;
        }
    }
    // Pass 2: every row but the last (the random one, placed above) in order, page 0 then page 1.
    for (int row = 0; row + 1 < n; ++row) {
        const CharInfo& c = sp->chars[static_cast<size_t>(row)];
        ShopUnit* u = nullptr;
        int page = 0;
        if (next0 < _charUnitsBlock0.size()) {
            u = _charUnitsBlock0[next0++].Get();
        } else if (next1 < _charUnitsBlock1.size()) {
            u = _charUnitsBlock1[next1++].Get();
            page = 1;
        } else {
            MyDebug::Log("Shop: no cell left for row " + std::to_string(row));
            continue;
        }
        if (!u) continue;
        u->icon = c.shopSprite;
        u->globalIndex = row;
        u->shopGroup = page;
        u->howToget = c.howToGet;
        name(*u);
        u->SetOpened(RowOpen(row));
        // The shop opens on the character being played, so its cell is both current and selected.
        if (row == current) {
            u->SetCurrent(true);
            u->SetSelected(true);
            _selectedUnitGlobalIndex = row;
        }
        u->UpdateUnit();
    }
    // Cells no row reached stay empty and hidden.
    ForEachUnit([](ShopUnit& u, int) {
        if (u.globalIndex < 0) u.gameObject().SetActive(false);
    });
    // The played row may have received no cell. It is still the shown row, since the buttons work
    // from the row and not from a cell.
    if (_selectedUnitGlobalIndex < 0) _selectedUnitGlobalIndex = current;
    _prepared = true;
    // Comes last because it reads the shown row settled just above.
    UpdateBuyButtons();
}

// Redraws everything that depends on the store: cells, name, pictures, buttons and the menu's
// badge. Callers change the store or the shown row first and then call this. With
// markAvailableForCoins false, the badges on page 0 are only cleared.
void SkinsShopController::UpdateShopUnits(bool markAvailableForCoins) {
    StatePersister* sp = _sp.Get();
    if (!sp || RowCount() == 0) return;
    const int current = CurrentRow();
    const int coins = sp->TotalCoins();
    ForEachUnit([&](ShopUnit& u, int page) {
        if (u.globalIndex < 0 || u.globalIndex >= RowCount()) return;
        const int row = u.globalIndex;
        u.SetSelected(row == _selectedUnitGlobalIndex);
        u.SetCurrent(row == current);
        // Has to precede the badge test below, which reads Opened() from the cell.
        u.SetOpened(RowOpen(row));
        if (page != 0) return; // badges live on page 0 only
        u.DisableKlichnik();
        const CharInfo& c = sp->chars[static_cast<size_t>(row)];
        // The badge asks for a closed coin character that is not open from the start and that the
        // balance covers. A balance equal to the price is enough: 500 coins light the badge of a
        // 500 coin character, 499 do not.
        if (markAvailableForCoins && !u.Opened() && c.howToGet == HowToGet::ForCoins && !c.openedFromStart &&
            coins >= PriceOf(row))
            u.EnableKlichnik();
    });
    // The table is known not to be empty here, so CurrentRow gives a valid row and the index into
    // chars below stays in range.
    if (_selectedUnitGlobalIndex < 0 || _selectedUnitGlobalIndex >= RowCount()) _selectedUnitGlobalIndex = current;
    const int shown = _selectedUnitGlobalIndex;
    const CharInfo& c = sp->chars[static_cast<size_t>(shown)];
    if (engine::ui::Text* t = _selectedCharName.Get()) t->SetText(engine::Uppercased(c.name));
    // Each carousel picture takes the look of its row; the shown row's one is the big picture.
    for (size_t i = 0; i < _carouselIcons.size(); ++i)
        if (engine::ui::Image* img = _carouselIcons[i].Get())
            img->material = RowOpen(static_cast<int>(i)) ? engine::ui::Look::Normal : _bwMaterial;
    // When the row has no picture in the carousel, _bigIcon keeps its earlier target, and that
    // image takes this row's sprite instead.
    if (static_cast<size_t>(shown) < _carouselIcons.size() && _carouselIcons[static_cast<size_t>(shown)])
        _bigIcon = _carouselIcons[static_cast<size_t>(shown)];
    if (engine::ui::Image* big = _bigIcon.Get()) {
        // A character without a large picture shows its shop picture.
        big->overrideSprite = c.bigSprite.empty() ? c.shopSprite : c.bigSprite;
        big->material = RowOpen(shown) ? engine::ui::Look::Normal : _bwMaterial;
    }
    UpdateBuyButtons();
    if (StartUIController* ui = _uiController.Get()) ui->UpdateSkinsNotif();
}

// Hides all six buttons first, so each early return leaves at most one showing. The order of the
// tests matters: the played row is usually open too, and would get the select button if RowOpen
// were asked first.
void SkinsShopController::UpdateBuyButtons() {
    Show(_buyButton, false);
    Show(_buyForVideosButton, false);
    Show(_selectButton, false);
    Show(_selectedButton, false);
    Show(_noVideosButton, false);
    Show(_getFromChestButton, false);
    StatePersister* sp = _sp.Get();
    const int row = _selectedUnitGlobalIndex;
    if (!sp || row < 0 || row >= RowCount()) return;
    if (row == CurrentRow()) {
        Show(_selectedButton, true);
        return;
    }
    if (RowOpen(row)) {
        Show(_selectButton, true);
        return;
    }
    switch (sp->chars[static_cast<size_t>(row)].howToGet) {
    case HowToGet::ForCoins:
        Show(_buyButton, true);
        if (engine::ui::Text* t = _buyButtonText.Get()) {
            t->SetText(std::to_string(PriceOf(row)));
            // Too dear reads as such; the press still leads to the coins window.
            if (!_priceInkRead) {
                _priceInk = t->color;
                _priceInkRead = true;
            }
            t->color = sp->TotalCoins() >= PriceOf(row) ? _priceInk : kPriceTooDear;
        }
        break;
    case HowToGet::ForVideo: {
        AdsManager* ads = AdsManager::Instance();
        // Both conditions are needed: a video ready to play and the store still allowing one
        // today. If either fails, the no-videos mark takes the button's place until the next
        // refresh.
        if (ads && ads->IsRewardedAdAvailable() && sp->CanShowVideoToday()) {
            Show(_buyForVideosButton, true);
            if (engine::ui::Text* t = _buyForVideoButtonText.Get())
                t->SetText(std::to_string(sp->GetVideosForCharIndex(row)));
        } else {
            Show(_noVideosButton, true);
        }
        break;
    }
    case HowToGet::FromChest: Show(_getFromChestButton, true); break;
    case HowToGet::Subscription: break; // always open: the select button above
    }
}

void SkinsShopController::MarkAllOpenedChestChars() {
    StatePersister* sp = _sp.Get();
    if (!sp) return;
    // Every open row but the first: the chest characters among them stop asking for a look.
    ForEachUnit([&](ShopUnit& u, int) {
        // Asks the store directly and not RowOpen, so characters that only debugOpenAllChars shows
        // as open are not marked as seen.
        if (u.globalIndex > 0 && u.globalIndex < RowCount() &&
            sp->IfCharOpened(sp->chars[static_cast<size_t>(u.globalIndex)].name))
            sp->TapChestChar(u.globalIndex);
    });
    // Cleared before UpdateSkinsNotif, so that the menu's badge is worked out from the new state.
    sp->SetMustShowKlichnikForChar(false);
    if (StartUIController* ui = _uiController.Get()) ui->UpdateSkinsNotif();
}

// ---- the player's presses -----------------------------------------------------------------------------

void SkinsShopController::ShopUnitPressed(ShopUnit* unit) {
    StatePersister* sp = _sp.Get();
    if (!unit || !sp || unit->globalIndex < 0 || unit->globalIndex >= RowCount()) return;
    const int row = unit->globalIndex;
    if (SoundManager* sm = Toolbox::Sound()) sm->PlayCharSound(row);
    unit->DisableKlichnik();
    if (sp->chars[static_cast<size_t>(row)].howToGet == HowToGet::FromChest) sp->TapChestChar(row);
    _selectedUnitGlobalIndex = row;
    UpdateShopUnits(false);
    if (ScrollControllerNew* c = _carousel.Get()) c->MoveToObject(row);
    Report({"press", row, unit->shopGroup});
    // A row shown through the carousel can have its cell on the other page, so the pages follow.
    // The "press" event comes out before the "page" event.
    if (unit->shopGroup != _currentGroupIndex) {
        SetCurrentGroup(unit->shopGroup);
        MoveToGroupIndex(unit->shopGroup, false);
    }
}

void SkinsShopController::BuyCoinsButtonPressed() {
    StatePersister* sp = _sp.Get();
    const int row = _selectedUnitGlobalIndex;
    if (!sp || row < 0 || row >= RowCount()) return;
    // The conditions behind the buy button are tested again here, so a press that arrives for an
    // open or non-coin row takes no coins.
    if (sp->chars[static_cast<size_t>(row)].howToGet != HowToGet::ForCoins || RowOpen(row)) return;
    const int price = PriceOf(row);
    StartUIController* ui = _uiController.Get();
    if (sp->TotalCoins() < price) {
        // Too few coins: the coins window opens over the shop, which stays.
        if (ui) ui->OpenCoins();
        return;
    }
    if (SoundManager* sm = Toolbox::Sound()) sm->PlayButtonSound();
    // The change object lives until the method returns, so the new played character and the seen
    // marks fall within it as well.
    const StatePersister::Change change(*sp); // the coins paid and the character opened, saved together
    sp->SetTotalCoins(sp->TotalCoins() - price);
    sp->OpenChar(sp->chars[static_cast<size_t>(row)].name);
    // Has to come before UpdateShopUnits: once the bought row is the current one, the refresh
    // replaces the buy button with the selected mark.
    sp->SetCurrentCharIndex(row);
    MarkAllOpenedChestChars();
    UpdateShopUnits(false);
    if (ui) {
        ui->UpdateSkinButtonAfterSelect();
        ui->SetupSkins();
        // By this time the balance in the store is already lowered by the price.
        ui->SpendCoins(price);
    }
    Report({"buy", row, -1, price});
}

// Only asks for the video. The count changes in OnVideoViewed, which may come after the player has
// moved on to another character.
void SkinsShopController::ViewVideoButtonPressed() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads || !ads->IsRewardedAdAvailable()) return;
    // The video counts toward the character shown when it was asked for.
    _videoRow = _selectedUnitGlobalIndex;
    engine::Ref<SkinsShopController> self = this;
    ads->ShowRewardedVideo([self](bool viewed) {
        if (auto* s = self.Get()) s->OnVideoViewed(viewed);
    });
}

void SkinsShopController::OnVideoViewed(bool viewed) {
    StatePersister* sp = _sp.Get();
    const int row = _videoRow >= 0 ? _videoRow : _selectedUnitGlobalIndex;
    // Reset before the checks, so a video broken off does not leave its row behind for a later
    // call.
    _videoRow = -1;
    if (!viewed || !sp || row < 0 || row >= RowCount()) return;
    // Not counted toward the day's video limit, and an opened character is not selected.
    bool opened = false;
    {
        // The inner block ends the change before the redraw and the event, which then work on the
        // finished state.
        const StatePersister::Change change(*sp); // a watched video is kept even if the game is killed now
        opened = sp->VideoViewedForChar(row);
    }
    // An opened character changes its cell, its picture and its button, so all are redrawn.
    // Otherwise only the number of videos left is different, and the buttons are enough.
    if (opened) UpdateShopUnits(false);
    else UpdateBuyButtons();
    Report({"video", row, -1, -1, sp->GetVideosForCharIndex(row)});
}

void SkinsShopController::SelectButtonPressed() {
    StatePersister* sp = _sp.Get();
    const int row = _selectedUnitGlobalIndex;
    if (!sp || row < 0 || row >= RowCount() || !RowOpen(row)) return;
    sp->SetCurrentCharIndex(row);
    UpdateShopUnits(false);
    if (StartUIController* ui = _uiController.Get()) {
        ui->UpdateSkinButtonAfterSelect();
        ui->SetupSkins();
    }
    Report({"select", row});
    // Last, since it runs OnDisable: listeners get "select" before "close", and the menu already
    // has the new skin when the window goes.
    gameObject().SetActive(false);
}

// ---- paging ----------------------------------------------------------------------------------------------

int SkinsShopController::GetGroupIndexFromPos(engine::Vec2 position) { return position.x <= 0.5f ? 0 : 1; }

void SkinsShopController::SetCurrentGroup(int page) {
    // Setting the same page again reports nothing, so each "page" event means a real change.
    if (page == _currentGroupIndex) return;
    _currentGroupIndex = page;
    Report({"page", -1, page});
}

// Called for every move of the scroll view, by finger or by tween. The page changes when the
// position crosses 0.5: 0.5 is still page 0 and 0.51 is page 1. The overshoot of a page move, say
// 1.05, stays on page 1, so it makes no second sound.
void SkinsShopController::OnValueChanged(engine::Vec2 position) {
    const int page = GetGroupIndexFromPos(position);
    if (page == _currentGroupIndex) return;
    SetCurrentGroup(page);
    PlaySliderSound();
}

void SkinsShopController::OnDragInit() {
    // Stops a running page move as soon as the view is touched; otherwise the tween would go on
    // writing the position against the finger.
    if (_moveAction) _moveAction->Kill(false);
    _moveAction.reset();
}

void SkinsShopController::OnDragEnd() {
    const engine::ui::ScrollRect* sr = _scrollRect.Get();
    const float v = sr ? sr->velocity().x : 0;
    // With the threshold at 100, a release at -250 on page 0 goes to page 1 and one at -40
    // settles. The index may already have changed during the drag, so a slow drag past the middle
    // settles on the new page.
    if (std::fabs(v) > _thresholdSpeed) {
        // A flick to the left shows the next page, to the right the previous one; toward the end
        // of the row at its first or last page it does nothing.
        if (v < 0 && _currentGroupIndex < kNumberOfGroups - 1) MoveToGroupIndex(_currentGroupIndex + 1, false);
        else if (v > 0 && _currentGroupIndex > 0) MoveToGroupIndex(_currentGroupIndex - 1, false);
    } else {
        MoveToGroupIndex(_currentGroupIndex, false);
    }
}

void SkinsShopController::MoveToGroupIndex(int containerIndex, bool quick) {
    // The earlier move is dropped first, so two tweens never write the position at once.
    if (_moveAction) _moveAction->Kill(false);
    _moveAction.reset();
    engine::ui::ScrollRect* sr = _scrollRect.Get();
    if (!sr) return;
    // The index serves directly as the normalised position, which holds only for two pages. With
    // three, page 1 would have to sit at 0.5, and GetGroupIndexFromPos would need other limits
    // too.
    const float target = static_cast<float>(containerIndex);
    if (quick) {
        sr->SetHorizontalNormalizedPosition(target);
        return;
    }
    // The tween reads and writes through this reference, so its steps do nothing once the scroll
    // view cannot be found.
    engine::Ref<engine::ui::ScrollRect> view = sr;
    _moveAction = engine().tweens().To<float>([view] { return view ? view->horizontalNormalizedPosition() : 0.0f; },
                                              [view](float x) {
                                                  if (auto* v = view.Get()) v->SetHorizontalNormalizedPosition(x);
                                              },
                                              target, _timeToJustify);
    _moveAction->SetEase(_justifyEase).SetUpdate(true).SetTarget(this);
}

void SkinsShopController::Justify() { MoveToGroupIndex(_currentGroupIndex, false); }

void SkinsShopController::PlaySliderSound() {
    if (SoundManager* sm = Toolbox::Sound()) sm->PlaySliderSound();
}
