#include "engine/Engine.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Physics2D.h"
#include "engine/Sprites.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/RemoteSettings.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiSystem.h"

namespace engine {

Engine::Engine()
    : _previous(s_current),
      _tweens(std::make_unique<tween::TweenManager>()),
      _writer(std::make_unique<FileWriter>()),
      _prefs(std::make_unique<PrefsStore>()),
      _remote(std::make_unique<RemoteSettings>()),
      _physics(std::make_unique<Physics2D>()),
      _mixer(std::make_unique<SilentMixer>()),
      _sprites(std::make_unique<SpriteCatalog>()),
      _ui(std::make_unique<ui::UiSystem>(*this)) {
    _tweens->SetRandom(&effectsRandom);
    s_current = this;
}

Engine::~Engine() {
    // Tear the scene down the way a quitting application does: every object is destroyed, so
    // OnDisable/OnDestroy run while the engine is still whole.
    for (auto& o : _objects)
        if (!o->parent()) Destroy(o.get());
    DestroyPending();
    for (auto& r : _routines)
        if (r.handle) r.handle.destroy();
    _routines.clear();
    _tweens->KillAll();
    // What the game attached goes last, while this engine is still the current one.
    auto attached = std::move(_attached);
    attached.clear();
    // Nothing handed to the writer is lost, and its last reports are heard while the log is whole.
    _writer->Wait();
    if (s_current == this) s_current = _previous;
}

Engine* Engine::Current() { return s_current; }

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
    auto go = std::make_shared<GameObject>(*this, name);
    GameObject* raw = go.get();
    raw->_seq = ++_objectSeq;
    raw->_templateCopy = _instantiating > 0; // built by a template: a copy from birth
    _objects.push_back(std::move(go));
    _live.insert(raw);
    if (parent) raw->SetParent(parent, false);
    return raw;
}

GameObject* Engine::Instantiate(const Prefab& prefab, Vec3 position, GameObject* parent) {
    ++_instantiating;
    GameObject* root = nullptr;
    try {
        root = prefab(*this);
    } catch (...) {
        --_instantiating;
        throw;
    }
    --_instantiating;
    if (!root) return nullptr;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->_templateCopy = true;
        for (auto* ch : g->children()) stack.push_back(ch);
    }
    root->SetPosition(position);
    if (parent) root->SetParent(parent, true);
    return root;
}

void Engine::Destroy(GameObject* go) {
    if (!go || go->_destroyPending) return;
    go->_destroyPending = true;
    for (const auto& c : go->_components) Relist(*c);
    _destroyQueue.push_back(go);
    for (auto* ch : go->children()) Destroy(ch);
}

void Engine::RegisterScene(const std::string& name, std::function<void(Engine&)> build) {
    _scenes[name] = std::move(build);
}

std::shared_ptr<Engine::SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    if (!_scenes.count(name)) {
        log.Error("Scene '" + name + "' is not known; nothing loaded");
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    load->progress = 0.9f;
    _sceneLoads.push_back(load);
    return load;
}

void Engine::ActivateLoadedScenes() {
    for (size_t i = 0; i < _sceneLoads.size();) {
        std::shared_ptr<SceneLoad> load = _sceneLoads[i];
        if (!load->allowSceneActivation) {
            ++i;
            continue;
        }
        _sceneLoads.erase(_sceneLoads.begin() + static_cast<std::ptrdiff_t>(i));
        UnloadScene();
        const auto build = _scenes[load->name]; // a copy: the builder may register scenes
        Engine* const outer = s_current;
        s_current = this;
        build(*this);
        s_current = outer;
        load->progress = 1;
        load->isDone = true;
        onSceneLoaded.Raise(load->name);
        i = 0; // the list may have changed
    }
}

