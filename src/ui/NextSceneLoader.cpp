/*
 * Loads the next scene in the background and holds back its activation until LoadSceneWaiter has
 * set readyForStart and the splash is gone.
 */
#include "ui/NextSceneLoader.h"

void NextSceneLoader::Awake() {
    engine().targetFrameRate = 60;
    engine().multiTouchEnabled = false;
}

void NextSceneLoader::Start() {
    sceneLoading = engine().LoadSceneAsync(sceneToLoad);
    // The waiter reads sceneLoading without a check, so it may start only when there is a load.
    if (!sceneLoading) return;
    sceneLoading->allowSceneActivation = false;
    StartCoroutine(LoadSceneWaiter());
}

engine::Routine NextSceneLoader::LoadSceneWaiter() {
    while (sceneLoading->progress < 0.9f) co_await engine::WaitForSeconds(timeToCheckSplashAndLoad);
    co_await engine::WaitForSeconds(_extendedTime);
    readyForStart = true;
}

void NextSceneLoader::Update() {
    if (readyForStart && sceneLoading && !engine().splashScreenShowing) sceneLoading->allowSceneActivation = true;
}
