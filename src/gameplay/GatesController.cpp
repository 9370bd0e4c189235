/*
 * Turns calls and contacts into animator parameters: Show is a bool that holds until Disappear
 * clears it, while Touch is a trigger fired by each contact with the player.
 */
#include "gameplay/GatesController.h"

#include "core/Constants.h"
#include "engine/Physics2D.h"

namespace {
const int kAnimDown = engine::Animator::StringToHash("Down");
const int kAnimShow = engine::Animator::StringToHash("Show");
const int kAnimTouch = engine::Animator::StringToHash("Touch");
} // namespace

// Only the lower gate sets Down; the upper one keeps the animator's own default.
void GatesController::Start() {
    if (_gatesSide == GatesSide::Down && _gatesAnimator) _gatesAnimator->SetBool(kAnimDown, true);
}

void GatesController::Appear() {
    if (_gatesAnimator) _gatesAnimator->SetBool(kAnimShow, true);
}

void GatesController::Disappear() {
    if (_gatesAnimator) _gatesAnimator->SetBool(kAnimShow, false);
}

void GatesController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (other.gameObject().CompareTag(Constants::kTagPlayer) && _gatesAnimator) _gatesAnimator->SetTrigger(kAnimTouch);
}
