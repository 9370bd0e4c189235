#include "app/DesktopPlay.h"

#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/Engine.h"
#include "engine/Renderers.h"
#include "engine/Camera.h"
#include "engine/SortingLayers.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"
#include "ui/CameraResizer.h"

namespace app {

namespace {
constexpr float kRestartDelay = 1.0f; // seconds after a death before a tap starts the next run
}

void StartDesktopPlay(Session& session) {
    engine::Engine& e = session.engine();
    auto label = [&e](const char* name, float y, float size) {
        engine::GameObject* g = e.CreateObject(name);
        g->SetPosition({0, y, 0});
        auto* l = g->AddComponent<engine::TextLabel>();
        l->fontSize = size;
        l->sortingLayer = engine::kLayerUI;
        return l;
    };
    engine::Ref<engine::TextLabel> levelLabel = label("TapToPlayLevel", 2.5f, 0.9f);
    engine::Ref<engine::TextLabel> endlessLabel = label("TapToPlayEndless", -3.5f, 0.7f);
    endlessLabel->SetText("Tap here: endless run");
    auto deadSince = std::make_shared<double>(-1);
    session.beforeFrame = [levelLabel, endlessLabel, deadSince](Session& s) {
        engine::Engine& en = s.engine();
        StatePersister* state = s.scene().sp;
        StartUIController* ui = s.scene().gm->_uiController.Get();
        const GameState gs = state->gameState;
        const bool waiting = (gs == GameState::GameStartScreen || gs == GameState::GameDead) && (!ui || ui->uiShown());
        if (gs == GameState::GameDead && *deadSince < 0) *deadSince = en.time.unscaledTime;
        const bool ready = waiting && (gs == GameState::GameStartScreen || en.time.unscaledTime - *deadSince >= kRestartDelay);
        // A new player learns in the first level: the endless run opens once the tutorial is done.
        const bool endlessOpen = state->TutorialFinished();
        if (auto* l = levelLabel.Get()) {
            if (l->gameObject().activeSelf() != ready) l->gameObject().SetActive(ready);
            if (ready) l->SetText("Tap to play level " + std::to_string(state->CurrentLevel() + 1));
        }
        if (auto* l = endlessLabel.Get(); l && l->gameObject().activeSelf() != (ready && endlessOpen))
            l->gameObject().SetActive(ready && endlessOpen);
        if (ready && en.input.pointerDown) {
            const bool endless = endlessOpen && en.input.pointerPos.y < 0.4f;
            en.input.pointerDown = false; // this tap starts the run; it does not also turn
            *deadSince = -1;
            if (endless) {
                if (ui) ui->HideUI();
                s.scene().gm->StartPongMode();
            } else {
                s.scene().gm->StartStoryMode();
            }
        }
    };
}

void AfterViewChanged(engine::Engine& e) {
    // Fit the view to the field again for the new shape.
    if (engine::Camera* cam = e.mainCamera())
        if (auto* r = cam->gameObject().GetComponent<CameraResizer>()) r->Start();
}

} // namespace app
