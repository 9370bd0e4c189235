// The start screen: the Play button with the level label, the endless-mode button, the buttons
// of the gift, the skin shop, the coins, the leaderboard and the settings, the coin counter, the
// end-of-game node that shows how the last run went, the privacy notice of the very first start,
// sharing, the settings panel and the back key.
//
// The game manager drives it around a run: HideUI when a level starts, ShowChestAfterGame,
// ShowUI and ShowEndGameNode when a run ends. A play lock keeps two quick taps from starting two
// runs; it is released one second after the menu comes back.
//
// The coin economy lives here too (StartUIControllerCoins.cpp): the coin counter and its
// counting routine, the coins window with coins for a video, the daily coin allowance, the
// flying coins and flying character, and the skin button's picture and badge. So does the free
// gift (StartUIControllerGift.cpp): its countdown on the trusted clock, the gift button's two
// looks, the chest popup it opens and the chest reminders. Every grant saves the balance at
// once; every spender lowers the balance and then calls SpendCoins, which saves it.
//
// Positions of the interface ("world positions" of its elements) are canvas units, origin at
// the bottom left of the screen.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "frontend/ChestHost.h"
#include "gameplay/RunScreens.h"
#include "replay/Replay.h"

class ChestNodeController;
class MainGameManager;
class StatePersister;
struct CharInfo;
namespace platform {
class Haptics;
class ShareSheet;
} // namespace platform

class StartUIController : public engine::Component, public RunScreens, public ChestHost {
public:
    static constexpr const char* kLogPrefix = "UIM: "; // of its log lines
    static inline const int kAnimHideUi = engine::Animator::StringToHash("HideUI");
    static inline const int kAnimShowUi = engine::Animator::StringToHash("ShowUI");
    static constexpr float kPlayLockRelease = 1.0f;       // seconds after ShowUI
    static constexpr float kNoticeFadeTime = 0.5f;        // seconds
    static constexpr const char* kScoresSharedText =
        "Your best scores, their runs and a generated name are shared with the score server.";
    static constexpr float kHapticsLessPanelHeight = 859; // canvas units
    static constexpr float kHapticsLessButtonsHeight = 657;

    bool debugOpenAllChars = false;
    engine::Ref<MainGameManager> _mainGameManager;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<engine::GameObject> _backCounter;
    engine::Ref<engine::GameObject> _giftButton;
    engine::Ref<engine::GameObject> _settingsButton;
    engine::Ref<engine::GameObject> _gcButton;
    engine::Ref<engine::GameObject> _coinsButton;
    engine::Ref<engine::GameObject> _debugMinusLevelButton;
    engine::Ref<engine::GameObject> _debugPlusLevelButton;
    engine::Ref<engine::ui::Button> _playButton;
    engine::Ref<engine::GameObject> _playPongButton;
    engine::Ref<engine::GameObject> _skinsShopNode;
    engine::Ref<engine::GameObject> _settingsPopupNode;
    engine::Ref<engine::GameObject> _coinsShopNode;
    engine::Ref<engine::GameObject> _logo;
    engine::Ref<engine::GameObject> _endGameNode;
    engine::Ref<engine::ui::Image> _endGameNodeImage;
    engine::Color _endGameNodeVictoryColor{0.24f, 0.62f, 0.95f, 1};
    engine::Color _endGameNodeDefeatColor{0.89f, 0.22f, 0.25f, 1};
    engine::Ref<engine::GameObject> _vectoryStoryNode;
    engine::Ref<engine::GameObject> _defeatStoryNode;
    engine::Ref<engine::ui::Text> _victoryText;
    engine::Ref<engine::ui::Text> _defeatText;
    engine::Ref<engine::GameObject> _scorePongNode;
    engine::Ref<engine::GameObject> scoreBackBestLabel;
    engine::Ref<engine::ui::Text> scoreBestBackText;
    engine::Ref<engine::ui::Text> scoreCurBackText;
    engine::Ref<engine::ui::Text> _playText;
    engine::Ref<engine::ui::Text> _levelText;
    engine::Ref<engine::GameObject> skinBtnTr;
    std::string _imageToShare; // art name of the picture attached to a share
    engine::Ref<engine::ui::Text> _GDPRText;
    engine::Ref<engine::ui::Text> allCoinsText;
    bool _playButtonDisabled = false;
    int _badgeBalance = -1; // the coins the skin badge was last worked out for

