// Scene objects and their components.
//
// The engine owns every GameObject; a GameObject owns its components. Everything else holds
// weak handles (Ref<T>) that read empty once the object is gone. Destruction is deferred to the
// end of the frame: Destroy() only marks the object, so no callback ever sees a half-removed
// world. Destroying an object kills its tweens, timed calls and routines, so no callback of a
// destroyed object ever runs.
//
// Lifecycle calls of a component, in order: Awake (when first active), OnEnable, Start (before
// its first Update), Update / LateUpdate every frame while enabled and active, trigger contacts,
// OnDisable, OnDestroy. Deactivating an object disables its components and stops their routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Collider2D;

// Shared with every Ref to an object; released when the object is destroyed.
struct LifeToken {};

class Object {
public:
    virtual ~Object() = default;
    std::weak_ptr<LifeToken> Life() const { return _life; }

private:
    std::shared_ptr<LifeToken> _life = std::make_shared<LifeToken>();
    friend class Engine;
    friend class GameObject;
    void Kill() { _life.reset(); }
};

// A weak handle to an object or a component.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p)
        : _ptr(p) {
        if (p) _life = p->Life();
    }
    template <class U>
    Ref(const Ref<U>& o)
        : Ref(static_cast<T*>(o.Get())) {}

    T* Get() const { return _life.expired() ? nullptr : _ptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

private:
    T* _ptr = nullptr;
    std::weak_ptr<LifeToken> _life;
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *_go; }
    Engine& engine() const;

    // Only behaviours can be switched; colliders and renderers use it too.
    bool enabled() const { return _enabled; }
    void SetEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy (and not being destroyed).
    inline bool isActiveAndEnabled() const;

    // Routines run until their first wait inside this call.
    uint64_t StartCoroutine(Routine r);
    void StopCoroutine(uint64_t id);
    void StopAllCoroutines();
    // A timed call on the engine's tween scheduler; dies with the component.
    void Invoke(std::function<void()> fn, float delaySeconds, bool ignoreTimeScale = false);

    // Lifecycle, overridden by game components.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    // Whether the engine calls Update/LateUpdate; plain data components say no. Asked once, as
    // the component is added: the answer is the type's, not the moment's.
    virtual bool WantsUpdate() const { return true; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* _go = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false; // OnEnable ran and OnDisable has not
    bool _listed = false;        // in the engine's list of behaviours that a frame visits
    bool _collider = false;      // a Collider2D (registered with the physics)
    bool _wantsUpdate = true;    // WantsUpdate(), asked when it was added
    uint32_t _index = 0;         // place among its object's components
};

// Some components of one object, as GetComponents hands them out: a list of its own (so it
// stays right whatever the object gains while it is walked) that holds the usual few without
// asking the heap for memory.
template <class T>
class ComponentList {
public:
    static constexpr std::size_t kInline = 8;

    void push_back(T* c) {
        if (_size < kInline) _inline[_size] = c;
        else {
            if (_size == kInline) _more.assign(_inline, _inline + kInline);
            _more.push_back(c);
        }
        ++_size;
    }
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    T* const* begin() const { return _size > kInline ? _more.data() : _inline; }
    T* const* end() const { return begin() + _size; }
    T* operator[](std::size_t i) const { return begin()[i]; }
    T* at(std::size_t i) const {
        if (i >= _size) throw std::out_of_range("ComponentList::at");
        return begin()[i];
    }

private:
    T* _inline[kInline] = {};
    std::vector<T*> _more; // every one, once there are more than kInline
    std::size_t _size = 0;
};

