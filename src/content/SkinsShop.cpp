// The skin shop's window: the carousel of big pictures with the shown character's name and its
// action button, and below them the cells on two pages of a scroll view. It covers the start
// screen below the top bar, so the coin counter stays in sight (and counts down on a purchase)
// and the settings and coins windows open over it. Laid out on the 1080 x 1920 reference canvas.
// The buttons scripts press are "SkinsCloseButton", the cells "ShopUnit<row>" (named when the
// shop first fills them), "BuyButton", "BuyForVideosButton", "SelectButton", "SelectedButton",
// "NoVideosButton" and "GetFromChestButton".
#include <string>
#include <vector>

#include "content/StartScreenParts.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "frontend/ScrollControllerNew.h"
#include "frontend/ShopUnit.h"
#include "frontend/SkinsShopController.h"
#include "ui/NodeScaleOpenScript.h"

namespace content {

namespace {

using engine::Color;
using engine::Vec2;
namespace ui = engine::ui;
using namespace uicolor;

constexpr float kTopBar = 240;    // canvas units of the menu's top bar left in sight
constexpr int kCellsPerPage = 8;  // two rows of four: two pages hold the sixteen rows
constexpr float kCell = 220;      // canvas units, a cell's side
constexpr float kCellGap = 24;    // canvas units between cells
constexpr float kPageWidth = 960; // canvas units; the next page peeks in at the side
// Heights are from the window's middle, so that on a taller screen the shop stays together and
// the room left over goes above and below it.
constexpr float kPagesY = -440;        // canvas units: the pages' centre
constexpr float kCarouselY = 450;      // canvas units: the carousel's centre line
constexpr float kNameY = 150;          // canvas units: the shown character's name
constexpr float kButtonsY = -10;       // canvas units: the action buttons
constexpr float kDotsY = -730;         // canvas units: the page dots
constexpr float kCarouselHeight = 560; // canvas units: room for the centre picture at twice its size
constexpr float kElement = 240;        // canvas units, a carousel element's side
// The centre element is drawn at twice its side and its neighbour at up to its own, so from centre
// to centre there must be room for one and a half sides, and a little air besides; closer, the
// pictures cover one another at rest and all through a swipe. (The carousel grows elements within
// a quarter of the strip's width, 270 units on the 1080 wide canvas: less than this step, so the
// neighbour is at its own size when the centre is at twice its.)
constexpr float kCarouselGap = kElement / 2 + 24; // canvas units between elements
constexpr Color kShopBack{0.11f, 0.11f, 0.25f, 1};
constexpr Color kSelectedMark{0.16f, 0.16f, 0.36f, 1};

ShopUnit* BuildCell(engine::Engine& e, engine::GameObject* page, int index, SkinsShopController* shop) {
    const int col = index % 4, row = index / 4;
    const Vec2 at{(static_cast<float>(col) - 1.5f) * (kCell + kCellGap),
                  (0.5f - static_cast<float>(row)) * (kCell + kCellGap)};
    ui::RectTransform* rt = UiElement(e, "ShopUnitEmpty", page, {0.5f, 0.5f}, at, {kCell, kCell});
    engine::GameObject* cell = &rt->gameObject();
    auto* unit = cell->AddComponent<ShopUnit>();
    unit->_frameImage = UiImage(rt, "ui_cell", kWhite, true);
    unit->_frameCurrentColor = kGold;
    ui::Image* ring = UiImage(UiElement(e, "SelectedImage", cell, {0.5f, 0.5f}, {0, 0}, {kCell + 24, kCell + 24}),
                              "ui_cell_ring", kWhite);
    ring->SetEnabled(false);
    unit->_selectedImage = ring;
    ui::Image* icon = UiImage(UiElement(e, "Icon", cell, {0.5f, 0.5f}, {0, 4}, {168, 168}), "", kWhite);
    icon->preserveAspect = true;
    unit->_icon = icon;
    ui::Image* label = UiImage(UiElement(e, "LabelImage", cell, {0.5f, 0.5f}, {76, 76}, {80, 80}), "", kWhite);
    label->SetEnabled(false);
    unit->_labelImage = label;
    unit->_freeSprite = "label_free";
    unit->_chestSprite = "label_chest";
    unit->_vipSprite = "label_vip";
    ui::RectTransform* badge = UiElement(e, "Klichnik", cell, {0.5f, 0.5f}, {-78, 78}, {70, 70});
    UiImage(badge, "ui_badge", kRed);
    Label(e, "KlichnikText", &badge->gameObject(), {0.5f, 0.5f}, {0, 2}, {70, 70}, 50, "!");
    badge->gameObject().SetActive(false);
    unit->_klichnik = &badge->gameObject();
    auto* button = cell->AddComponent<ui::Button>();
    engine::Ref<SkinsShopController> shopRef = shop;
    engine::Ref<ShopUnit> unitRef = unit;
    button->onClick.Subscribe([shopRef, unitRef] {
        if (SkinsShopController* s = shopRef.Get()) s->ShopUnitPressed(unitRef.Get());
    });
    return unit;
}

// One of the six action buttons, all in the same place; a text on it when `text` is given.
ui::Button* ActionButton(engine::Engine& e, const char* name, engine::GameObject* parent, Color c,
                         const std::string& icon, const std::string& text, ui::Text** textOut = nullptr,
                         Color textColor = kWhite) {
    const bool withIcon = !icon.empty();
    ui::Button* b = Btn(e, name, parent, {0.5f, 0.5f}, {0, kButtonsY}, {620, 170}, "ui_button", c, icon, {-200, 4},
                        withIcon ? 104 : 0);
    ui::Text* t =
        Label(e, (std::string(name) + "Text").c_str(), &b->gameObject(), {0.5f, 0.5f}, {withIcon ? 64.0f : 0.0f, 4},
              {withIcon ? 400.0f : 580.0f, 140}, withIcon ? 76 : 72, text, textColor);
    if (textOut) *textOut = t;
    b->gameObject().SetActive(false);
    return b;
}

} // namespace

SkinsShopController* BuildSkinsShop(engine::Engine& e, engine::GameObject* root, StartUIController* ctl) {
    ui::RectTransform* windowRt = UiStretch(e, "SkinsShopNode", root);
    windowRt->sizeDelta.y = -kTopBar; // the top bar stays in sight
    windowRt->pivot = {0.5f, 0};
    engine::GameObject* window = &windowRt->gameObject();
    window->SetActive(false);
    UiImage(windowRt, "", kShopBack, true); // keeps taps off the menu below
    ctl->_skinsShopNode = window;
    auto* shop = window->AddComponent<SkinsShopController>();
    shop->_uiController = ctl;
    shop->_mainCanvasTr = root->GetComponent<ui::RectTransform>();

    Label(e, "SkinsTitle", window, {0.5f, 1}, {-60, -80}, {760, 110}, 84, "CHARACTERS");
    ui::Button* close = Btn(e, "SkinsCloseButton", window, {1, 1}, {-110, -80}, {130, 130}, "icon_close", kWhite);
    OnClick(close, ctl, [](StartUIController& u) {
        u.PlayBtnSound();
        u.CloseSkins();
    });

    // The carousel: a strip as wide as the screen, one big picture per row of the table.
    ui::RectTransform* band = UiElement(e, "Carousel", window, {0, 0.5f}, {0, kCarouselY}, {0, kCarouselHeight});
    band->anchorMax = {1, 0.5f};
    band->pivot = {0, 0.5f};
    UiImage(band, "", {0, 0, 0, 0}, true); // catches the drags
    auto* carousel = band->gameObject().AddComponent<ScrollControllerNew>();
    carousel->_spacing = kCarouselGap;
    const StatePersister* sp = Toolbox::Instance() ? Toolbox::Instance()->statePersister.Get() : nullptr;
    const size_t rows = sp ? sp->chars.size() : 0;
    for (size_t i = 0; i < rows; ++i) {
        const CharInfo& c = sp->chars[i];
        ui::RectTransform* el = UiElement(
            e, ("CarouselElement" + std::to_string(i)).c_str(), &band->gameObject(), {0, 0.5f},
            {kElement / 2 + static_cast<float>(i) * (kElement + carousel->_spacing), 0}, {kElement, kElement});
        // The picture is laid out at the centre's size and drawn at half of it, so that one raster
        // serves every scale the carousel gives it (a spin would otherwise rasterise anew each frame).
        ui::RectTransform* picRt =
            UiElement(e, "Picture", &el->gameObject(), {0.5f, 0.5f}, {0, 0}, {2 * kElement, 2 * kElement});
        picRt->gameObject().SetLocalScale({0.5f, 0.5f, 1});
        ui::Image* pic = UiImage(picRt, c.bigSprite.empty() ? c.shopSprite : c.bigSprite, kWhite);
        pic->preserveAspect = true;
        carousel->_objects.emplace_back(el);
        shop->_carouselIcons.emplace_back(pic);
    }
    shop->_carousel = carousel;
    if (!shop->_carouselIcons.empty()) shop->_bigIcon = shop->_carouselIcons.front();
    shop->_selectedCharName = Label(e, "SelectedCharName", window, {0.5f, 0.5f}, {0, kNameY}, {900, 120}, 96, "");

    // The action buttons, one shown at a time.
    ui::Text* price = nullptr;
    ui::Text* videos = nullptr;
    ui::Button* buy = ActionButton(e, "BuyButton", window, kGold, "coin", "100", &price, kInk);
    ui::Button* video = ActionButton(e, "BuyForVideosButton", window, kGreen, "icon_video", "8", &videos);
    ui::Button* select = ActionButton(e, "SelectButton", window, kGreen, "", "SELECT");
    ui::Button* selected = ActionButton(e, "SelectedButton", window, kSelectedMark, "", "SELECTED", nullptr, kGold);
    ui::Button* noVideos = ActionButton(e, "NoVideosButton", window, kDim, "icon_video", "NO VIDEOS");
    ui::Button* chest = ActionButton(e, "GetFromChestButton", window, kPurple, "icon_chest", "IN CHESTS");
    shop->_buyButton = &buy->gameObject();
    shop->_buyForVideosButton = &video->gameObject();
    shop->_selectButton = &select->gameObject();
    shop->_selectedButton = &selected->gameObject();
    shop->_noVideosButton = &noVideos->gameObject();
    shop->_getFromChestButton = &chest->gameObject();
    shop->_buyButtonText = price;
    shop->_buyForVideoButtonText = videos;
    engine::Ref<SkinsShopController> ref = shop;
    auto wire = [ref](ui::Button* b, void (SkinsShopController::*job)()) {
        b->onClick.Subscribe([ref, job] {
            if (SkinsShopController* s = ref.Get()) (s->*job)();
        });
    };
    wire(buy, &SkinsShopController::BuyCoinsButtonPressed);
    wire(video, &SkinsShopController::ViewVideoButtonPressed);
    wire(select, &SkinsShopController::SelectButtonPressed);

    // The cells: two pages side by side in the content of a scroll view as wide as the screen.
    ui::RectTransform* view =
        UiElement(e, "SkinsScrollView", window, {0, 0.5f}, {0, kPagesY}, {0, 2 * kCell + kCellGap + 60});
    view->anchorMax = {1, 0.5f};
    view->pivot = {0, 0.5f};
    view->gameObject().AddComponent<ui::RectMask>();
    UiImage(view, "", {0, 0, 0, 0}, true); // a drag between the cells still turns the page
    ui::RectTransform* content = UiElement(e, "SkinsContent", &view->gameObject(), {0, 0.5f}, {0, 0},
                                           {2 * kPageWidth + (1080 - kPageWidth), 2 * kCell + kCellGap + 60});
    content->pivot = {0, 0.5f};
    auto* scroll = view->gameObject().AddComponent<ui::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = true;
    scroll->vertical = false;
    shop->_scrollRect = scroll;
    shop->_contenTransform = content;
    for (int p = 0; p < SkinsShopController::kNumberOfGroups; ++p) {
        ui::RectTransform* page = UiElement(e, ("SkinsPage" + std::to_string(p)).c_str(), &content->gameObject(),
                                            {0, 0.5f}, {0, 0}, {kPageWidth, 2 * kCell + kCellGap});
        if (p == 0) page->gameObject().AddComponent<ui::LayoutElement>()->preferredWidth = kPageWidth;
        shop->_groupTransforms[static_cast<size_t>(p)] = page;
        auto& block = p == 0 ? shop->_charUnitsBlock0 : shop->_charUnitsBlock1;
        for (int k = 0; k < kCellsPerPage; ++k) block.emplace_back(BuildCell(e, &page->gameObject(), k, shop));
        if (p == 0) shop->_groupLayoutElement = page->gameObject().GetComponent<ui::LayoutElement>();
    }

    // Two dots under the pages; the lit one is the page shown.
    std::vector<engine::Ref<ui::Image>> dots;
    for (int p = 0; p < SkinsShopController::kNumberOfGroups; ++p)
        dots.emplace_back(UiImage(UiElement(e, ("SkinsPageDot" + std::to_string(p)).c_str(), window, {0.5f, 0.5f},
                                            {(static_cast<float>(p) - 0.5f) * 70, kDotsY}, {36, 36}),
                                  "ui_dot", p == 0 ? kCyan : kDim));
    shop->onShopEvent.Subscribe([dots](const SkinsShopController::ShopEvent& ev) {
        if (ev.op != "page") return;
        for (size_t p = 0; p < dots.size(); ++p)
            if (ui::Image* d = dots[p].Get()) d->color = static_cast<int>(p) == ev.page ? kCyan : kDim;
    });
    return shop;
}

} // namespace content