    // Settings panel.
    engine::Ref<engine::ui::Image> soundIcon, musicIcon, notifIcon, hapticsIcon;
    engine::Ref<engine::GameObject> _hapticsButton;
    std::array<std::string, 8> settingsIcons; // on, off for sound, music, notifications, haptics
    // Each switch's word, "ON" or "OFF", at the row's end, so that off reads at a glance.
    std::array<engine::Ref<engine::ui::Text>, 4> settingsStates;
    static constexpr engine::Color kSwitchOn{0.35f, 0.85f, 0.45f, 1};
    static constexpr engine::Color kSwitchOff{0.55f, 0.55f, 0.62f, 1};
    engine::Ref<engine::ui::RectTransform> _settingsBG;
    engine::Ref<engine::ui::RectTransform> _settingsButContainer;
    bool hapticsSupported = true; // the device supports haptics
    bool HapticsSupported() const override { return hapticsSupported; }
    std::weak_ptr<engine::LifeToken> Life() const override { return engine::Component::Life(); }

    // Platform services the scene hands over (none: that service is missing here).
    platform::Haptics* haptics = nullptr;
    platform::ShareSheet* shareSheet = nullptr;
    // Turns an art name into JPEG bytes (empty when it cannot).
    std::function<std::vector<unsigned char>(const std::string&)> encodeJpeg;

    engine::Event<int> OnGiftTimerUpdate; // whole seconds left until the free gift
    engine::Event<> OnGiftReady;
    engine::Event<> OnCoinsShopClosed; // the coins window closed
    engine::Event<int>& GiftTimerUpdated() override { return OnGiftTimerUpdate; }
    engine::Event<>& GiftBecameReady() override { return OnGiftReady; }

    // For the trace: a counting routine starts (label's object name, from, to, delay in s); an
    // allowance is paid (periods, coins); the free gift's state changes (ready, whole seconds
    // left); a flight starts ("coins" or "char", canvas position); the badge is worked out.
    engine::Event<const std::string&, int, int, float> onCoinsCount;
    engine::Event<int, int> onAllowance;
    engine::Event<bool, int> onGiftState;
    engine::Event<const std::string&, engine::Vec2> onFly;
    engine::Event<bool> onBadge;

    // ---- menu flow -----------------------------------------------------------------------
    void ShowUI() override;
    void HideUI() override;
    void PlayButtonPressed();
    void PongButtonPressed();
    void UpdateLevelString();
    void ShowEndGameNode(bool storyVictory) override;
    // Offers the end-of-game chest when a video can be shown today; otherwise the run end goes
    // on at once.
    void ShowChestAfterGame() override;
    void CloseAllWindows();
    void OpenGC();
    void ShowBackCounter() override;
    void ShareButtonPressed();
    void DebugMinusLevel();
    void DebugPlusLevel();
    void PlayBtnSound();
    void PlayPopupSound();

    // ---- coins, videos for coins, reward animations (StartUIControllerCoins.cpp) -----------
    static constexpr float kCountTime = 1.0f;                  // seconds a counting routine counts
    static constexpr float kGrantCountDelay = 1.0f;            // seconds a grant's count waits
    static constexpr int kSubscriptionCoinsPeriodTime = 86400; // seconds of one allowance period
    // Most allowance periods one grant pays. Without network time the trusted clock is the
    // device's, so a date set years ahead would otherwise pay years of allowance at once.
    static constexpr int kMaxAllowancePeriods = 7;
    static constexpr int kFlyingCoins = 10;
    static constexpr float kCoinBurstStep = 50;       // canvas units, each axis, either way
    static constexpr float kCoinBurstTime = 0.5f;     // seconds
    static constexpr float kCoinFlightTime = 1.0f;    // seconds
    static constexpr float kCoinFlightStagger = 0.1f; // seconds between two coins' flights
    static constexpr float kArrivalPopScale = 1.1f;
    static constexpr float kArrivalPopTime = 0.2f; // seconds
    static constexpr float kCharRise = 200;        // canvas units
    static constexpr float kCharRiseTime = 0.5f;   // seconds
    static constexpr float kCharShrinkScale = 0.3f;
    static constexpr float kCharShrinkTime = 0.9f; // seconds
    static constexpr float kCharFlightTime = 1.0f; // seconds

