/*
 * Builds the start screen as a tree of UI objects in code and hands its parts to one
 * StartUIController, which the caller gets back. BuildStartScreen makes the canvas, an inactive
 * root and the menu under it, then the windows and notices beside the menu, and wires the button
 * clicks last, when the objects they use exist. Clicks run from a button through a small handler
 * to a method of the controller. Showing and hiding the menu takes another path: a trigger on the
 * root's Animator reaches StartScreenAnimController, which slides the menu with a tween. Objects
 * are found again by name in a few places, so names are part of how the pieces fit together.
 */
#include "content/StartScreen.h"

#include <memory>
#include <string>

#include "content/GameUi.h"
#include "content/StartScreenParts.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/DrawAhead.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "ui/BtnScaleScript.h"
#include "ui/DisableOverTime.h"
#include "ui/NodeScaleOpenScript.h"
#include "ui/RotateInfinit.h"
#include "ui/TextLinkHandle.h"

namespace content {

namespace {

using engine::Color;
using engine::Vec2;
namespace ui = engine::ui;

using namespace uicolor;

// Triggers arrive in OnParameter as hashed ids, so the two names are hashed once here and compared
// as ints.
const int kHide = engine::Animator::StringToHash("HideUI");
const int kShow = engine::Animator::StringToHash("ShowUI");

// Raycast is off by default, so icons, ribbons and badges do not take a touch meant for the button
// or panel that holds them. Button faces, the settings dimmer and the settings panel turn it on.
ui::Image* Img(ui::RectTransform* rt, const std::string& sprite, Color c, bool raycast = false) {
    return UiImage(rt, sprite, c, raycast);
}

// The countdown shown while a revived character waits to run on: 3, 2, 1, then it goes.
class BackCounter : public engine::Component {
public:
    // Set by BuildStartScreen after the component has been added, so Show checks it before each
    // use.
    engine::Ref<ui::Text> text;
    // Each activation starts again from 3, so showing the counter needs no more than
    // SetActive(true) on its object.
    void OnEnable() override {
        _left = 3;
        Show();
    }
    void Update() override {
        // Real time: a run held still (game time stopped) counts down before it moves again.
        _t += engine().time.unscaledDeltaTime;
        // At most one number goes by per frame, however long the frame was. At 1.25 s the
        // subtraction leaves 0.25, and Show then clears that too, so the next number gets its full
        // second.
        if (_t < 1) return;
        _t -= 1;
        // The count drops before the test: 3 becomes 2 and is shown, 2 becomes 1 and is shown, 1
        // becomes 0 and the object switches itself off. Zero never reaches the text.
        if (--_left <= 0) gameObject().SetActive(false);
        else Show();
    }

private:
    // Clears the timer along with writing the number, which is why OnEnable does not have to reset
    // _t itself.
    void Show() {
        _t = 0;
        if (auto* t = text.Get()) t->SetText(std::to_string(_left));
    }
    int _left = 3;
    float _t = 0;
};

} // namespace

// Puts a button together from a face image that takes touches, an optional icon child, the Button
// itself and the press scaling. The icon child is named after the button with "Icon" added, and
// BuildStartScreen looks icons up by that name, so changing the suffix breaks those lookups.
// Handlers are not attached here; the caller does that with the returned pointer.
ui::Button* Btn(engine::Engine& e, const char* name, engine::GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                const std::string& sprite, Color c, const std::string& icon, Vec2 iconAt, float iconSize) {
    ui::RectTransform* rt = UiElement(e, name, parent, anchor, pos, size);
    Img(rt, sprite, c, true);
    if (!icon.empty()) {
        // A size of zero or less means 70% of the button's height: a button 150 high gets an icon
        // of 105 by 105.
        const float s = iconSize > 0 ? iconSize : size.y * 0.7f;
        Img(UiElement(e, (std::string(name) + "Icon").c_str(), &rt->gameObject(), {0.5f, 0.5f}, iconAt, {s, s}), icon,
            kWhite)
            ->preserveAspect = true;
    }
    auto* button = rt->gameObject().AddComponent<ui::Button>();
    // The script scales the button's own object, and the icon and labels are its children, so they
    // follow the press.
    rt->gameObject().AddComponent<BtnScaleScript>()->_objectsToScale = {&rt->gameObject()};
    return button;
}

// Turns the two triggers into slides of the menu along y, between 0 (in place) and kAwayY (off).
// Other parameters are left alone, and an animator whose object has no MenuNode with a
// RectTransform does nothing.
void StartScreenAnimController::OnParameter(engine::Animator& anim, int id) {
    if (id != kHide && id != kShow) return;
    // The trigger is used up here, so one request starts one slide. This comes after the id check,
    // which keeps other parameters from being consumed.
    if (!anim.ConsumeTrigger(id)) return;
    engine::GameObject* menu = anim.gameObject().FindChild("MenuNode");
    auto* rt = menu ? menu->GetComponent<ui::RectTransform>() : nullptr;
    if (!rt) return;
    auto& tw = anim.engine().tweens();
    // Any slide still running has to go first: two tweens would write the same y, and a hide left
    // to finish would switch the menu off after a show had brought it back.
    tw.KillByTarget(menu, false);
    auto get = [rt] { return rt->anchoredPosition.y; };
    auto set = [rt](float y) { rt->anchoredPosition.y = y; };
    if (id == kShow) {
        menu->SetActive(true);
        // A menu resting in place is first moved away, so that a show is always seen to slide in.
        // One caught halfway through a hide has some other y and carries on from there.
        if (rt->anchoredPosition.y == 0) rt->anchoredPosition.y = kAwayY;
        tw.To<float>(get, set, 0.0f, kShowTime)->SetEase(engine::tween::Ease::OutBack).SetTarget(menu);
    } else {
        // The menu stays active until the slide has ended, since switching it off at once would
        // make it vanish instead of leaving.
        tw.To<float>(get, set, kAwayY, kHideTime)
            ->SetEase(engine::tween::Ease::InBack)
            .SetTarget(menu)
            .OnComplete([menu] { menu->SetActive(false); });
    }
}

// Returns the controller that sits on the root object. The root is made inactive before any
// component is added and nothing in this function switches it on again, so the caller has to do
// so. Among siblings, what is built later is drawn over what came before, so the order of the
// calls is also the order of the layers.
StartUIController* BuildStartScreen(engine::Engine& e) {
    engine::GameObject* canvas = BuildUiCanvas(e, "StartScreenCanvas", 10);
    ui::RectTransform* root = UiStretch(e, "UIController", canvas);
    engine::GameObject* r = &root->gameObject();
    r->SetActive(false);
    // The animator must be on the root, the parent of MenuNode: the controller searches for the
    // menu from the animator's own object, and that object has to stay active while the menu is
    // switched off.
    auto* anim = r->AddComponent<engine::Animator>();
    anim->SetController(std::make_unique<StartScreenAnimController>());
    auto* ui = r->AddComponent<StartUIController>();
    ui->_anim = anim;

    ui::RectTransform* menuRt = UiStretch(e, "MenuNode", r);
    // Starts out of view, so the first ShowUI slides the menu in from here.
    menuRt->anchoredPosition.y = StartScreenAnimController::kAwayY;
    engine::GameObject* menu = &menuRt->gameObject();
    // The menu comes back at the end of every run with the end-of-game panel and the buttons a
    // first start hides: their art is made during the run.
    menu->AddComponent<engine::ui::DrawAhead>();

    // Top bar: coins on the left, leaderboard and settings on the right.
    ui::Button* coins =
        Btn(e, "CoinsButton", menu, {0, 1}, {200, -120}, {300, 120}, "ui_button", kInk, "coin", {-95, 0}, 80);
    ui->allCoinsText = Label(e, "AllCoinsText", &coins->gameObject(), {0.5f, 0.5f}, {40, 0}, {180, 100}, 60, "0");
    ui->allCoinsText->maxFontSize = 60; // a long-kept balance shrinks to stay on one line in the box
    ui->_coinsButton = &coins->gameObject();
    // This is the name Btn gave the icon: the button's own name plus "Icon".
    ui->allCoinsImg = coins->gameObject().FindChild("CoinsButtonIcon");
    ui::Button* settings =
        Btn(e, "SettingsButton", menu, {1, 1}, {-120, -120}, {150, 150}, "ui_button_round", kPanel, "icon_settings");
    ui->_settingsButton = &settings->gameObject();
    ui::Button* gc =
        Btn(e, "GCButton", menu, {1, 1}, {-290, -120}, {150, 150}, "ui_button_round", kPanel, "icon_leaderboard");
    ui->_gcButton = &gc->gameObject();

    // The title, the level and Play.
    ui::RectTransform* logo = UiElement(e, "Logo", menu, {0.5f, 0.5f}, {0, 520}, {860, 258});
    Img(logo, "logo", kWhite)->preserveAspect = true;
    ui->_logo = &logo->gameObject();
    // The character being played, between the title and the level (not on the very first start).
    ui->mainSkinImg = Img(UiElement(e, "MainSkinImg", menu, {0.5f, 0.5f}, {0, 170}, {320, 320}), "char_Lunex", kWhite);
    ui->mainSkinImg->preserveAspect = true;
    ui->_levelText = Label(e, "LevelText", menu, {0.5f, 0.5f}, {0, -120}, {640, 100}, 84, "LEVEL 1");
    ui::Button* minus =
        Btn(e, "DebugMinusLevelButton", menu, {0.5f, 0.5f}, {-400, -120}, {140, 140}, "ui_button_round", kInk);
    Label(e, "DebugMinusLevelText", &minus->gameObject(), {0.5f, 0.5f}, {0, 0}, {140, 140}, 80, "-");
    ui::Button* plus =
        Btn(e, "DebugPlusLevelButton", menu, {0.5f, 0.5f}, {400, -120}, {140, 140}, "ui_button_round", kInk);
    Label(e, "DebugPlusLevelText", &plus->gameObject(), {0.5f, 0.5f}, {0, 0}, {140, 140}, 80, "+");
    ui->_debugMinusLevelButton = &minus->gameObject();
    ui->_debugPlusLevelButton = &plus->gameObject();
    ui::Button* play = Btn(e, "PlayButton", menu, {0.5f, 0.5f}, {0, -300}, {700, 200}, "ui_button_wide", kGreen,
                           "icon_play", {-230, 4}, 110);
    ui->_playText = Label(e, "PlayText", &play->gameObject(), {0.5f, 0.5f}, {50, 4}, {460, 160}, 110, "PLAY");
    ui->_playButton = play;
    if (auto* press = play->gameObject().GetComponent<BtnScaleScript>()) {
        press->_animatePulse = true; // the idle Play button beats to draw the eye
        press->_objectToAnimate = &play->gameObject();
    }

    // Bottom row: endless, gift, skins.
    ui::Button* pong =
        Btn(e, "PlayPongButton", menu, {0.5f, 0}, {-280, 420}, {190, 190}, "ui_button_round", kPurple, "icon_endless");
    ui->_playPongButton = &pong->gameObject();
    ui::Button* gift = Btn(e, "GiftButton", menu, {0.5f, 0}, {0, 420}, {190, 190}, "ui_gift_button", kWhite);
    ui->_giftButton = &gift->gameObject();
    BuildGiftLooks(e, gift, ui);
    // The skin button shows the character being played; the badge sits on its shoulder.
    ui::Button* skins = Btn(e, "SkinBtnTr", menu, {0.5f, 0}, {280, 420}, {190, 190}, "ui_button_round", kSky,
                            "char_Lunex", {0, 4}, 120);
    ui->skinBtnTr = &skins->gameObject();
    if (engine::GameObject* icon = skins->gameObject().FindChild("SkinBtnTrIcon")) {
        // Renamed after the lookup, so from here on the icon answers to "SkinBtnIcon" and no
        // longer to the name Btn made.
        icon->SetName("SkinBtnIcon");
        ui->skinBtnIcon = icon->GetComponent<ui::Image>();
    }
    ui::RectTransform* badge = UiElement(e, "SkinNotifNode", &skins->gameObject(), {0.5f, 0.5f}, {66, 66}, {76, 76});
    Img(badge, "ui_badge", kRed);
    Label(e, "SkinNotifText", &badge->gameObject(), {0.5f, 0.5f}, {0, 2}, {76, 76}, 54, "!");
    // Badge, notices and popups are built switched off and wait for the code that needs them.
    badge->gameObject().SetActive(false);
    ui->skinNotifNode = &badge->gameObject();

    // The privacy and terms notice of the first start, where the bottom row will be.
    ui::Text* gdpr = Label(
        e, "GDPRText", menu, {0.5f, 0}, {0, 140}, {940, 160}, 44,
        R"(By playing you agree to our <link="policy">Privacy Policy</link> and <link="terms">Terms of Use</link>.)",
        {0.85f, 0.85f, 0.95f, 1}, "body");
    gdpr->gameObject().SetActive(false);
    ui->_GDPRText = gdpr;
    auto* links = gdpr->gameObject().AddComponent<TextLinkHandle>();
    {
        // The handler holds a Ref and not the bare pointer, so a click after the controller is
        // gone does nothing. The game manager is read at the click, not now, because this function
        // does not set it. The link's id, "policy" or "terms", is what tells the two apart.
        engine::Ref<StartUIController> ref = ui;
        links->onLinkClick().Subscribe([ref](const std::string& id, const std::string& text, int index) {
            if (StartUIController* u = ref.Get())
                if (MainGameManager* gm = u->_mainGameManager.Get()) gm->OnLinkSelection(id, text, index);
        });
    }

    // The end-of-game node.
    ui::RectTransform* endRt = UiElement(e, "EndGameNode", menu, {0.5f, 0.5f}, {0, 330}, {900, 640});
    engine::GameObject* end = &endRt->gameObject();
    end->SetActive(false);
    ui->_endGameNode = end;
    ui->_endGameNodeImage = Img(endRt, "ui_panel_wide", kSky);
    end->AddComponent<NodeScaleOpenScript>();
    ui->_endGameNodeVictoryColor = kSky;
    ui->_endGameNodeDefeatColor = kRed;
    // Makes one result panel and returns its object with the large text, which starts blank. The
    // ribbon is built before that text because they overlap (centres at y 140 and 150) and the
    // text must lie on top.
    auto storyPanel = [&](const char* name, const char* textName, Color ribbon, const char* title) {
        ui::RectTransform* p = UiStretch(e, name, end);
        Img(UiElement(e, (std::string(name) + "Ribbon").c_str(), &p->gameObject(), {0.5f, 0.5f}, {0, 140}, {900, 220}),
            "ui_ribbon", ribbon);
        Label(e, (std::string(name) + "Title").c_str(), &p->gameObject(), {0.5f, 0.5f}, {0, -40}, {800, 100}, 64, title,
              kWhite, "body");
        ui::Text* t = Label(e, textName, &p->gameObject(), {0.5f, 0.5f}, {0, 150}, {780, 140}, 104, "", kInk);
        p->gameObject().SetActive(false);
        return std::make_pair(&p->gameObject(), t);
    };
    auto [victory, victoryText] = storyPanel("VectoryStoryNode", "VictoryText", kGold, "LEVEL CLEARED");
    auto [defeat, defeatText] = storyPanel("DefeatStoryNode", "DefeatText", kWhite, "TRY THIS LEVEL AGAIN");
    ui->_vectoryStoryNode = victory;
    ui->_victoryText = victoryText;
    ui->_defeatStoryNode = defeat;
    ui->_defeatText = defeatText;
    ui::RectTransform* scoreRt = UiStretch(e, "ScorePongNode", end);
    engine::GameObject* score = &scoreRt->gameObject();
    score->SetActive(false);
    ui->_scorePongNode = score;
    Label(e, "ScoreTitle", score, {0.5f, 0.5f}, {0, 220}, {700, 90}, 60, "SCORE", kWhite, "body");
    ui->scoreCurBackText = Label(e, "ScoreCurBackText", score, {0.5f, 0.5f}, {0, 90}, {700, 200}, 190, "0");
    ui->scoreBestBackText =
        Label(e, "ScoreBestBackText", score, {0.5f, 0.5f}, {90, -90}, {220, 90}, 60, "0", kWhite, "body");
    Label(e, "ScoreBestTitle", score, {0.5f, 0.5f}, {-90, -90}, {220, 90}, 56, "BEST", kGold, "body");
    ui::RectTransform* best = UiElement(e, "ScoreBackBestLabel", score, {0.5f, 0.5f}, {270, 190}, {300, 120});
    ui::Image* star = Img(UiElement(e, "ScoreBackBestStar", &best->gameObject(), {0.5f, 0.5f}, {-90, 0}, {110, 110}),
                          "ui_star", kWhite);
    auto* spin = star->gameObject().AddComponent<RotateInfinit>();
    // A quarter turn a second, so the star goes round once in four seconds.
    spin->degreesSecond = 90;
    Label(e, "ScoreBackBestText", &best->gameObject(), {0.5f, 0.5f}, {50, 0}, {200, 100}, 48, "NEW BEST!", kGold);
    best->gameObject().SetActive(false);
    ui->scoreBackBestLabel = &best->gameObject();
    // Belongs to the end node itself and not to one of its panels, so it is there whichever of
    // them is shown.
    ui::Button* share =
        Btn(e, "ShareButton", end, {0.5f, 0}, {0, 10}, {160, 160}, "ui_button_round", kGreen, "icon_share");
    ui->_imageToShare = "logo";

    BuildSkinsShop(e, r, ui);

    // The settings panel.
    ui::RectTransform* setRt = UiStretch(e, "SettingsPopupNode", r);
    engine::GameObject* set = &setRt->gameObject();
    set->SetActive(false);
    // Covers the whole screen and takes touches, so the menu behind cannot be pressed while the
    // settings are open.
    Img(setRt, "", kDimmer, true);
    ui->_settingsPopupNode = set;
    ui::RectTransform* bg = UiElement(e, "SettingsBG", set, {0.5f, 0.5f}, {0, 0}, {900, 1100});
    Img(bg, "ui_settings_bg", kPanel, true);
    bg->gameObject().AddComponent<NodeScaleOpenScript>();
    ui->_settingsBG = bg;
    Label(e, "SettingsTitle", &bg->gameObject(), {0.5f, 1}, {0, -110}, {700, 110}, 90, "SETTINGS");
    ui::Button* close =
        Btn(e, "SettingsCloseButton", &bg->gameObject(), {1, 1}, {-40, -40}, {120, 120}, "icon_close", kWhite);
    ui::RectTransform* rows = UiElement(e, "SettingsButContainer", &bg->gameObject(), {0.5f, 1}, {0, -200}, {700, 880});
    // With the pivot on the top edge, the position gives the container's top: it starts 200 below
    // the panel's top and, 880 high, ends at 1080 of the panel's 1100.
    rows->pivot = {0.5f, 1};
    ui->_settingsButContainer = rows;
    struct Row {
        const char* button;
        const char* icon;
        const char* label;
    };
    // The order of the rows is relied on below: the icon fields, settingsStates, the haptics
    // button and the click handlers all go by index, so a row moved or added here means changing
    // those too.
    const Row kRows[] = {{"SoundButton", "SoundIcon", "SOUND"},
                         {"MusicButton", "MusicIcon", "MUSIC"},
                         {"NotifButton", "NotifIcon", "REMINDERS"},
                         {"HapticsButton", "HapticsIcon", "VIBRATION"}};
    ui::Button* rowButtons[4] = {};
    ui::Image* rowIcons[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Row centres lie 105, 320, 535 and 750 below the container's top. Rows are 190 high and
        // 215 apart, which leaves gaps of 25, and the last one ends at 845, inside the 880.
        ui::Button* b = Btn(e, kRows[i].button, &rows->gameObject(), {0.5f, 1},
                            {0, -105.0f - 215.0f * static_cast<float>(i)}, {660, 190}, "ui_button_wide", kInk);
        rowIcons[i] =
            Img(UiElement(e, kRows[i].icon, &b->gameObject(), {0.5f, 0.5f}, {-220, 0}, {140, 140}), "", kWhite);
        rowIcons[i]->preserveAspect = true;
        Label(e, (std::string(kRows[i].button) + "Text").c_str(), &b->gameObject(), {0.5f, 0.5f}, {20, 0}, {400, 120},
              64, kRows[i].label);
        ui->settingsStates[static_cast<size_t>(i)] = Label(e, (std::string(kRows[i].button) + "State").c_str(),
                                                           &b->gameObject(), {0.5f, 0.5f}, {255, 0}, {130, 110}, 50, "ON");
        rowButtons[i] = b;
    }
    ui->soundIcon = rowIcons[0];
    ui->musicIcon = rowIcons[1];
    ui->notifIcon = rowIcons[2];
    ui->hapticsIcon = rowIcons[3];
    ui->_hapticsButton = &rowButtons[3]->gameObject();
    // Two sprites for each row, on before off, in the order of kRows: row i has entries 2i and 2i
    // + 1, so the reminders (row 2) have 4 and 5.
    ui->settingsIcons = {"icon_sound_on", "icon_sound_off", "icon_music_on",   "icon_music_off",
                         "icon_notif_on", "icon_notif_off", "icon_haptics_on", "icon_haptics_off"};

    BuildCoinsWindow(e, r, ui);
    BuildChestPopup(e, r, ui);

    // The back counter of a revive, and the share's confirmation.
    ui::RectTransform* counterRt = UiElement(e, "BackCounter", r, {0.5f, 0.5f}, {0, 200}, {300, 300});
    Img(counterRt, "ui_back_counter", kWhite);
    auto* counter = counterRt->gameObject().AddComponent<BackCounter>();
    counter->text = Label(e, "BackCounterText", &counterRt->gameObject(), {0.5f, 0.5f}, {0, 0}, {300, 300}, 170, "3");
    counterRt->gameObject().SetActive(false);
    ui->_backCounter = &counterRt->gameObject();

    ui::Text* toast = Label(e, "ShareToast", r, {0.5f, 0}, {0, 150}, {900, 110}, 54, "", kWhite, "body");
    toast->gameObject().AddComponent<DisableOverTime>()->DisableTime = StartUIController::kToastTime;
    toast->gameObject().SetActive(false);
    ui->_toastText = toast;
    // Above the first start's notice and the character, so that neither hides it.
    ui::Text* notice = Label(e, "ProgressNotice", r, {0.5f, 0}, {0, 420}, {1000, 110}, 50, "", kWhite, "body");
    notice->gameObject().AddComponent<DisableOverTime>()->DisableTime = StartUIController::kNoticeTime;
    notice->gameObject().SetActive(false);
    ui->_noticeText = notice;
    BuildFlyingLayer(e, r, ui); // last: coins fly over every window

    // Handlers: every button plays the button sound, then does its job.
    auto wire = [ui](ui::Button* b, void (StartUIController::*job)()) {
        OnClick(b, ui, [job](StartUIController& u) {
            u.PlayBtnSound();
            (u.*job)();
        });
    };
    wire(play, &StartUIController::PlayButtonPressed);
    wire(pong, &StartUIController::PongButtonPressed);
    wire(gc, &StartUIController::OpenGC);
    wire(settings, &StartUIController::OpenSettings);
    wire(close, &StartUIController::CloseSettings);
    wire(share, &StartUIController::ShareButtonPressed);
    wire(minus, &StartUIController::DebugMinusLevel);
    wire(plus, &StartUIController::DebugPlusLevel);
    wire(gift, &StartUIController::GiftButtonPressed);
    wire(skins, &StartUIController::OpenSkins);
    OnClick(coins, ui, [](StartUIController& u) {
        u.PlayBtnSound();
        u.OpenCoins();
    });
    // The indices follow kRows: sound, music, reminders, vibration.
    wire(rowButtons[0], &StartUIController::SoundPressed);
    wire(rowButtons[1], &StartUIController::MusicPressed);
    wire(rowButtons[2], &StartUIController::NotifPressed);
    wire(rowButtons[3], &StartUIController::HapticsPressed);
    return ui;
}

} // namespace content
