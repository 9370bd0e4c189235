// The economy's parts of the start screen: the coins window, the chest popup with its opening,
// the gift button's two looks and the layer the coins and won characters fly in. Laid out on the
// 1080 x 1920 reference canvas; object names follow the fields that refer to them, and the
// buttons scripts press are "WatchVideoButton", "CoinsCloseButton", "ContinueButton",
// "ClaimButton", "ChestCloseButton", "NoVideoButton" and "BgCloseButton".
#include <cmath>

#include "content/StartScreenParts.h"
#include "engine/Animator.h"
#include "engine/ui/DrawAhead.h"
#include "frontend/ChestNodeController.h"
#include "ui/NodeScaleOpenScript.h"
#include "ui/RotateInfinit.h"

namespace content {

namespace {

namespace ui = engine::ui;
using engine::Color;
using engine::Vec2;
using namespace uicolor;

// A bare node without a picture, offset from its parent's centre. It returns the GameObject
// because callers use it to group parts that are switched on and off together.
engine::GameObject* Node(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 pos, Vec2 size) {
    return &UiElement(e, name, parent, {0.5f, 0.5f}, pos, size)->gameObject();
}

// `size` is the box the sprite must fit in, not its final size: the aspect is kept, so art of
// another shape leaves part of the box empty.
ui::Image* Picture(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 pos, Vec2 size,
                   const std::string& sprite, Color c = kWhite) {
    ui::Image* img = UiImage(UiElement(e, name, parent, {0.5f, 0.5f}, pos, size), sprite, c);
    img->preserveAspect = true;
    return img;
}

} // namespace

// The window is built hidden and handed to the controller through its fields; the two buttons only
// call back into that controller, so no state is kept here.
void BuildCoinsWindow(engine::Engine& e, engine::GameObject* root, StartUIController* ctl) {
    ui::RectTransform* windowRt = UiStretch(e, "CoinsShopNode", root);
    engine::GameObject* window = &windowRt->gameObject();
    window->SetActive(false);
    UiImage(windowRt, "", kDimmer, true);
    ctl->_coinsShopNode = window;

    ui::RectTransform* panelRt = UiElement(e, "CoinsPanel", window, {0.5f, 0.5f}, {0, 40}, {860, 980});
    UiImage(panelRt, "ui_panel", kPanel, true);
    // The script goes on the panel and not on the window, which keeps the full-screen dimmer out
    // of whatever it does to its node.
    panelRt->gameObject().AddComponent<NodeScaleOpenScript>();
    engine::GameObject* panel = &panelRt->gameObject();
    Label(e, "CoinsTitle", panel, {0.5f, 0.5f}, {0, 380}, {700, 120}, 96, "COINS");
    // The icon spans x from -235 to -105 and the number's box, 370 wide around 80, starts at -105,
    // so the two just touch. Widening either one means moving the other.
    Picture(e, "CoinsTotalIcon", panel, {-170, 200}, {130, 130}, "coin");
    // Kept clear of the coin beside it: a long balance shrinks rather than running into it.
    ctl->_coinsNumberBtnCopy =
        Label(e, "CoinsNumberBtnCopy", panel, {0.5f, 0.5f}, {80, 200}, {370, 150}, 120, "0", kGold);
    // The ceiling equals the label's own size, so a short balance such as "0" is not blown up to
    // fill the box.
    ctl->_coinsNumberBtnCopy->maxFontSize = 120;

    Label(e, "WatchVideoHint", panel, {0.5f, 0.5f}, {0, 30}, {760, 90}, 54, "WATCH A VIDEO FOR", kWhite, "body");
    // Three parts share the 620 wide button: the video icon from -260 to -150, the amount from
    // -120 to 140 and the coin from 150 to 250. A wider amount would run into the coin.
    ui::Button* watch = Btn(e, "WatchVideoButton", panel, {0.5f, 0.5f}, {0, -140}, {620, 190}, "ui_button", kGreen,
                            "icon_video", {-205, 0}, 110);
    Picture(e, "WatchVideoCoin", &watch->gameObject(), {200, 0}, {100, 100}, "coin");
    ctl->videoAmmountText =
        Label(e, "VideoAmmountText", &watch->gameObject(), {0.5f, 0.5f}, {10, 0}, {260, 140}, 96, "50");
    ctl->_watchVideoButton = watch;
    ctl->watchVideoBtnTR = &watch->gameObject();
    Label(e, "CoinsDailyNote", panel, {0.5f, 0.5f}, {0, -330}, {760, 80}, 42, "Coins arrive every day too",
          {0.85f, 0.85f, 0.95f, 1}, "body");

    // Pinned to the panel's top right corner, unlike its centred siblings, so it follows the
    // corner if the panel's size changes.
    ui::Button* close = Btn(e, "CoinsCloseButton", panel, {1, 1}, {-40, -40}, {120, 120}, "icon_close", kWhite);
    OnClick(watch, ctl, [](StartUIController& u) {
        u.PlayBtnSound();
        u.WatchRewardAD();
    });
    OnClick(close, ctl, [](StartUIController& u) {
        u.PlayBtnSound();
        u.CloseCoins();
    });
}

// Every look of the popup (closed chest, coins, character, timer, three big buttons) is made here
// at once, many in the same place. The controller shows and hides them through the fields set near
// the end, so a new node needs a field there too.
ChestNodeController* BuildChestPopup(engine::Engine& e, engine::GameObject* root, StartUIController* ctl) {
    ui::RectTransform* rootRt = UiStretch(e, "ChestNodeController", root);
    engine::GameObject* popup = &rootRt->gameObject();
    popup->SetActive(false);
    // A chest comes up with its panel, chest and buttons made: their art is drawn on the menu.
    popup->AddComponent<engine::ui::DrawAhead>();

    // The dimmed background is the popup's own close area.
    ui::RectTransform* bgRt = UiStretch(e, "BgCloseButton", popup);
    UiImage(bgRt, "", kDimmer, true);
    auto* bg = bgRt->gameObject().AddComponent<ui::Button>();
    // The close area is switched off while a prize shows and at first after a run; the screen
    // behind must stay as dark all the same, or the card under the popup shines through.
    bg->pressedColor = bg->disabledColor = bg->normalColor;

    // Two panels of equal width stand ready: the small one covers y from 540 down to -560, the big
    // one from 580 down to -660. Each carries its own opening script.
    engine::GameObject* small = &UiElement(e, "PanelSmall", popup, {0.5f, 0.5f}, {0, -10}, {860, 1100})->gameObject();
    UiImage(small->GetComponent<ui::RectTransform>(), "ui_panel", kPanel, true);
    small->AddComponent<NodeScaleOpenScript>();
    engine::GameObject* big = &UiElement(e, "PanelBig", popup, {0.5f, 0.5f}, {0, -40}, {860, 1240})->gameObject();
    UiImage(big->GetComponent<ui::RectTransform>(), "ui_panel", kPanel, true);
    big->AddComponent<NodeScaleOpenScript>();
    Label(e, "ChestTitle", popup, {0.5f, 0.5f}, {0, 440}, {720, 120}, 92, "PRIZE CHEST");

    // The burst turns slowly behind a prize.
    ui::Image* burst = Picture(e, "BoomParticle", popup, {0, 90}, {620, 620}, "ui_burst", kGold);
    auto* spin = burst->gameObject().AddComponent<RotateInfinit>();
    // At 40 degrees a second a full turn takes nine seconds.
    spin->degreesSecond = 40;
    burst->gameObject().SetActive(false);

    // The opening animation writes only the override sprite, so "chest_closed" stays underneath
    // and comes back once the override is cleared.
    ui::Image* chest = Picture(e, "ChestImage", popup, {0, 110}, {460, 391}, "chest_closed");

    // The icon and the number hang on one node so that a coin prize is shown or hidden with a
    // single switch.
    engine::GameObject* coinsBlock = Node(e, "CoinsBlock", popup, {0, 90}, {600, 300});
    Picture(e, "CoinsBlockIcon", coinsBlock, {0, 50}, {220, 220}, "coin");
    ui::Text* coinsNumber = Label(e, "CoinsNumber", coinsBlock, {0.5f, 0.5f}, {0, -120}, {500, 150}, 130, "0", kGold);
    coinsBlock->SetActive(false);
    // No sprite yet: which character is won is not known while the popup is built.
    ui::Image* charIcon = Picture(e, "CharIconImage", popup, {0, 100}, {380, 380}, "");
    charIcon->gameObject().SetActive(false);

    engine::GameObject* timer = Node(e, "TimerObject", popup, {0, -250}, {700, 150});
    Label(e, "TimerTitle", timer, {0.5f, 0.5f}, {0, 40}, {700, 70}, 46, "NEXT FREE GIFT IN", {0.85f, 0.85f, 0.95f, 1},
          "body");
    ui::Text* timerText = Label(e, "TimerText", timer, {0.5f, 0.5f}, {0, -35}, {600, 90}, 80, "00:00:00");
    timer->SetActive(false);

    // The label starts shifted to the side to leave room for the video icon, which spans -255 to
    // -145. Both the label's transform and the icon go to the controller, so the shift can follow
    // the icon.
    ui::Button* cont = Btn(e, "ContinueButton", popup, {0.5f, 0.5f}, {0, -408}, {620, 180}, "ui_button", kGreen);
    ui::Text* contText = Label(e, "ContinueText", &cont->gameObject(), {0.5f, 0.5f},
                               {ChestNodeController::kLabelBesideIcon, 0}, {440, 140}, 92, "OPEN");
    ui::Image* videoIcon = Picture(e, "VideoIcon", &cont->gameObject(), {-200, 0}, {110, 110}, "icon_video");
    // This button, Continue at -408 and Claim at -430 are all 180 high and overlap, so only one of
    // them is meant to be seen at a time.
    ui::Button* noVideo = Btn(e, "NoVideoButton", popup, {0.5f, 0.5f}, {0, -454}, {620, 180}, "ui_button", kDim);
    Label(e, "NoVideoText", &noVideo->gameObject(), {0.5f, 0.5f}, {0, 0}, {560, 140}, 60, "NO VIDEO NOW",
          {0.8f, 0.8f, 0.9f, 1});
    ui::Button* claim = Btn(e, "ClaimButton", popup, {0.5f, 0.5f}, {0, -430}, {620, 180}, "ui_button", kGold);
    Label(e, "ClaimText", &claim->gameObject(), {0.5f, 0.5f}, {0, 0}, {560, 140}, 92, "CLAIM", kInk);
    ui::Button* close = Btn(e, "ChestCloseButton", popup, {0.5f, 0.5f}, {370, 500}, {120, 120}, "icon_close", kWhite);

    // The animator must sit on the same object as ChestNodeController: the animation's Tick looks
    // the controller up there to find the chest and to report the reveal.
    auto* anim = popup->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<ChestAnimController>());
    auto* c = popup->AddComponent<ChestNodeController>();
    c->_uiController = ctl;
    c->_chestImage = &chest->gameObject();
    c->_coinsBlock = coinsBlock;
    c->_coinsNumber = coinsNumber;
    c->_charIconImage = charIcon;
    c->_boomParticle = &burst->gameObject();
    c->_continueButton = cont;
    c->_claimButton = &claim->gameObject();
    c->_closeButton = &close->gameObject();
    c->_noVideoButton = &noVideo->gameObject();
    c->_panelSmall = small;
    c->_panelBig = big;
    c->_timerObject = timer;
    c->_timerText = timerText;
    c->_videoIcon = &videoIcon->gameObject();
    c->_continueLabel = contText->gameObject().GetComponent<ui::RectTransform>();
    c->_anim = anim;
    c->_bgCloseButton = bg;
    // Called after the last field is set, because the controller reaches its nodes only through
    // those fields.
    c->SwitchOffAll();