    engine::Prefab _coinsIconTemplate;                            // one flying coin (an interface image)
    engine::Prefab _flyingCharTemplate;                           // the flying character picture (has an image)
    engine::Ref<engine::GameObject> skinNotifNode;                // the badge on the skin shop button
    engine::Ref<engine::ui::Image> skinBtnIcon;                   // the selected character on the skin button
    engine::Ref<engine::GameObject> allCoinsImg;                  // the counter's coin icon; where coins fly to
    engine::Ref<engine::ui::RectTransform> _flyingCoinsContainer; // parent of the flying coins
    engine::Ref<engine::ui::Text> videoAmmountText;               // coins window: the coins a video gives
    engine::Ref<engine::GameObject> watchVideoBtnTR;              // coins window: where a video's coins start
    engine::Ref<engine::ui::Button> _watchVideoButton;
    engine::Ref<engine::ui::Text> _coinsNumberBtnCopy; // coins window: the coin total
    bool _showingKlichnikForCoins = false;             // the last badge update found an affordable character

    // Counts the coin counter down after the caller has lowered TotalCoins by `ammount`; saves.
    void SpendCoins(int ammount);
    // Opens the coins window, or closes it when it is open; false when there is none to open
    // (callers then go on as if it had closed). The one way into the coins window: the menu's
    // coins button and the revive offer both call it.
    bool OpenCoins();
    // Passes an input of the coins window to the run under way (none: nothing).
    void NoteRunInput(replay::InputKind kind);
    // Whether OpenCoins has a window to open.
    bool HasCoinsWindow() const { return static_cast<bool>(_coinsShopNode); }
    void CloseCoins();              // raises OnCoinsShopClosed
    void RefreshCoinsVideoButton(); // the window's video button follows the ad network while it is open
    void WatchRewardAD();
    void OnVideoEnded(bool videoViewed);
    void GetCoinsFromVideo(int ammount);
    void MakeFlyingCoins(engine::Vec2 position);
    void MakeFlyingChar(engine::Vec2 position, int charIndex) override;
    // Counts `label` from one value to another (see TextLabelUpdate). One count per label at a
    // time: a new one replaces the one running, so the label always ends on the newest total.
    void StartTextLabelUpdate(const engine::Ref<engine::ui::Text>& label, int from, int to, float delay,
                              bool withSound);
    void CheckCoinAllowance();
    void GiveAllowanceCoins(int coins);
    void AnimateAllowanceCoins(int coins);
    void UpdateSkinsNotif();
    bool CanBuyCharsForCoins(int coinsNumber) const;
    void UpdateSkinButtonAfterSelect();
    // The art of a character's picture: the big one when asked and drawn, else the shop one,
    // else its look on the field.
    std::string CharPicture(const CharInfo& row, bool big) const override;

    // ---- free gift (StartUIControllerGift.cpp) --------------------------------------------
    static constexpr engine::Color kGiftBlinkColor{1, 235.0f / 255, 4.0f / 255, 1};
    static constexpr float kGiftBlinkTime = 1.0f; // seconds of each colour

    engine::Ref<engine::GameObject> _screenCenter;        // where the end-of-game chest's coins start
    engine::Ref<engine::ui::Text> _giftButtonTimeText;    // countdown on the gift button
    engine::Ref<engine::GameObject> _giftButtonReadyNode; // gift button look when ready
    engine::Ref<engine::GameObject> _giftButtonWaitNode;  // gift button look while waiting
    engine::Ref<engine::ui::Image> _giftButtonBgImage;    // blinks while the gift is ready
    engine::Ref<ChestNodeController> _chestNodeController;
    bool _giftReady = false; // the free gift opens without a video
    float _timeToGift = 0;   // seconds left, counted down every frame
    int _timeToGiftInt = -1; // the last whole-second value shown and announced

