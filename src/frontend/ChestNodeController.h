// The chest popup: the free gift of the start screen and the end-of-game chest come out of it.
//
// Four states, each shown by exactly its own parts:
//   gift available  - the free gift is ready: open it for nothing;
//   gift on timer   - the countdown to the next free gift, and opening early for a video (or a
//                     no-video button when none can be offered today);
//   end of game     - after every n-th run, opens only for a video; the close button appears
//                     after two seconds, so a tap meant for the field does not throw it away;
//   show gift       - the prize drawn from the prize table: coins or a chest character.
// Opening plays the "Boom" animation; its reveal calls SwitchToShowGift, which draws the prize.
// Claiming grants it and restarts the free gift's timer, for both kinds of chest.
//
// While enabled it hears the start screen's gift countdown (the timer text) and the gift
// becoming ready (which turns a timer state into the available state, and nothing else: a
// prize already drawn or an end-of-game chest stays as it is).
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class ChestHost;
class StatePersister;

class ChestNodeController : public engine::Component {
public:
    enum class State { Closed, GiftAvailable, GiftOnTimer, ContinueAfterGame, ShowGift };
    static const char* StateName(State s); // "closed", "available", "timer", "afterGame", "showGift"

    static inline const int kAnimBoom = engine::Animator::StringToHash("Boom");
    static constexpr const char* kCloseDelayId = "ChestCloseDelay"; // the end-of-game close delay

    engine::Ref<ChestHost> _uiController;            // the start screen: timer events and grants (scene)
    engine::Ref<engine::GameObject> _chestImage;     // the closed chest; the flying character starts here
    engine::Ref<engine::GameObject> _coinsBlock;     // shows a coin prize
    engine::Ref<engine::ui::Text> _coinsNumber;      // the coin amount
    engine::Ref<engine::ui::Image> _charIconImage;   // shows a character prize
    engine::Ref<engine::GameObject> _boomParticle;   // the burst behind a coin prize
    engine::Ref<engine::ui::Button> _continueButton; // opens the chest (for a video with the video icon)
    engine::Ref<engine::GameObject> _claimButton;    // takes the prize
    engine::Ref<engine::GameObject> _closeButton;    // closes the popup
    engine::Ref<engine::GameObject> _noVideoButton;  // instead of the continue button when no video can be offered
    engine::Ref<engine::GameObject> _panelSmall, _panelBig; // the two backgrounds
    engine::Ref<engine::GameObject> _timerObject;           // the countdown block
    engine::Ref<engine::ui::Text> _timerText;               // countdown until the free gift
    engine::Ref<engine::GameObject> _videoIcon;             // marks the continue button as a video offer
    engine::Ref<engine::ui::RectTransform> _continueLabel;  // the continue button's label (scene)
    static constexpr float kLabelBesideIcon = 40;           // canvas units right of centre, beside the icon
    engine::Ref<engine::Animator> _anim;                    // receives "Boom"
    engine::Ref<engine::ui::Button> _bgCloseButton;         // the background area that closes the popup
    float _timeToDelayCloseButton = 2;                      // seconds before the end-of-game chest can be closed
    float _continueButtonOffsetWoTimer = -408;              // canvas units: the continue button without the countdown
    float _continueButtonOffsetWTimer = -454;               // canvas units: with the countdown
    int _currentGift = 0;                                   // the drawn prize: coins, or negative for a character
    int _currentCharGiftIndex = 0;                          // row of the drawn character

    void SwitchToGiftAvailable();
    void SwitchToGiftOnTimerAndOnlyVideo(int time);
    void SwitchToContinueAfterGame();
    void SwitchToShowGift();
    void SwitchOffAll();
    void SetTimerTo(int time);
    void ShowGift(bool forVideo = false); // opens the chest: its reveal draws the prize
    void ContinueButtonPressed();
    void ClaimButtonPressed();
    void CloseChestNodeButtonPressed();
    void NoVideoButtonPressed();
    void OnVideoEnded(bool viewed);
    void OnGiftReady();
    void OnTimerUpdate(int time);

    State state() const { return _state; }
    // Opened by the run end (its coins fly from the screen centre, and the run end waits for it).
    bool openedForRunEnd() const { return _openedForRunEnd; }
    void SetOpenedForRunEnd(bool on) { _openedForRunEnd = on; }
    bool closeButtonShown() const;

    // For the trace: a state entered (with the prize and the character's name once drawn), and
    // where a coin prize flies from ("gift" or "centre"; empty otherwise).
    struct TraceInfo {
        State state = State::Closed;
        bool drawn = false;
        int prize = 0;
        std::string charName;
        std::string from;
    };
    engine::Event<const TraceInfo&> onChestEvent;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

private:
    void Enter(State s);
    static void Show(const engine::Ref<engine::GameObject>& g, bool on);
    void ShowVideoIcon(bool on);

    engine::Ref<StatePersister> _sp;
    State _state = State::Closed;
    bool _openedForRunEnd = false;
    bool _drawnForVideo = false; // the prize being drawn was paid for with a video
    int _tokTimer = 0;
    int _tokReady = 0;
};
