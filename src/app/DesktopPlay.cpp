#include "app/DesktopPlay.h"

#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "engine/Renderers.h"
#include "engine/Camera.h"
#include "gameplay/MainGameManager.h"
#include "ui/CameraResizer.h"

namespace app {

namespace {
constexpr float kRestartDelay = 1.0f; // seconds after a death before a tap starts the next run
}

void StartDesktopPlay(Session& session) {
    engine::Engine& e = session.engine();
    StatePersister* sp = session.scene().sp;
    // The tutorial arrives with the level mode; until then a new player is let straight in.
    if (!sp->TutorialFinished()) {
        e.log.Info("Desktop: no tutorial in this build yet; marking it as done");
        sp->SetTutorialFinished(true);
    }
    engine::GameObject* prompt = e.CreateObject("TapToPlay");
    prompt->SetPosition({0, 1.5f, 0});
    auto* label = prompt->AddComponent<engine::TextLabel>();
    label->fontSize = 0.9f;
    label->SetText("Tap to play");
    engine::Ref<engine::GameObject> promptRef = prompt;
    auto deadSince = std::make_shared<double>(-1);
    session.beforeFrame = [promptRef, deadSince](Session& s) {
        engine::Engine& en = s.engine();
        StatePersister* state = s.scene().sp;
        const GameState gs = state->gameState;
        const bool waiting = gs == GameState::GameStartScreen || gs == GameState::GameDead;
        if (gs == GameState::GameDead && *deadSince < 0) *deadSince = en.time.unscaledTime;
        const bool ready = gs == GameState::GameStartScreen ||
                           (gs == GameState::GameDead && en.time.unscaledTime - *deadSince >= kRestartDelay);
        if (auto* p = promptRef.Get(); p && p->activeSelf() != ready) p->SetActive(ready);
        if (waiting && ready && en.input.pointerDown) {
            en.input.pointerDown = false; // this tap starts the run; it does not also turn
            *deadSince = -1;
            s.scene().gm->StartPongMode();
        }
    };
}

void AfterViewChanged(engine::Engine& e) {
    // Fit the view to the field again for the new shape.
    if (engine::Camera* cam = e.mainCamera())
        if (auto* r = cam->gameObject().GetComponent<CameraResizer>()) r->Start();
}

} // namespace app
