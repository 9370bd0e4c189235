// The engine: owns the scene's objects and runs the frame.
//
// One Engine is current at a time (the game's, or a test's); components reach it through their
// object. A frame, in order: the clock advances; the interface hands out the pointer's events;
// components that have not started get Start; Update on every enabled component of an active
// object; routines whose wait is over resume; tweens and timed calls advance; trigger contacts
// are found and delivered (enter, stay, exit), after the frame's movement; LateUpdate; then the
// objects destroyed during the frame go away.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace engine {

namespace tween {
class TweenManager;
}
namespace ui {
class UiSystem;
}
class PrefsStore;
class FileWriter;
class RemoteSettings;
class SpriteCatalog;
class Camera;
class Physics2D;
class AudioMixer;

// A template object: a function that builds a fresh object tree and returns its root.
using Prefab = std::function<GameObject*(Engine&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the running code belongs to; null when none exists. This is the one global of
    // the program: everything else that is shared hangs off the current engine (the game's
    // through its service locator, see Attached below).
    static Engine* Current();

    // --- objects ---------------------------------------------------------------------------
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Builds a copy of a template at a world position, parented if asked (world position kept).
    GameObject* Instantiate(const Prefab& prefab, Vec3 position, GameObject* parent = nullptr);
    // Marks the object and its children; they go away at the end of the frame.
    void Destroy(GameObject* go);
    // Destroys every object not marked to survive scene loads.
    void UnloadScene();

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : _objects) {
            if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : _objects) {
            if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            for (auto* t : o->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    // Active objects with this tag, in creation order.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    // The first active object with this name.
    GameObject* Find(const std::string& name) const;
    size_t ObjectCount() const { return _objects.size(); }
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return _objects; }

    // --- scenes ----------------------------------------------------------------------------
    // A scene is a function that builds its objects. Loading one replaces every object not
    // marked to survive scene loads. The game's scenes are built from code, so there is nothing
    // to read before activation: a load reports 0.9 (ready, waiting for activation) at once, and
    // once activation is allowed the scene is built at the end of that frame.
    struct SceneLoad {
        std::string name;
        float progress = 0;               // 0.9: ready and waiting for activation; 1: done
        bool allowSceneActivation = true; // false holds the switch back
        bool isDone = false;
    };
    void RegisterScene(const std::string& name, std::function<void(Engine&)> build);
    // Null (and an error in the log) for a scene that is not registered.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    Event<const std::string&> onSceneLoaded;
    int targetFrameRate = -1;         // frames per second the app should aim for; -1 as fast as it may
    bool multiTouchEnabled = true;    // false: only the first touch is reported
    bool splashScreenShowing = false; // the engine's own start-up splash (ours has none)

    // --- frame -----------------------------------------------------------------------------
    // Steps one frame of `dt` real seconds (the caller caps long frames).
    void Step(float dt);
    // Going to the background and quitting both end with every file handed to the writer on
    // the disk: a game in the background may be killed without another word.
    void SendApplicationPause(bool paused);
    // True while a frame is being stepped (false between frames, where front ends deliver
    // pauses and scripted presses).
    bool InStep() const { return _stepDepth > 0; }
    void SendApplicationQuit();

    // --- services --------------------------------------------------------------------------
    Time time;
    InputState input;
    // Real seconds since the player last did anything the game could see (InputState::Active):
    // the menus' idle animations settle after a while of it (IdleSettle.h).
    double idleSeconds() const { return time.unscaledTime - _lastInputTime; }
    Log log;
    // The menu's and the sound's draws (the random character, a chest's prize, a sound picked
    // at random) and the seed of each run.
    Random random;
    // The run's own stream: every draw that changes how a run plays, and nothing else. Seeded at
    // each run's start from the run's seed, so a replay of the seed and the inputs plays the run
    // again whatever the menu or the sound drew before it.
    Random runRandom;
    // Draws of purely visual effects (sparks, shakes), kept apart so that tuning a look never
    // changes how a run plays; seeded together with `random`.
    Random effectsRandom;
    // Draws of texts shown outside the game, such as a reminder's phrase. A reminder is scheduled
    // whenever the window loses focus, which no script or seed decides, so it must not draw from
    // the run's sources. Seeded together with `random`.
    Random textsRandom;
    bool development = false;       // development build: debug log and development-only behaviour
    std::string persistentDataPath; // the player's data folder (preferences and other saved files)
    std::string resourcePath;       // the game's built-in resources (the assets folder)
    bool quitRequested = false;

    // Lines drawn over the field for one frame in development builds.
    struct DebugLine {
        Vec2 from, to;
        Color color;
    };
    std::vector<DebugLine> debugLines;

    tween::TweenManager& tweens() { return *_tweens; }
    PrefsStore& prefs() { return *_prefs; }
    // Writes the game's files off the frame's thread; each frame delivers its reports.
    FileWriter& writer() { return *_writer; }
    RemoteSettings& remote() { return *_remote; }
    SpriteCatalog& sprites() { return *_sprites; }
    Physics2D& physics() { return *_physics; }
    ui::UiSystem& uiSystem() { return *_ui; }
    AudioMixer& mixer() { return *_mixer; }
    void SetMixer(std::unique_ptr<AudioMixer> m);
    Camera* mainCamera() const;
    void SetMainCamera(Camera* c);

    // One T for this engine, made on first use and destroyed with the engine after every object
    // has gone. The game keeps its service locator here (core/Toolbox.h), so nothing it shares
    // outlives the engine or leaks into the next one (a test's, a restarted game's).
    template <class T>
    T& Attached() {
        std::shared_ptr<void>& slot = _attached[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Observers of named objects, used by the trace.
    Event<GameObject&> onActiveChanged;
    // Raised at the start of every frame, once the clock has advanced.
    Event<> onFrameBegin;
    Event<GameObject&, const std::string&> onTextChanged;

    // --- routines (used by Component) ------------------------------------------------------
    uint64_t StartRoutine(Component& owner, Routine r);
    void StopRoutine(uint64_t id);
    void StopRoutinesOf(const Component& owner);
    size_t RoutineCount() const { return _routines.size(); }

private:
    double _lastInputTime = 0; // unscaled time of the last frame with input
    void ActivateLoadedScenes();
    std::map<std::string, std::function<void(Engine&)>> _scenes;
    std::vector<std::shared_ptr<SceneLoad>> _sceneLoads;

    friend class GameObject;
    friend class ui::UiSystem; // presses between frames run their handlers as inside one
    struct RoutineSlot {
        uint64_t id;
        const Component* owner;
        std::weak_ptr<LifeToken> ownerLife;
        Routine::Handle handle;
        bool running = false;        // inside resume right now
        bool cancelled = false;      // stop asked while running; destroyed once it suspends
        int64_t suspendedFrame = -1; // frame in which it last went to sleep
    };
    // Puts a component in the list of behaviours a frame visits, or takes it out: those on
    // objects that are active and not being destroyed, and that still need Start or want
    // Update. The list keeps the objects' creation order and each object's component order,
    // the order in which a frame calls them.
    void Relist(Component& c);
    void ResumeRoutine(size_t index);
    void Broadcast(const std::function<void(Component&)>& call);
    bool WaitOver(RoutineWait& w) const;
    void RunRoutines();
    void DestroyPending();
    // What a batch of destructions leaves to be swept in one pass at its end, so that
    // destroying n objects together costs n, not n times the scene.
    // Each object that goes is marked (GameObject::_gone), so the sweep asks the object rather
    // than a set of them.
    struct DestroySweep {
        std::vector<const Collider2D*> colliders; // to unregister
        std::vector<GameObject*> gone;            // to drop from _objects, in the order they went
        std::vector<GameObject*> parents;         // parents that lose children (some may go too)
        // Objects made after the batch began (a higher _seq) are not its own.
        uint64_t lastSeq = 0;
    };
    // Drops the batch's objects from _objects, which is in creation order: each is found by its
    // place in that order, and only the part of the list from the first of them on moves.
    void DropGone(const std::vector<GameObject*>& gone);
    void DestroyNow(GameObject* go, DestroySweep& sweep);

    static inline Engine* s_current = nullptr;
    int _instantiating = 0; // nesting depth of template builds in progress
    Engine* _previous;

    std::vector<std::shared_ptr<GameObject>> _objects;
    // The same objects by address, kept as they come and go: a pointer queued for destruction is
    // looked up here before it is followed, since its object may be gone already.
    std::unordered_set<const GameObject*> _live;
    std::vector<Component*> _behaviours; // see Relist
    uint64_t _objectSeq = 0;
    // Counts every change of a local transform or a parent anywhere; a world map remembered at
    // the current count is still right. Nothing moves while contacts are found, so every query
    // of the physics step after the first reuses the maps.
    uint64_t _moves = 1;
    std::vector<GameObject*> _destroyQueue;
    std::vector<Component*> _frameScratch;
    std::vector<Component*> _updatedSpare; // the list a frame's Update and LateUpdate walk, kept
    std::vector<RoutineSlot> _routines;
    uint64_t _nextRoutineId = 0;
    int _stepDepth = 0;       // frames being stepped (one, or more when a frame steps another)
    int _frameDepth = 0;      // inside Step or a broadcast: immediate destruction waits
    bool _destroying = false; // DestroyPending is running
    Ref<Camera> _mainCamera;

    std::unique_ptr<tween::TweenManager> _tweens;
    std::unique_ptr<FileWriter> _writer; // before the store, so it outlives the store's saves
    std::unique_ptr<PrefsStore> _prefs;
    std::unique_ptr<RemoteSettings> _remote;
    std::unique_ptr<Physics2D> _physics;
    std::unique_ptr<AudioMixer> _mixer;
    std::unique_ptr<SpriteCatalog> _sprites;
    std::unique_ptr<ui::UiSystem> _ui;
    std::map<std::type_index, std::shared_ptr<void>> _attached;
};

} // namespace engine