// A 2D affine map: rotation about z, a mirror from a half turn about y, scale, translation.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1; // [a c; b d]
    float tx = 0, ty = 0;
    float tz = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& engine() const { return *_engine; }
    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string t) { _tag = std::move(t); }
    bool CompareTag(const std::string& t) const { return _tag == t; }

    bool activeSelf() const { return _activeSelf; }
    // Kept up to date as objects are switched and moved between parents: asking costs nothing.
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool on);

    // Template copies are left out of the trace's per-object events.
    bool isTemplateCopy() const { return _templateCopy; }
    bool isDestroyed() const { return _destroyPending; }
    bool dontDestroyOnLoad() const { return _dontDestroyOnLoad; }
    void MarkDontDestroyOnLoad() { _dontDestroyOnLoad = true; }

    // --- transform -------------------------------------------------------------------------
    GameObject* parent() const { return _parent; }
    const std::vector<GameObject*>& children() const { return _children; }
    // Keeps the world position when worldPositionStays is true.
    void SetParent(GameObject* p, bool worldPositionStays = true);

    Vec3 localPosition() const { return _localPos; }
    void SetLocalPosition(Vec3 p);
    Vec3 localEulerAngles() const { return _localEuler; } // degrees
    void SetLocalEulerAngles(Vec3 e);
    Vec3 localScale() const { return _localScale; }
    void SetLocalScale(Vec3 s);

    Vec3 position() const; // world position
    void SetPosition(Vec3 world);
    float rotationZ() const;     // world rotation about the view axis, degrees
    void SetWorldRotationZero(); // world rotation back to none (keeps a mirror)
    Vec2 lossyScale() const;     // world scale, sign of a mirror included in x
    bool mirroredX() const;      // facing flipped by a half turn about the vertical axis
    // Maps a point from this object's space into world space.
    Vec2 TransformPoint(Vec2 local) const;
    // The map TransformPoint applies, for many points at once. Remembered until something
    // moves (see Engine::_moves); composed from the object outwards, in the same order every
    // time, so a remembered map is the very same numbers as a fresh one.
    const Affine2D& WorldMap() const;
    // Moves along the object's own vertical axis.
    void TranslateLocalUp(float distance);

    // --- components ------------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c), typeid(T));
        return raw;
    }
    // The first component that is a T (a component of a type derived from T counts). Each
    // answer is remembered until a component is added or the object's components go, so asking
    // every frame costs a short search by type, not a cast of every component.
    template <class T>
    T* GetComponent() const {
        if (const Lookup* l = FindLookup(typeid(T))) return static_cast<T*>(l->first);
        T* result = nullptr;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) {
                result = t;
                break;
            }
        _lookups.push_back({&typeid(T), static_cast<void*>(result)});
        return result;
    }
    // Every component that is a T, in the object's order: a copy, so callbacks made while
    // walking it may add components. Remembered like GetComponent's answer.
    template <class T>
    ComponentList<T> GetComponents() const {
        Lookup* l = FindLookup(typeid(T));
        if (!l || !l->all) l = &RememberAll<T>(l);
        ComponentList<T> out;
        for (uint32_t i = 0; i < l->count; ++i) out.push_back(static_cast<T*>(_lookupHits[l->at + i]));
        return out;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : _children)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return _components; }
    GameObject* FindChild(const std::string& name) const;

private:
    friend class Engine;
    void AttachComponent(std::shared_ptr<Component> c, std::type_index type);
    void ActivationChanged(bool nowActive);
    // Brings activeInHierarchy up to date here and below, and the engine's list with it.
    void RefreshActive();
    // The local map, remembered until the object moves.
    const Affine2D& LocalMap() const;
    void Moved();   // the local transform changed
    void Shifted(); // only the local position changed

    Engine* _engine;
    std::string _name;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _templateCopy = false;
    uint64_t _seq = 0; // creation order among the engine's objects
    bool _destroyPending = false;
    bool _gone = false; // destroyed: its components have gone, it leaves the scene's list next
    bool _dontDestroyOnLoad = false;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    Vec3 _localPos;
    Vec3 _localEuler;
    Vec3 _localScale{1, 1, 1};
    std::vector<std::shared_ptr<Component>> _components;
    // GetComponent's and GetComponents' answers for one type.
    struct Lookup {
        const std::type_info* type;
        void* first;     // the first component that is one, or null
        uint32_t at = 0; // with `all`: every one of them, from here on in _lookupHits
        uint32_t count = 0;
        bool all = false; // every match is known, not only the first
    };
    Lookup* FindLookup(const std::type_info& type) const {
        for (Lookup& l : _lookups)
            if (l.type == &type) return &l;
        return nullptr;
    }
    template <class T>
    Lookup& RememberAll(Lookup* known) const {
        const auto at = static_cast<uint32_t>(_lookupHits.size());
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) _lookupHits.push_back(static_cast<void*>(t));
        const auto count = static_cast<uint32_t>(_lookupHits.size()) - at;
        Lookup& l = known ? *known : _lookups.emplace_back(Lookup{&typeid(T), nullptr});
        l.first = count ? _lookupHits[at] : nullptr;
        l.at = at;
        l.count = count;
        l.all = true;
        return l;
    }
    void ForgetLookups() const {
        _lookups.clear();
        _lookupHits.clear();
    }
    mutable std::vector<Lookup> _lookups;
    mutable std::vector<void*> _lookupHits;
    mutable Affine2D _local, _world;
    mutable bool _localValid = false;
    mutable uint64_t _worldMoves = 0; // the engine's move count _world was made at
};

inline bool Component::isActiveAndEnabled() const {
    return _enabled && _go && _go->activeInHierarchy() && !_go->isDestroyed();
}

} // namespace engine
