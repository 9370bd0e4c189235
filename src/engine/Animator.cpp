/*
 * Stores an animator's typed parameters by integer id and passes changes to its controller, when
 * it has one. Each setter creates or retypes the entry, writes the value and only then calls
 * Notify, so a controller that looks the parameter up reads the new value. Update drives the
 * controller's Tick.
 */
#include "engine/Animator.h"

#include "engine/Engine.h"

namespace engine {

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, so ids can be computed once and kept.
    uint32_t h = 2166136261u;
    for (char ch : name) {
        // Going through unsigned char keeps bytes above 127 from being sign-extended where char is
        // signed, which would give other ids on those platforms.
        h ^= static_cast<unsigned char>(ch);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetInteger(int id, int v) {
    auto& p = _params[id];
    p.kind = Param::Kind::Int;
    p.i = v;
    Notify(id);
}
void Animator::SetFloat(int id, float v) {
    auto& p = _params[id];
    p.kind = Param::Kind::Float;
    p.f = v;
    Notify(id);
}
void Animator::SetBool(int id, bool v) {
    auto& p = _params[id];
    p.kind = Param::Kind::Bool;
    p.b = v;
    Notify(id);
}
void Animator::SetTrigger(int id) {
    auto& p = _params[id];
    p.kind = Param::Kind::Trigger;
    p.b = true;
    Notify(id);
}
void Animator::ResetTrigger(int id) {
    // Looks the id up with find, so resetting an unknown one adds no entry; the controller isn't
    // told.
    auto it = _params.find(id);
    if (it != _params.end()) it->second.b = false;
}

int Animator::GetInteger(int id) const {
    auto it = _params.find(id);
    return it == _params.end() ? 0 : it->second.i;
}
float Animator::GetFloat(int id) const {
    auto it = _params.find(id);
    return it == _params.end() ? 0.0f : it->second.f;
}
bool Animator::GetBool(int id) const {
    auto it = _params.find(id);
    return it != _params.end() && it->second.kind == Param::Kind::Bool && it->second.b;
}
bool Animator::IsTriggerSet(int id) const {
    auto it = _params.find(id);
    return it != _params.end() && it->second.kind == Param::Kind::Trigger && it->second.b;
}
bool Animator::ConsumeTrigger(int id) {
    auto it = _params.find(id);
    if (it == _params.end() || it->second.kind != Param::Kind::Trigger || !it->second.b) return false;
    it->second.b = false;
    return true;
}

void Animator::Notify(int id) {
    if (_controller) _controller->OnParameter(*this, id);
}

void Animator::Update() {
    // A speed of 0 still calls Tick, with a dt of 0.
    if (_controller) _controller->Tick(*this, engine().time.deltaTime * speed);
}

} // namespace engine
