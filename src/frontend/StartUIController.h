// The start screen: the Play button with the level label, the endless-mode button, the buttons
// of the gift, the skin shop, the coins, the leaderboard and the settings, the coin counter, the
// end-of-game node that shows how the last run went, the privacy notice of the very first start,
// sharing, the settings panel and the back key.
//
// The game manager drives it around a run: HideUI when a level starts, ShowChestAfterGame,
// ShowUI and ShowEndGameNode when a run ends. A play lock keeps two quick taps from starting two
// runs; it is released one second after the menu comes back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/RunScreens.h"

class MainGameManager;
class StatePersister;
namespace platform {
class Haptics;
class ShareSheet;
} // namespace platform

class StartUIController : public engine::Component, public RunScreens {
public:
    static inline const int kAnimHideUi = engine::Animator::StringToHash("HideUI");
    static inline const int kAnimShowUi = engine::Animator::StringToHash("ShowUI");
    static constexpr float kPlayLockRelease = 1.0f;     // seconds after ShowUI
    static constexpr float kNoticeFadeTime = 0.5f;      // seconds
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
    std::string _imageToShare;                 // art name of the picture attached to a share
    engine::Ref<engine::ui::Text> _GDPRText;
    engine::Ref<engine::ui::Text> allCoinsText;
    bool _playButtonDisabled = false;

    // Settings panel.
    engine::Ref<engine::ui::Image> soundIcon, musicIcon, notifIcon, hapticsIcon;
    engine::Ref<engine::GameObject> _hapticsButton;
    std::array<std::string, 8> settingsIcons;   // on, off for sound, music, notifications, haptics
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

    // ---- menu flow -----------------------------------------------------------------------
    void ShowUI() override;
    void HideUI() override;
    void PlayButtonPressed();
    void PongButtonPressed();
    void UpdateLevelString();
    void ShowEndGameNode(bool storyVictory) override;
    // Offers the end-of-game chest. The chest window is not part of this build: the run end
    // goes on at once.
    void ShowChestAfterGame() override;
    void CloseAllWindows();
    void OpenGC();
    void ShowBackCounter();
    void ShareButtonPressed();
    void DebugMinusLevel();
    void DebugPlusLevel();
    void PlayBtnSound();
    void PlayPopupSound();

    // ---- windows of the economy (their contents arrive with the economy) -------------------
    // Opens the coins window; false when there is none to open (callers then go on). The one
    // way into the coins window: the menu's coins button and the revive offer both call it.
    bool OpenCoins();
    // Whether OpenCoins has a window to open.
    bool HasCoinsWindow() const { return static_cast<bool>(_coinsShopNode); }
    void CloseCoins();
    void OpenSkins();
    void CloseSkins();
    void GiftButtonPressed();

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
    static constexpr float kToastTime = 2.0f; // seconds

    bool playLocked() const { return _playButtonDisabled; }
    // Whether the menu is up (ShowUI came after the last HideUI).
    bool uiShown() const { return _uiShown; }
    // The result the end-of-game node shows: -1 none yet, 0 a lost or endless run, 1 a won level.
    int lastEndGameVictory() const { return _lastEndGameVictory; }
    // Where the last share's picture went.
    std::string ShareImagePath() const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void HapticsCheck();
    void SetPlayText(const std::string& t);
    static void SetActive(const engine::Ref<engine::GameObject>& g, bool on);

    engine::Ref<StatePersister> _sp;
    float _gdprAlpha = 1;
    bool _uiShown = true;
    int _lastEndGameVictory = -1;
};
