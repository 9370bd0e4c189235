#include "frontend/StartUIController.h"

#include "core/StatePersister.h"
#include "core/Toolbox.h"

void StartUIController::ShowChestAfterGame() {
    auto* tb = Toolbox::Instance();
    if (StatePersister* sp = tb ? tb->statePersister.Get() : nullptr) sp->canContinueShowEndGameScreen = true;
}
