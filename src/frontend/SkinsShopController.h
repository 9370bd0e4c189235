// The skin shop: the window in which the player looks at the characters, opens them and picks
// the one to play. The cells sit on two pages of a horizontal scroll view; pressing a cell shows
// its character large (in the carousel above the cells) with its name and exactly one action
// button, chosen by how the character is got: buy for coins, watch videos, won from a chest,
// select it, or the mark that it is the one being played.
//
// The played character changes only by buying or by the select button; pressing a cell, or
// letting the carousel settle on a character, only shows it. The cells are filled once, on the
// first opening, the random character first; every later opening refreshes them. Closing marks
// every open character's cell as seen, which clears the chest characters' badge.
//
// Paging: the page index is the scroll view's horizontal normalised position (0 or 1). A release
// faster than _thresholdSpeed turns the page toward the flick; a slower one settles back on the
// page shown. Page moves ease out with a little overshoot over _timeToJustify seconds.
//
// A stored played character past the table (a table that shrank, a damaged store) counts as
// the first row here, as it does when a run starts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

class AdsManager;
class ScrollControllerNew;
class ShopUnit;
class StartUIController;
class StatePersister;

class SkinsShopController : public engine::Component {
public:
    static constexpr int kNumberOfGroups = 2; // pages

    // What the shop did, for tools: op is "open", "close", "press", "buy", "video", "select" or
    // "page"; row, page and price are -1 where they do not apply; videosLeft after a video.
    struct ShopEvent {
        std::string op;
        int row = -1;
        int page = -1;
        int price = -1;
        int videosLeft = -1;
    };
    engine::Event<const ShopEvent&> onShopEvent;

    engine::Ref<StartUIController> _uiController;
    std::vector<engine::Ref<ShopUnit>> _charUnitsBlock0, _charUnitsBlock1; // cells of page 0 and page 1
    engine::Ref<engine::GameObject> _buyButton;
    engine::Ref<engine::GameObject> _buyForVideosButton;
    engine::Ref<engine::GameObject> _selectButton;
    engine::Ref<engine::GameObject> _selectedButton;
    engine::Ref<engine::GameObject> _noVideosButton;
    engine::Ref<engine::GameObject> _getFromChestButton;
    engine::Ref<engine::ui::Text> _buyButtonText;         // the price
    static constexpr engine::Color kPriceTooDear{0.72f, 0.1f, 0.12f, 1}; // a price above the balance
    engine::Ref<engine::ui::Text> _buyForVideoButtonText; // the videos still needed
    engine::Ref<engine::ui::RectTransform> _mainCanvasTr;
    engine::Ref<engine::ui::LayoutElement> _groupLayoutElement; // one page; its preferred width is the page width
    engine::Ref<engine::ui::RectTransform> _contenTransform;    // the scroll view's content
    engine::Ref<engine::ui::ScrollRect> _scrollRect;
    engine::Ref<engine::ui::Image> _bigIcon;
    engine::Ref<engine::ui::Text> _selectedCharName;
    engine::ui::Look _bwMaterial = engine::ui::Look::BlackAndWhite; // big picture of a closed character
    float _timeToJustify = 1;                                       // seconds of a page move
    engine::tween::Ease _justifyEase = engine::tween::Ease::OutBack;
    float _thresholdSpeed = 100; // canvas units per second: a faster release turns the page

    // The pages inside the content, laid side by side on the first frame.
    std::array<engine::Ref<engine::ui::RectTransform>, kNumberOfGroups> _groupTransforms;
    // The carousel of big pictures above the cells, one element per row, and the pictures on
    // them; the shown row's picture is the big picture (_bigIcon follows it).
    engine::Ref<ScrollControllerNew> _carousel;
    std::vector<engine::Ref<engine::ui::Image>> _carouselIcons;

    // Handlers bound in the scene.
    void ShopUnitPressed(ShopUnit* unit);
    void BuyCoinsButtonPressed();
    void ViewVideoButtonPressed();
    void SelectButtonPressed();
    void OnValueChanged(engine::Vec2 position);
    void OnDragInit();
    void OnDragStart() {}
    void OnDragEnd();
    void Justify();
    void PlaySliderSound();

    // Internal, open for tests.
    void PrepareShopUnits();
    void UpdateShopUnits(bool markAvailableForCoins);
    void UpdateBuyButtons();
    void MarkAllOpenedChestChars();
    void MoveToGroupIndex(int containerIndex, bool quick);
    static int GetGroupIndexFromPos(engine::Vec2 position);
    void OnVideoViewed(bool viewed);

    int currentGroupIndex() const { return _currentGroupIndex; }
    int shownRow() const { return _selectedUnitGlobalIndex; }
    bool prepared() const { return _prepared; }
    // The coin price of a row by its tier.
    int PriceOf(int row) const;
    // The cell that shows a row, or null.
    ShopUnit* UnitForRow(int row) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    bool WantsUpdate() const override { return false; }

private:
    engine::Color _priceInk{};  // the price's own colour, read from the label
    bool _priceInkRead = false;
    int RowCount() const;
    int CurrentRow() const; // CurrentCharIndex, clamped to the table
    bool RowOpen(int row) const;
    void ForEachUnit(const std::function<void(ShopUnit&, int page)>& f) const;
    void SetCurrentGroup(int page);
    void Report(ShopEvent e) { onShopEvent.Raise(e); }

    engine::Ref<StatePersister> _sp;
    float _canvasWidth = 0, _groupWidth = 0, _contentWidth = 0; // canvas units
    int _currentGroupIndex = 0;
    engine::tween::TweenPtr _moveAction;
    bool _prepared = false;
    int _selectedUnitGlobalIndex = -1;
    int _videoRow = -1; // the row a requested video counts toward
    int _tokValue = 0, _tokInit = 0, _tokBegin = 0, _tokEnd = 0, _tokSettled = 0, _tokAds = 0;
    engine::Ref<AdsManager> _ads; // heard while the shop is open
};
