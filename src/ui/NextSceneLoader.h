// Lives in the scene the game starts with: fixes the frame rate, keeps to one touch, loads the
// game scene and switches to it once it is ready and the engine's start-up splash is gone.
#pragma once

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"

class NextSceneLoader : public engine::Component {
public:
    float timeToCheckSplashAndLoad = 0.1f; // seconds between looks at the load
    std::string sceneToLoad;               // (scene)
    float _extendedTime = 0;               // seconds to wait once loaded (scene)
    std::shared_ptr<engine::Engine::SceneLoad> sceneLoading;
    bool readyForStart = false;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Routine LoadSceneWaiter();
};
