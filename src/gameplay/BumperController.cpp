/*
 * Emits the burst of the wall asked for; an unset burst is skipped.
 */
#include "gameplay/BumperController.h"

void BumperController::PlayLeftBounce() {
    if (_bounceLeft) _bounceLeft->Emit();
}

void BumperController::PlayRightBounce() {
    if (_bounceRight) _bounceRight->Emit();
}