    // The click handlers hold Refs, not raw pointers, so a press that comes after either object is
    // gone finds null instead of a dead object.
    engine::Ref<ChestNodeController> ref = c;
    engine::Ref<StartUIController> screen = ctl;
    // One handler shape for all five buttons, with the job passed as a member function pointer.
    // Without the popup nothing happens; without the start screen only the sound is dropped and
    // the job still runs.
    auto wire = [ref, screen](ui::Button* b, void (ChestNodeController::*job)()) {
        b->onClick.Subscribe([ref, screen, job] {
            ChestNodeController* p = ref.Get();
            if (!p) return;
            if (StartUIController* u = screen.Get()) u->PlayBtnSound();
            (p->*job)();
        });
    };
    wire(cont, &ChestNodeController::ContinueButtonPressed);
    wire(claim, &ChestNodeController::ClaimButtonPressed);
    wire(close, &ChestNodeController::CloseChestNodeButtonPressed);
    // The background runs the same job as the close button, so both ways out stay in step.
    wire(bg, &ChestNodeController::CloseChestNodeButtonPressed);
    wire(noVideo, &ChestNodeController::NoVideoButtonPressed);
    ctl->_chestNodeController = c;
    return c;
}

// Hangs two alternative looks on a button the caller has already made. The ready look starts on
// and the waiting look off; the controller gets both nodes and must keep just one of them on.
void BuildGiftLooks(engine::Engine& e, ui::Button* gift, StartUIController* ctl) {
    engine::GameObject* button = &gift->gameObject();
    engine::GameObject* ready = Node(e, "GiftButtonReadyNode", button, {0, 0}, {190, 190});
    Picture(e, "GiftReadyIcon", ready, {0, 6}, {140, 140}, "icon_gift");
    ui::RectTransform* pill = UiElement(e, "GiftReadyPill", ready, {0.5f, 0.5f}, {0, -118}, {220, 74});
    UiImage(pill, "ui_button", kGold);
    Label(e, "GiftReadyText", &pill->gameObject(), {0.5f, 0.5f}, {0, 0}, {200, 64}, 50, "FREE!", kInk);

    engine::GameObject* wait = Node(e, "GiftButtonWaitNode", button, {0, 0}, {190, 190});
    // The waiting look uses the same icon, smaller (110 against 140) and at three quarters
    // opacity, so no second sprite is needed.
    Picture(e, "GiftWaitIcon", wait, {0, 6}, {110, 110}, "icon_gift", {1, 1, 1, 0.75f});
    ui::RectTransform* timePill = UiElement(e, "GiftTimePill", wait, {0.5f, 0.5f}, {0, -118}, {250, 74});
    UiImage(timePill, "ui_button", kInk);
    ctl->_giftButtonTimeText = Label(e, "GiftButtonTimeText", &timePill->gameObject(), {0.5f, 0.5f}, {0, 0}, {240, 64},
                                     46, "", kWhite, "body");
    wait->SetActive(false);
    ctl->_giftButtonReadyNode = ready;
    ctl->_giftButtonWaitNode = wait;
    ctl->_giftButtonBgImage = button->GetComponent<ui::Image>();
}