    void CheckFreeGift();
    void UpdateGift();
    void UpdateGiftTimer(int time);
    void GiftReady();
    void GiftButtonPressed();
    void GiftClaimed(bool resetTimer) override;
    // A prize a video paid for, drawn but not claimed when the game last closed: claimed now, as
    // its Claim button would have (without the flight), once.
    void ClaimPrizeLeftUnclaimed();
    void GetCoinsFromGift(int ammount, bool fromCenter) override;
    void ShowChest(); // the popup, in whatever state it is
    // The whole seconds the countdown shows for a time left: t + 0.5 to the nearest, halves even.
    static int CountdownSeconds(float timeLeft);
    // Whether the chest popup is open for the end of a run (the run end waits for it).
    bool EndGameChestOpen() const override;
    // The back key while the chest popup is open: it closes the popup if it may; true when the
    // popup was open and so took the key.
    bool BackKeyToChest();

    // ---- skin shop (StartUIControllerSkins.cpp) ---------------------------------------------
    engine::Ref<engine::ui::Image> mainSkinImg; // the played character on the start screen
    // Opens the shop; its cells get the badge of an affordable character exactly when the skin
    // button showed it, and from then on that badge is not shown again.
    void OpenSkins();
    void CloseSkins();
    // Puts the played character's shop picture into mainSkinImg.
    void SetupSkins();

    // ---- settings panel ------------------------------------------------------------------
    void OpenSettings();
    void CloseSettings();
    void UpdateSettings();
    void SoundPressed();
    void MusicPressed();
    void NotifPressed();
    void HapticsPressed();

    // A short message over the screen (the share's confirmation).
    void ShowToast(const std::string& message);
    engine::Ref<engine::ui::Text> _toastText;
    // A notice about the game itself (progress that is not being saved), shown for a while
    // apart from the toasts of what the player did.
    void ShowNotice(const std::string& message);
    engine::Ref<engine::ui::Text> _noticeText;
    static constexpr float kToastTime = 2.0f;  // seconds
    static constexpr float kNoticeTime = 6.0f; // seconds a notice stays

    bool playLocked() const { return _playButtonDisabled; }
    void SetPlayButtonsInteractable(bool on);
    // The line shown when the daily allowance is paid.
    static std::string AllowanceMessage(int coins);
    // Whether the menu is up (ShowUI came after the last HideUI).
    bool uiShown() const { return _uiShown; }
    // The result the end-of-game node shows: -1 none yet, 0 a lost or endless run, 1 a won level.
    int lastEndGameVictory() const { return _lastEndGameVictory; }
    // Where the last share's picture went.
    std::string ShareImagePath() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Puts the result card and the logo away while a popup stands over them and brings them back
    // when the last one closes: the shorter popups would leave their top edges and words showing
    // above them.
    void LateUpdate() override;
    // Whether the settings panel, the coins window or the chest popup is open over the menu.
    bool PopupOverMenu() const;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::Routine TextLabelUpdate(engine::Ref<engine::ui::Text> label, int from, int to, float delay, bool withSound);
    engine::Routine GiftButtonColorAnimateCorutine();
    void OnClockUpdated();
    // The per-frame countdown of the free gift.
    void CountDownGift();
    // Places an element at a canvas point, whatever its parent and anchors.
    static void PlaceAt(engine::GameObject& element, engine::Vec2 canvasPoint);
    // The pop of a target that something flew into: 1.1 and back to 1 in 0.2 s.
    static void PopScale(engine::GameObject& target);

    void HapticsCheck();
    void BackKey();
    void SetPlayText(const std::string& t);
    static void SetActive(const engine::Ref<engine::GameObject>& g, bool on);

    engine::Ref<StatePersister> _sp;
    std::map<const engine::ui::Text*, uint64_t> _labelCounts; // the count running on each label
    uint64_t _blinkRoutine = 0;                               // the gift button's blinking, 0 while none runs
    bool _allowanceExamined = false;                          // examined on trusted time in this launch
    int _clockToken = 0;
    int _lastGiftLeft = -2; // the free-gift state last announced (-1 ready, -2 none)
    int _lastBadge = -1;    // the badge last announced: -1 none yet
    float _gdprAlpha = 1;
    bool _uiShown = true;
    int _lastEndGameVictory = -1;
    bool _endCardUnderPopup = false; // the result card is put away under a popup (LateUpdate)
    bool _logoUnderPopup = false;    // the logo likewise
};
