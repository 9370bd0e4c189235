/*
 * Builds the run's interface in code: small helpers create one element with a picture, text or
 * button, and the Build functions nest such elements under a canvas and hand pointers to
 * controllers. The progress bar, pause card and revive offer switch their root off before filling
 * it, so no controller is active with empty fields, and leave it off until it is wanted. Button
 * callbacks hold an engine::Ref to their target and check it on a press. The curtain differs: it
 * makes its own lasting canvas and ends by calling JustOpen on its driver.
 */
#include "content/GameUi.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawAhead.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frontend/ReviveController.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/ProgressBarController.h"
#include "ui/BtnScaleScript.h"
#include "ui/GlobalSplash.h"
#include "ui/NodeScaleOpenScript.h"
#include "ui/RotateInfinit.h"

namespace content {

namespace {

using engine::Color;
using engine::Vec2;
namespace ui = engine::ui;

using namespace uicolor;

// Pictures take no taps unless asked, so an icon lying on a button does not catch the press meant
// for the button under it.
ui::Image* AddImage(ui::RectTransform* rt, const char* sprite, Color color, bool raycast = false) {
    return UiImage(rt, sprite, color, raycast);
}

ui::Text* AddText(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 pos, Vec2 size, float fontSize,
                  const std::string& text, const char* font = "display") {
    return UiText(e, name, parent, {0.5f, 0.5f}, pos, size, fontSize, text, {1, 1, 1, 1}, font);
}

// The picture has to be a raycast target for taps to land on the button. The scale script is given
// only the button's own object; icons and labels are added later as its children and follow its
// scale.
ui::Button* AddButton(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 pos, Vec2 size,
                      const char* sprite, Color color) {
    ui::RectTransform* rt = UiElement(e, name, parent, {0.5f, 0.5f}, pos, size);
    AddImage(rt, sprite, color, true);
    auto* button = rt->gameObject().AddComponent<ui::Button>();
    rt->gameObject().AddComponent<BtnScaleScript>()->_objectsToScale = {&rt->gameObject()};
    return button;
}

} // namespace

engine::GameObject* BuildUiCanvas(engine::Engine& e, const char* name, int sortingOrder) {
    engine::GameObject* g = e.CreateObject(name);
    auto* c = g->AddComponent<ui::Canvas>();
    c->referenceResolution = {1080, 1920};
    // The reference layout always fits: a screen narrower than 9:16 fits its width (and has
    // room to spare above and below), a wider one its height, so no button or card is cut off.
    c->fitInside = true;
    c->sortingOrder = sortingOrder;
    return g;
}

// Both anchors get the same point, so `size` is the element's real size whatever the parent
// measures. The anchor is a fraction of the parent: {0.5, 1} with pos {0, -150} puts the centre
// 150 units below the middle of the top edge.
ui::RectTransform* UiElement(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 anchor, Vec2 pos,
                             Vec2 size) {
    engine::GameObject* g = e.CreateObject(name, parent);
    auto* rt = g->AddComponent<ui::RectTransform>();
    rt->anchorMin = anchor;
    rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

ui::Image* UiImage(ui::RectTransform* rt, const std::string& sprite, Color color, bool raycast) {
    auto* img = rt->gameObject().AddComponent<ui::Image>();
    img->sprite = sprite;
    img->color = color;
    img->raycastTarget = raycast;
    return img;
}

ui::Text* UiText(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                 float fontSize, const std::string& text, Color color, const char* font) {
    auto* t = UiElement(e, name, parent, anchor, pos, size)->gameObject().AddComponent<ui::Text>();
    t->fontSize = fontSize;
    t->font = font;
    t->color = color;
    t->text = text;
    return t;
}

// The anchors sit at opposite corners of the parent, so sizeDelta is here the difference from the
// parent's size: zero covers it exactly, and a negative value set afterwards leaves a margin.
ui::RectTransform* UiStretch(engine::Engine& e, const char* name, engine::GameObject* parent) {
    engine::GameObject* g = e.CreateObject(name, parent);
    auto* rt = g->AddComponent<ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    return rt;
}

ProgressBarController* BuildProgressBar(engine::Engine& e, engine::GameObject& canvas) {
    ui::RectTransform* root = UiElement(e, "ProgressBar", &canvas, {0.5f, 1}, {0, -150}, {960, 120});
    engine::GameObject* g = &root->gameObject();
    g->SetActive(false);
    constexpr float kHalf = 320; // the bar runs from -320 to +320
    AddImage(UiElement(e, "BackProgressBar", g, {0.5f, 0.5f}, {0, 0}, {2 * kHalf, 40}), "ui_bar", kDim);
    ui::Image* front =
        AddImage(UiElement(e, "FrontProgressBar", g, {0.5f, 0.5f}, {0, 0}, {2 * kHalf, 40}), "ui_bar", kCyan);
    // The bar grows by showing more of its picture, not by changing its width; at fillAmount 0
    // only the dim bar behind it is seen.
    front->fillMethod = ui::FillMethod::Horizontal;
    front->fillAmount = 0;
    // The two points have no size and only mark places. They sit at the bar's ends, so the
    // marker's path and the fill span the same 640 units.
    ui::RectTransform* start = UiElement(e, "StartPoint", g, {0.5f, 0.5f}, {-kHalf, 0}, {0, 0});
    ui::RectTransform* end = UiElement(e, "EndPoint", g, {0.5f, 0.5f}, {kHalf, 0}, {0, 0});
    ui::RectTransform* marker = UiElement(e, "CenterCircle", g, {0.5f, 0.5f}, {-kHalf, 0}, {72, 72});
    AddImage(marker, "ui_dot", {1, 1, 1, 1});
    // The badge places are not derived from kHalf: centred at 410 with a half side of 60, a badge
    // covers 350 to 470, which clears the bar's end at 320 and stays inside the root's half width
    // of 480. If kHalf changes, move the badges and their numbers too.
    AddImage(UiElement(e, "PrevLevelBadge", g, {0.5f, 0.5f}, {-410, 0}, {120, 120}), "ui_badge", kCyan);
    AddImage(UiElement(e, "NextLevelBadge", g, {0.5f, 0.5f}, {410, 0}, {120, 120}), "ui_badge", kDim);
    ui::Text* prev = AddText(e, "PrevLevelNumber", g, {-410, 0}, {120, 120}, 56, "1");
    ui::Text* next = AddText(e, "NextLevelNumber", g, {410, 0}, {120, 120}, 56, "2");
    auto* pb = g->AddComponent<ProgressBarController>();
    pb->_centerCircle = marker;
    pb->_startPoint = start;
    pb->_endPoint = end;
    pb->_frontProgressBar = front;
    pb->_prevLevelNumber = prev;
    pb->_nextLevelNumber = next;
    return pb;
}

engine::GameObject* BuildPauseCard(engine::Engine& e, engine::GameObject& canvas, MainGameManager* gm) {
    ui::RectTransform* root = UiStretch(e, "PauseCard", &canvas);
    engine::GameObject* g = &root->gameObject();
    g->SetActive(false);
    // The offer comes up in the frame of a death: its window's art is made during the run.
    g->AddComponent<engine::ui::DrawAhead>();
    AddImage(root, "", kDimmer, true); // dims the field and keeps taps off it
    // Places inside the window count from its centre. Of the 280 units each way, the title takes
    // 75 to 205 and the button -195 to -25.
    engine::GameObject* card = &UiElement(e, "PauseWindow", g, {0.5f, 0.5f}, {0, 80}, {720, 560})->gameObject();
    AddImage(card->GetComponent<ui::RectTransform>(), "ui_panel", kPanel, true);
    // On the window rather than the root, so that the script does not act on the full-screen
    // dimmer.
    card->AddComponent<NodeScaleOpenScript>();
    AddText(e, "PauseTitle", card, {0, 140}, {640, 130}, 104, "PAUSED");
    ui::Button* resume = AddButton(e, "ResumeButton", card, {0, -110}, {520, 170}, "ui_button", kGreen);
    AddText(e, "ResumeText", &resume->gameObject(), {0, 0}, {480, 140}, 72, "RESUME");
    // The callback may outlive the manager, so it keeps a Ref instead of the raw pointer: once the
    // manager is gone, a press does nothing.
    engine::Ref<MainGameManager> ref = gm;
    resume->onClick.Subscribe([ref] {
        if (auto* m = ref.Get()) m->ResumeRunWithCount();
    });
    return g;
}

engine::GameObject* BuildRevivePopup(engine::Engine& e, engine::GameObject& canvas, StartUIController* uiController) {
    ui::RectTransform* root = UiStretch(e, "RevivePopup", &canvas);
    engine::GameObject* g = &root->gameObject();
    g->SetActive(false);
    AddImage(root, "", kDimmer, true); // dims the field and keeps taps off it

    engine::GameObject* window = &UiElement(e, "ReviveWindow", g, {0.5f, 0.5f}, {0, 80}, {860, 1180})->gameObject();
    AddImage(window->GetComponent<ui::RectTransform>(), "ui_panel", kPanel, true);
    window->AddComponent<NodeScaleOpenScript>();
    AddText(e, "ReviveTitle", window, {0, 470}, {760, 130}, 104, "CONTINUE?");

    AddImage(UiElement(e, "CircleBack", window, {0.5f, 0.5f}, {0, 150}, {420, 420}), "ui_ring", kDim);
    ui::Image* ring =
        AddImage(UiElement(e, "CircleImage", window, {0.5f, 0.5f}, {0, 150}, {420, 420}), "ui_ring", kCyan);
    // The fill starts at the top and runs counter-clockwise, so as fillAmount drops the gap opens
    // clockwise from the top: at 0.75 the upper right quarter is missing. The dim ring of the same
    // size and place shows through there.
    ring->fillMethod = ui::FillMethod::Radial360;
    ring->fillOrigin = 2; // from the top
    ring->fillClockwise = false;
    AddImage(UiElement(e, "ReviveHeart", window, {0.5f, 0.5f}, {0, 150}, {200, 200}), "ui_heart", {1, 1, 1, 1});

    ui::Button* coins = AddButton(e, "CoinsContinueButton", window, {0, -190}, {620, 170}, "ui_button", kGold);
    ui::Image* coinIcon = AddImage(UiElement(e, "CoinIcon", &coins->gameObject(), {0.5f, 0.5f}, {-170, 0}, {100, 100}),
                                   "coin", {1, 1, 1, 1});
    ui::Text* price = AddText(e, "CoinsText", &coins->gameObject(), {50, 0}, {360, 140}, 84, "100");
    // AddText writes in white; the price is recoloured dark to stand out on the gold button.
    price->color = {0.11f, 0.11f, 0.18f, 1};

    ui::Button* video = AddButton(e, "VideoContinueButton", window, {0, -400}, {620, 170}, "ui_button", kGreen);
    AddImage(UiElement(e, "VideoIcon", &video->gameObject(), {0.5f, 0.5f}, {-215, 0}, {100, 100}), "icon_video",
             {1, 1, 1, 1});
    AddText(e, "VideoText", &video->gameObject(), {55, 0}, {420, 140}, 56, "WATCH VIDEO");

    // A quiet button hung on the card's lower edge: plainly a control of the offer, not text
    // floating over the chaser, and less inviting than the two ways to go on.
    ui::Button* noThanks = AddButton(e, "NoThanxButton", window, {0, -600}, {440, 120}, "ui_button", kDim);
    ui::Text* noThanksText =
        AddText(e, "NoThanxText", &noThanks->gameObject(), {0, 0}, {420, 110}, 56, "No, thanks", "body");
    noThanksText->color = {0.85f, 0.85f, 0.95f, 1};

    auto* rc = g->AddComponent<ReviveController>();
    rc->_uiController = uiController;
    // The controller gets the whole object here, so switching it takes the icon and label along;
    // the coins button is passed as its Button component instead.
    rc->_videoContinueButton = &video->gameObject();
    rc->_noThanxText = &noThanks->gameObject(); // the button comes with its label: never an empty pill
    rc->_noThanxButton = noThanks;
    rc->_circleImage = ring;
    rc->_coinsText = price;
    rc->_coinsContinueButton = coins;
    rc->_coinsIcon = coinIcon;
    engine::Ref<ReviveController> ref = rc;
    coins->onClick.Subscribe([ref] {
        if (auto* r = ref.Get()) r->ContinueCoinsPressed();
    });
    video->onClick.Subscribe([ref] {
        if (auto* r = ref.Get()) r->ContinueVideoPressed();
    });
    noThanks->onClick.Subscribe([ref] {
        if (auto* r = ref.Get()) r->NoThanxPressed();
    });
    return g;
}

void BuildSplash(engine::Engine& e) {
    // The high order keeps the curtain above canvases of lower order, and the canvas survives
    // scene loads so the curtain can stay down across one. Nothing here checks for an earlier
    // curtain: a second call builds a second one.
    engine::GameObject* canvas = BuildUiCanvas(e, "SplashCanvas", 1000);
    canvas->MarkDontDestroyOnLoad();
    ui::RectTransform* cover = UiStretch(e, "Splash", canvas);
    cover->gameObject().AddComponent<engine::ui::DrawAhead>(); // the mark is ready for the first close
    AddImage(cover, "", {0.106f, 0.106f, 0.184f, 0}, true);    // while it covers, nothing below takes a tap
    // Cover and mark both start at alpha 0, so neither is seen until its alpha is raised.
    ui::Image* mark = AddImage(UiElement(e, "SplashMark", &cover->gameObject(), {0.5f, 0.5f}, {0, 0}, {360, 360}),
                               "splash", {1, 1, 1, 0});
    auto* swing = mark->gameObject().AddComponent<RotateInfinit>();
    swing->changeDirectionOverTime = true; // the mark rocks while the curtain is down
    swing->degreesSecond = 1.5f;
    // The driver sits on the canvas and not on the cover it controls, so it would stay active with
    // the cover switched off. Its `splash` is set before JustOpen is called.
    auto* gs = canvas->AddComponent<GlobalSplash>();
    gs->splash = &cover->gameObject();
    gs->JustOpen();
}

} // namespace content
