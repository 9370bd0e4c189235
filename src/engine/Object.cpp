#include "engine/Object.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/SimMath.h"
#include "engine/tween/TweenManager.h"

namespace engine {

// ---- Component ------------------------------------------------------------------------------

Engine& Component::engine() const { return _go->engine(); }

void Component::SetEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    if (!_go || !_go->activeInHierarchy() || !_awoken) return;
    if (on && !_enabledCalled) {
        _enabledCalled = true;
        OnEnable();
    } else if (!on && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

uint64_t Component::StartCoroutine(Routine r) { return engine().StartRoutine(*this, std::move(r)); }
void Component::StopCoroutine(uint64_t id) { engine().StopRoutine(id); }
void Component::StopAllCoroutines() { engine().StopRoutinesOf(*this); }

void Component::Invoke(std::function<void()> fn, float delaySeconds, bool ignoreTimeScale) {
    engine().tweens().DelayedCall(delaySeconds, std::move(fn), ignoreTimeScale)->SetTarget(this);
}

// ---- GameObject -----------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name)
    : _engine(&engine),
      _name(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::RefreshActive() {
    const bool now = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    if (now == _activeInHierarchy) return; // the children follow this one: they are right too
    _activeInHierarchy = now;
    for (const auto& c : _components) _engine->Relist(*c);
    for (GameObject* ch : _children) ch->RefreshActive();
}

void GameObject::SetActive(bool on) {
    if (_activeSelf == on) return;
    const bool parentActive = !_parent || _parent->activeInHierarchy();
    _activeSelf = on;
    RefreshActive(); // before any callback, which may ask
    if (parentActive) ActivationChanged(on);
    _engine->onActiveChanged.Raise(*this);
}

void GameObject::ActivationChanged(bool nowActive) {
    // Components of this object first, then the children that follow their parent.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (nowActive) {
            if (!c->_awoken) {
                c->_awoken = true;
                c->Awake();
            }
            if (!_activeSelf || _destroyPending) return; // Awake switched us off again
            if (c->_enabled && !c->_enabledCalled) {
                c->_enabledCalled = true;
                c->OnEnable();
            }
        } else {
            _engine->StopRoutinesOf(*c);
            if (c->_enabledCalled) {
                c->_enabledCalled = false;
                c->OnDisable();
            }
        }
    }
    const auto kids = _children; // a callback may reparent
    for (GameObject* ch : kids)
        if (ch->_activeSelf) ch->ActivationChanged(nowActive);
}

void GameObject::AttachComponent(std::shared_ptr<Component> c, std::type_index) {
    c->_go = this;
    c->_index = static_cast<uint32_t>(_components.size());
    c->_wantsUpdate = c->WantsUpdate();
    Component* raw = c.get();
    _components.push_back(std::move(c));
    ForgetLookups();
    _engine->Relist(*raw);
    if (auto* col = dynamic_cast<Collider2D*>(raw)) {
        raw->_collider = true;
        _engine->physics().Register(*col);
    }
    if (activeInHierarchy()) {
        raw->_awoken = true;
        raw->Awake();
        if (raw->_enabled && activeInHierarchy() && !raw->_enabledCalled) {
            raw->_enabledCalled = true;
            raw->OnEnable();
        }
    }
}

GameObject* GameObject::FindChild(const std::string& name) const {
    for (auto* ch : _children) {
        if (ch->_name == name) return ch;
        if (auto* g = ch->FindChild(name)) return g;
    }
    return nullptr;
}

void GameObject::SetParent(GameObject* p, bool worldPositionStays) {
    if (p == _parent) return;
    const Vec3 world = position();
    const bool wasActive = activeInHierarchy();
    if (_parent) std::erase(_parent->_children, this);
    _parent = p;
    if (p) p->_children.push_back(this);
    Moved();
    RefreshActive();
    if (worldPositionStays) SetPosition(world);
    const bool nowActive = activeInHierarchy();
    if (wasActive != nowActive && _activeSelf) ActivationChanged(nowActive);
}

namespace {
using Affine = Affine2D;

bool IsMirrored(Vec3 euler) {
    const float y = std::fmod(std::fabs(euler.y), 360.0f);
    return y > 90.0f && y < 270.0f;
}

// Euler angles turn about z first and about y after it, so a mirrored object is turned about
// the view axis and then flipped: the mirror negates the x of the turned point, which reads as
// the opposite turn seen from the front (rotationZ() counts it that way).
Affine LocalAffine(const GameObject& g) {
    const Vec3 e = g.localEulerAngles();
    const Vec3 s = g.localScale();
    const float rad = e.z * kPi / 180.0f;
    const float cs = engine::Cos(rad), sn = engine::Sin(rad);
    const float mx = IsMirrored(e) ? -1.0f : 1.0f;
    Affine m;
    m.a = mx * cs * s.x;
    m.b = sn * s.x;
    m.c = -mx * sn * s.y;
    m.d = cs * s.y;
    const Vec3 p = g.localPosition();
    m.tx = p.x;
    m.ty = p.y;
    m.tz = p.z;
    return m;
}

Affine Compose(const Affine& p, const Affine& l) {
    Affine m;
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    const Vec2 t = p.Apply({l.tx, l.ty});
    m.tx = t.x;
    m.ty = t.y;
    m.tz = p.tz + l.tz;
    return m;
}
} // namespace

void GameObject::Moved() {
    _localValid = false;
    ++_engine->_moves;
}

// Only the translation of the local map follows the position, so a remembered map keeps its
// turn and scale (the very numbers LocalAffine would make again) and takes the new place.
void GameObject::Shifted() {
    if (_localValid) {
        _local.tx = _localPos.x;
        _local.ty = _localPos.y;
        _local.tz = _localPos.z;
    }
    ++_engine->_moves;
}

void GameObject::SetLocalPosition(Vec3 p) {
    _localPos = p;
    Shifted();
}
void GameObject::SetLocalEulerAngles(Vec3 e) {
    _localEuler = e;
    Moved();
}
void GameObject::SetLocalScale(Vec3 s) {
    _localScale = s;
    Moved();
}

const Affine2D& GameObject::LocalMap() const {
    if (!_localValid) {
        _local = LocalAffine(*this);
        _localValid = true;
    }
    return _local;
}

// Composed from the object outwards, in the same order every time, so a remembered map is the
// very same numbers as a fresh one.
const Affine2D& GameObject::WorldMap() const {
    if (_worldMoves != _engine->_moves) {
        Affine m = LocalMap();
        for (const GameObject* p = _parent; p; p = p->_parent) m = Compose(p->LocalMap(), m);
        _world = m;
        _worldMoves = _engine->_moves;
    }
    return _world;
}

Vec3 GameObject::position() const {
    if (!_parent) return _localPos;
    const Affine& m = _parent->WorldMap();
    const Vec2 w = m.Apply(_localPos.xy());
    return {w.x, w.y, m.tz + _localPos.z};
}

void GameObject::SetPosition(Vec3 world) {
    if (!_parent) {
        SetLocalPosition(world);
        return;
    }
    const Affine m = _parent->WorldMap();
    const float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-12f) {
        SetLocalPosition({0, 0, world.z - m.tz});
        return;
    }
    const float x = world.x - m.tx, y = world.y - m.ty;
    SetLocalPosition({(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, world.z - m.tz});
}

float GameObject::rotationZ() const {
    // Own turn as seen from the front, then turned round again by every mirror above.
    const float own = IsMirrored(_localEuler) ? -_localEuler.z : _localEuler.z;
    if (!_parent) return own;
    return _parent->rotationZ() + (_parent->mirroredX() ? -own : own);
}

void GameObject::SetWorldRotationZero() {
    if (!_parent) {
        _localEuler.z = 0;
        Moved();
        return;
    }
    // The own turn (as seen from the front) that cancels the parent's.
    const float parentZ = _parent->rotationZ();
    const float own = _parent->mirroredX() ? parentZ : -parentZ;
    _localEuler.z = IsMirrored(_localEuler) ? -own : own;
    Moved();
}

bool GameObject::mirroredX() const {
    bool m = false;
    for (const GameObject* g = this; g; g = g->_parent) m ^= IsMirrored(g->_localEuler);
    return m;
}

Vec2 GameObject::lossyScale() const {
    float sx = 1, sy = 1;
    for (const GameObject* g = this; g; g = g->_parent) {
        sx *= g->_localScale.x;
        sy *= g->_localScale.y;
    }
    return {mirroredX() ? -sx : sx, sy};
}

Vec2 GameObject::TransformPoint(Vec2 local) const { return WorldMap().Apply(local); }

void GameObject::TranslateLocalUp(float distance) {
    // Along the object's own y axis, expressed in its parent's space (a mirror flips its x).
    const Vec3 e = _localEuler;
    const float rad = e.z * kPi / 180.0f;
    _localPos.x += (IsMirrored(e) ? engine::Sin(rad) : -engine::Sin(rad)) * distance;
    _localPos.y += engine::Cos(rad) * distance;
    Shifted();
}

} // namespace engine
