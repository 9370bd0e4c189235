// The service locator: the one route by which the game's code reaches what it shares.
//
// What lives here, and why here:
// - a reference to each long-lived manager of the game scene (the state store, the sound
//   manager, the level database, the leaderboard wrapper); each manager writes itself in when it
//   is created, and the reference reads empty once that manager is destroyed;
// - the per-engine state of what the design makes static or find-or-create: the singletons'
//   instances (core/Singleton.h), the events every listener reaches by class name (the ad
//   service's OnAdVideoStarted and OnAdVideoFinished, the clock's OnTimeManagerUpdated), the
//   notification wrapper's schedule, the application's links, the splash shared across scenes.
//   Each keeps its own type in a `Slot`, so this file needs to know none of them;
// - the services the state store calls in the layers above it, as small interfaces
//   (core/StoreServices.h), because the store sits below them.
//
// One Toolbox belongs to each engine (engine::Engine::Attached): it is made when first asked
// for and goes away with the engine, after the engine's objects. So a test, or a game started
// again in the same process, always begins with an empty locator and nothing leaks from one
// engine into the next. There is no other global state in the game; the engine's Current() is
// how the locator of the running engine is found.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "core/StoreServices.h"
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "replay/Replay.h"

class StatePersister;
class SoundManager;
class LevelsDBManager;

class Toolbox {
public:
    // The running engine's locator; null when no engine exists.
    static Toolbox* Instance();
    // Its sound manager; null when there is no locator or no sound manager.
    static SoundManager* Sound() {
        Toolbox* tb = Instance();
        return tb ? tb->soundManager.Get() : nullptr;
    }

    engine::Ref<StatePersister> statePersister;
    engine::Ref<SoundManager> soundManager;
    engine::Ref<LevelsDBManager> levelsDbManager;
    engine::Ref<ScoreReporter> gameCenterManager; // the leaderboard wrapper, as the store reports to it
    NotificationService* notifications = nullptr; // the system's local notifications; none: not wired

    // A rewarded video is about to play / has closed (raised by the ad service; the store stops
    // and restarts game time on them).
    engine::Event<> onAdVideoStarted;
    engine::Event<> onAdVideoFinished;
    // An input that changed the run under way (the game manager raises it only during a run):
    // a replay's recorder hears them all.
    engine::Event<replay::InputKind> onRunInput;

    // The per-engine state of type T, made on first use.
    template <class T>
    T& Slot() {
        std::shared_ptr<void>& slot = _slots[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> _slots;
};
