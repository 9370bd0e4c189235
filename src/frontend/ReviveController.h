// The revive offer after the first death in a level: continue for coins or for a rewarded
// video, or let it go. A ring empties over five seconds; running out counts as declining. The
// no-thanks button only becomes usable after three seconds, so a panicked tap does not throw
// the offer away.
//
// The game manager waits for `canContinueAfterRevive` in the state store; whenever the popup
// closes it sets that flag together with `reviveSuccessful`.
//
// With too few coins the coins button opens the coins window (StartUIController::OpenCoins);
// where there is no such window to open, the button looks and is disabled, greyed out, rather
// than looking pressable and doing nothing.
#pragma once

#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "replay/Replay.h"

class StartUIController;
class StatePersister;

class ReviveController : public engine::Component {
public:
    static constexpr const char* kLogPrefix = "RC: ";      // of its log lines
    static constexpr float kWaitTime = 5.0f;               // seconds of the countdown
    static constexpr float kWaitNoThanxTime = 3.0f;        // seconds before no-thanks may be pressed
    static constexpr float kAnimationUpdatePeriod = 0.05f; // seconds between countdown steps

    engine::Ref<StartUIController> _uiController;         // coins window, back counter (scene)
    engine::Ref<engine::GameObject> _videoContinueButton; // continue for a video (scene)
    static constexpr engine::Color kPriceTooDear{0.72f, 0.1f, 0.12f, 1}; // a price above the balance
    engine::Ref<engine::GameObject> _noThanxText;         // the no-thanks button's label (scene)
    engine::Ref<engine::ui::Button> _noThanxButton;       // (scene)
    engine::Ref<engine::ui::Image> _circleImage;          // the countdown ring, radially filled (scene)
    engine::Ref<engine::ui::Text> _coinsText;             // the price in coins (scene)
    engine::Ref<engine::ui::Button> _coinsContinueButton; // continue for coins (scene)
    engine::Ref<engine::ui::Image> _coinsIcon;            // the coin on that button (scene)

    // Button handlers.
    void ContinueCoinsPressed();
    void ContinueVideoPressed();
    void NoThanxPressed();

    float timeLeft() const { return _timeLeft; }
    bool counting() const { return _canAnimate && _repeating; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::Color _priceInk{}; // the price's own colour, read from the label
    bool _priceInkRead = false;
    void UpdateCoinsButton();
    void NoThanxOff();
    void NoThanxOn();
    void StartCircleAnimation();
    void UpdateCircleAnimation();
    void OnVideoEnd(bool watched);
    void OnCoinsShopClosed();
    void SpendCoinsToReviveAndClose();
    void Close(bool revived);
    void Decline(); // the no-thanks button's effect, also when the countdown runs out
    static void NoteRunInput(replay::InputKind kind);
    int Price() const;

    bool _canAnimate = true;
    float _timeLeft = 0;
    engine::Ref<StatePersister> _sp;
    bool _repeating = false; // the countdown's steps are scheduled
    float _sinceStep = 0;    // game seconds since the last step
    int _tokShopClosed = 0;
};