void BuildFlyingLayer(engine::Engine& e, engine::GameObject* root, StartUIController* ctl) {
    ui::RectTransform* layer = UiStretch(e, "FlyingCoinsContainer", root);
    ctl->_flyingCoinsContainer = layer;
    // A factory, not an object: each call makes a fresh coin with no parent, which the caller has
    // to place in the layer. It captures nothing and takes the engine as an argument, so it can be
    // kept for as long as needed.
    ctl->_coinsIconTemplate = [](engine::Engine& en) {
        ui::RectTransform* rt = UiElement(en, "FlyingCoin", nullptr, {0, 0}, {0, 0}, {90, 90});
        // A coin in flight must not swallow presses meant for the buttons it passes over.
        UiImage(rt, "coin", kWhite)->raycastTarget = false;
        return &rt->gameObject();
    };
    ctl->_flyingCharTemplate = [](engine::Engine& en) {
        ui::RectTransform* rt = UiElement(en, "FlyingChar", nullptr, {0, 0}, {0, 0}, {300, 300});
        ui::Image* img = UiImage(rt, "", kWhite);
        img->raycastTarget = false;
        img->preserveAspect = true;
        return &rt->gameObject();
    };
    // A marker of zero size: only its position matters, as a point for flights to refer to.
    engine::GameObject* centre = Node(e, "ScreenCenter", root, {0, 0}, {0, 0});
    ctl->_screenCenter = centre;
}