void Engine::UnloadScene() {
    for (auto& o : _objects)
        if (!o->parent() && !o->dontDestroyOnLoad()) Destroy(o.get());
    // Inside a frame the pass that is running still holds the old scene's components, so they
    // go at the end of the frame like any other destroyed object (they are already out of
    // every search and get no further calls).
    if (_frameDepth == 0) DestroyPending();
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : _objects)
        if (!o->isDestroyed() && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

GameObject* Engine::Find(const std::string& name) const {
    for (const auto& o : _objects)
        if (!o->isDestroyed() && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

void Engine::SetMixer(std::unique_ptr<AudioMixer> m) { _mixer = m ? std::move(m) : std::make_unique<SilentMixer>(); }

Camera* Engine::mainCamera() const { return _mainCamera.Get(); }
void Engine::SetMainCamera(Camera* c) { _mainCamera = c; }

// ---- frame ----------------------------------------------------------------------------------

void Engine::Step(float dt) {
    Engine* const outer = s_current;
    s_current = this;
    ++_frameDepth;
    ++_stepDepth;
    if (dt < 0) dt = 0;
    time.frameCount++;
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.unscaledTime += dt;
    time.time += time.deltaTime;
    if (input.Active()) _lastInputTime = time.unscaledTime;
    debugLines.clear();
    // How the writes of earlier frames went, heard on this thread (failures go to the log).
    _writer->Poll();
    onFrameBegin.Raise();
    // Before any Update, so that the game knows whether this frame's press was meant for a button.
    _ui->Process();

    // Components that are about to run their first Update get Start first.
    _frameScratch.clear();
    for (Component* c : _behaviours)
        if (!c->_started && c->_awoken && c->_enabled) _frameScratch.push_back(c);
    for (size_t i = 0; i < _frameScratch.size(); ++i) {
        Component* c = _frameScratch[i];
        if (c->_started || !c->isActiveAndEnabled()) continue;
        c->_started = true;
        c->Start();
    }

    // Update: a snapshot, so objects made during the pass wait for the next frame.
    // Started components that want no Update leave the list on the way.
    // The snapshot's list is lent by the engine for the frame (a frame stepped from inside this
    // one makes its own).
    std::vector<Component*> updated;
    updated.swap(_updatedSpare);
    updated.clear();
    std::erase_if(_behaviours, [&updated](Component* c) {
        if (!c->_started) return false;
        if (!c->_wantsUpdate) {
            c->_listed = false;
            return true;
        }
        updated.push_back(c);
        return false;
    });
    for (Component* c : updated)
        if (c->isActiveAndEnabled()) c->Update();

    RunRoutines();
    _tweens->Update(time.deltaTime, time.unscaledDeltaTime);
    _physics->Step();

    for (Component* c : updated)
        if (c->isActiveAndEnabled()) c->LateUpdate();
    updated.clear();
    _updatedSpare.swap(updated);

    --_frameDepth;
    DestroyPending();
    if (_frameDepth == 0) ActivateLoadedScenes();
    --_stepDepth;
    input.ClearFrame();
    s_current = outer;
}

void Engine::Relist(Component& c) {
    const GameObject* go = c._go;
    const bool want = go && go->_activeInHierarchy && !go->_destroyPending && (!c._started || c._wantsUpdate);
    if (want == c._listed) return;
    auto before = [](const Component* x, const Component* y) {
        return x->_go->_seq != y->_go->_seq ? x->_go->_seq < y->_go->_seq : x->_index < y->_index;
    };
    const auto at = std::lower_bound(_behaviours.begin(), _behaviours.end(), &c, before);
    if (want) _behaviours.insert(at, &c);
    else if (at != _behaviours.end() && *at == &c) _behaviours.erase(at);
    c._listed = want;
}

void Engine::Broadcast(const std::function<void(Component&)>& call) {
    ++_frameDepth; // the handlers run from a snapshot of the components; destruction waits
    std::vector<Component*> all;
    for (const auto& o : _objects)
        if (!o->isDestroyed() && o->activeInHierarchy())
            for (const auto& c : o->components()) all.push_back(c.get());
    for (auto* c : all)
        if (c->isActiveAndEnabled()) call(*c);
    --_frameDepth;
}

void Engine::SendApplicationPause(bool paused) {
    Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
    if (paused) _writer->Wait();
}

void Engine::SendApplicationQuit() {
    Broadcast([](Component& c) { c.OnApplicationQuit(); });
    _writer->Wait();
}

// ---- destruction ----------------------------------------------------------------------------

void Engine::DestroyPending() {
    // OnDestroy may destroy further objects; keep going until the queue is empty. A pass that
    // is already running (an OnDestroy unloading the scene) picks up what is added.
    if (_destroying) return;
    _destroying = true;
    while (!_destroyQueue.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(_destroyQueue);
        DestroySweep sweep;
        sweep.lastSeq = _objectSeq;
        _tweens->BeginKillBatch();
        for (GameObject* g : batch) DestroyNow(g, sweep);
        _tweens->EndKillBatch();
        // One pass each over the colliders, the parents' child lists and the objects, for the
        // whole batch.
        _physics->UnregisterAll(sweep.colliders);
        // The objects that went are still alive until they leave _objects, so their marks can be
        // read here.
        for (GameObject* p : sweep.parents)
            if (!p->_gone) std::erase_if(p->_children, [](const GameObject* c) { return c->_gone; });
        for (const GameObject* g : sweep.gone) _live.erase(g);
        DropGone(sweep.gone);
    }
    _destroying = false;
}

void Engine::DropGone(const std::vector<GameObject*>& gone) {
    if (gone.empty()) return;
    std::vector<size_t> at;
    at.reserve(gone.size());
    for (const GameObject* g : gone) {
        const auto it =
            std::lower_bound(_objects.begin(), _objects.end(), g->_seq,
                             [](const std::shared_ptr<GameObject>& o, uint64_t seq) { return o->_seq < seq; });
        at.push_back(static_cast<size_t>(it - _objects.begin()));
    }
    std::sort(at.begin(), at.end());
    // Close the gaps as a removal by predicate would: survivors move forward in order, and each
    // object that went is released as a survivor takes its place or as the tail is cut off.
    size_t write = at.front(), next = 0;
    for (size_t read = at.front(); read < _objects.size(); ++read) {
        if (next < at.size() && at[next] == read) {
            ++next;
            continue;
        }
        _objects[write++] = std::move(_objects[read]);
    }
    _objects.erase(_objects.begin() + static_cast<std::ptrdiff_t>(write), _objects.end());
}

void Engine::DestroyNow(GameObject* go, DestroySweep& sweep) {
    // Only objects of this scene, each once; it stays alive until the batch is swept.
    if (!_live.count(go) || go->_seq > sweep.lastSeq || go->_gone) return;
    go->_gone = true;
    sweep.gone.push_back(go);
    // First every component hears that it goes (a callback may add components, so walk a copy),
    // then nothing it or its neighbours scheduled in those callbacks survives.
    const std::vector<std::shared_ptr<Component>> comps = go->components();
    for (const auto& c : comps) {
        Component* comp = c.get();
        StopRoutinesOf(*comp);
        if (comp->_enabledCalled) {
            comp->_enabledCalled = false;
            comp->OnDisable();
        }
        if (comp->_awoken) comp->OnDestroy();
    }
    for (const auto& c : go->components()) {
        Component* comp = c.get();
        StopRoutinesOf(*comp);
        _tweens->KillByTarget(comp, false);
        if (comp->_collider) sweep.colliders.push_back(static_cast<Collider2D*>(comp));
        comp->Kill();
    }
    _tweens->KillByTarget(go, false);
    if (go->_parent) sweep.parents.push_back(go->_parent);
    for (auto* ch : go->_children) {
        ch->_parent = nullptr;
        ch->RefreshActive();
        Destroy(ch); // no-op for those queued with us; catches children added since
    }
    go->_children.clear();
    go->_parent = nullptr;
    go->RefreshActive();
    ++_moves;
    go->Kill();
    // The components go now, as they would with the object (what they own, such as the events
    // others subscribed to, must not outlive this call); the empty object itself is dropped
    // from the scene's list with the rest of the batch.
    std::vector<std::shared_ptr<Component>> dropped;
    dropped.swap(go->_components);
    go->ForgetLookups(); // nothing is found on it any more, not even while its components go
    dropped.clear();
}

// ---- routines -------------------------------------------------------------------------------

uint64_t Engine::StartRoutine(Component& owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return 0;
    if (!owner.isActiveAndEnabled()) {
        // Like a routine started on an inactive object: it never runs.
        h.destroy();
        return 0;
    }
    const uint64_t id = ++_nextRoutineId;
    _routines.push_back({id, &owner, owner.Life(), h});
    ResumeRoutine(_routines.size() - 1);
    return id;
}

void Engine::ResumeRoutine(size_t index) {
    const uint64_t id = _routines[index].id;
    Routine::Handle h = _routines[index].handle;
    _routines[index].running = true;
    h.resume();
    // The vector may have grown while the routine ran; find the slot again.
    auto it = std::find_if(_routines.begin(), _routines.end(), [id](const RoutineSlot& s) { return s.id == id; });
    if (it == _routines.end()) return;
    it->running = false;
    auto& p = h.promise();
    if (p.error) {
        log.Error("Routine stopped by an exception");
        it->cancelled = true;
    }
    if (h.done() || it->cancelled) {
        h.destroy();
        _routines.erase(it);
        return;
    }
    it->suspendedFrame = time.frameCount;
    p.wait.armed = false;
    if (p.wait.kind == RoutineWait::Kind::Seconds) {
        p.wait.resumeAt = time.time + p.wait.seconds;
        p.wait.armed = true;
    } else if (p.wait.kind == RoutineWait::Kind::RealSeconds) {
        p.wait.resumeAt = time.unscaledTime + p.wait.seconds;
        p.wait.armed = true;
    }
}

bool Engine::WaitOver(RoutineWait& w) const {
    constexpr double kEps = 1e-6; // float frame steps must not miss a wait by a rounding error
    switch (w.kind) {
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::Seconds: return time.time + kEps >= w.resumeAt;
    case RoutineWait::Kind::RealSeconds: return time.unscaledTime + kEps >= w.resumeAt;
    case RoutineWait::Kind::Until: return !w.condition || w.condition();
    }
    return true;
}

void Engine::RunRoutines() {
    // Only routines that existed before this pass run in it.
    std::vector<uint64_t> ids;
    ids.reserve(_routines.size());
    for (const auto& r : _routines) ids.push_back(r.id);
    for (uint64_t id : ids) {
        auto it = std::find_if(_routines.begin(), _routines.end(), [id](const RoutineSlot& s) { return s.id == id; });
        if (it == _routines.end()) continue;
        if (it->ownerLife.expired()) {
            it->handle.destroy();
            _routines.erase(it);
            continue;
        }
        // A routine that went to sleep in this frame (started from an Update) waits at least
        // until the next one.
        if (it->suspendedFrame == time.frameCount) continue;
        // A condition is game code: it may stop this or other routines or start new ones. While
        // it runs the slot counts as running, so a stop only marks it.
        it->running = true;
        const bool over = WaitOver(it->handle.promise().wait);
        it = std::find_if(_routines.begin(), _routines.end(), [id](const RoutineSlot& s) { return s.id == id; });
        if (it == _routines.end()) continue;
        it->running = false;
        if (it->cancelled) {
            it->handle.destroy();
            _routines.erase(it);
            continue;
        }
        if (over) ResumeRoutine(static_cast<size_t>(it - _routines.begin()));
    }
}

void Engine::StopRoutine(uint64_t id) {
    auto it = std::find_if(_routines.begin(), _routines.end(), [id](const RoutineSlot& s) { return s.id == id; });
    if (it == _routines.end()) return;
    if (it->running) {
        it->cancelled = true;
        return;
    }
    it->handle.destroy();
    _routines.erase(it);
}

void Engine::StopRoutinesOf(const Component& owner) {
    for (auto it = _routines.begin(); it != _routines.end();) {
        if (it->owner != &owner) {
            ++it;
            continue;
        }
        if (it->running) {
            it->cancelled = true;
            ++it;
            continue;
        }
        it->handle.destroy();
        it = _routines.erase(it);
    }
}

} // namespace engine