// ---- the chest's opening ----------------------------------------------------------------------

void ChestAnimController::OnParameter(engine::Animator& anim, int id) {
    // The id is tested first, so a trigger meant for something else is not consumed here.
    // Consuming the boom keeps one trigger from starting the opening twice.
    if (id != ChestNodeController::kAnimBoom || !anim.ConsumeTrigger(id)) return;
    // Zero starts the clock; a negative value means that no opening is running.
    _t = 0;
}

// Runs the opening on one clock: the shake up to kShakeTime, the open lid for kOpenTime after
// that, then the reveal. One very long frame may pass both limits; it then opens, resets and
// reveals in the same call.
void ChestAnimController::Tick(engine::Animator& anim, float dt) {
    if (_t < 0) return;
    auto* popup = anim.gameObject().GetComponent<ChestNodeController>();
    engine::GameObject* chest = popup ? popup->_chestImage.Get() : nullptr;
    auto* img = chest ? chest->GetComponent<ui::Image>() : nullptr;
    _t += dt;
    // With no chest to animate the prize is revealed at once, so the popup does not wait for an
    // animation that cannot end.
    if (!chest || !img) {
        _t = -1;
        if (popup) popup->SwitchToShowGift();
        return;
    }
    if (_t < kShakeTime) {
        // A shiver that grows, then a squash before the lid gives.
        const float k = _t / kShakeTime;
        // The tilt swings about nine times a second, and its reach grows with k from 0 to 9
        // degrees: halfway through the shake it is at most 4.5.
        const float angle = std::sin(_t * 55.0f) * 9.0f * k;
        chest->SetLocalEulerAngles({0, 0, angle});
        // Height shrinks while width grows by the same share: at half time 0.96 by 1.04, just
        // before the lid opens nearly 0.92 by 1.08.
        const float s = 1.0f - 0.08f * k;
        chest->SetLocalScale({1.0f + 0.08f * k, s, 1});
        return;
    }
    // The shake leaves the chest at whatever tilt its last frame had, so it is set upright here.
    chest->SetLocalEulerAngles({0, 0, 0});
    // The empty override marks the first frame after the shake, so the sprite change and the jump
    // to 1.15 happen once per opening.
    if (img->overrideSprite.empty()) {
        img->overrideSprite = "chest_open";
        chest->SetLocalScale({1.15f, 1.15f, 1});
    }
    if (_t < kShakeTime + kOpenTime) return;
    // The clock is stopped before the reveal is called, so if that call leads to a new boom, its
    // fresh start is not overwritten.
    _t = -1;
    // Brings the closed chest back and also re-arms the test above; with the override left in
    // place the next opening would skip its pop.
    img->overrideSprite.clear();
    chest->SetLocalScale({1, 1, 1});
    popup->SwitchToShowGift(); // the reveal
}

} // namespace content
