// References a component cannot do without.
//
// A scene reference that must be wired (the game manager's state store, the start screen's
// buttons) and is not leaves the step that needs it with nothing to do. Rather than returning
// silently, so that a wrong wire makes steps vanish without a trace, a step asks for it with
// REQUIRE: the missing reference is reported once per component and field, in every build, as
// an error with the component's log prefix and the field's name ("MGM: _sp is not wired; ..."),
// and the step ends there. A reference that is truly optional is still read with Get().
//
//     void MainGameManager::StartPongMode() {
//         REQUIRE(sp, _sp);   // StatePersister* sp, or the step ends
//         ...
//     }
//     engine::Routine MainGameManager::AfterDieActions() {
//         REQUIRE_CO(sp, _sp); // the same in a routine
//
// The component class names its prefix as `static constexpr const char* kLogPrefix`.
#pragma once

#include <string>

#include "engine/Engine.h"
#include "engine/Object.h"

namespace require_detail {
// Writes the error unless this component has already reported this field.
void ReportMissing(const engine::Component& owner, const char* prefix, const char* field);
} // namespace require_detail

template <class Owner, class T>
T* Require(const Owner& owner, const engine::Ref<T>& ref, const char* field) {
    if (T* p = ref.Get()) return p;
    require_detail::ReportMissing(owner, Owner::kLogPrefix, field);
    return nullptr;
}

// A template the component builds from (an empty one builds nothing).
template <class Owner>
const engine::Prefab* Require(const Owner& owner, const engine::Prefab& prefab, const char* field) {
    if (prefab) return &prefab;
    require_detail::ReportMissing(owner, Owner::kLogPrefix, field);
    return nullptr;
}

// `name` is the reference's object inside a member function of a component; without it, the
// function returns (REQUIRE) or the routine ends (REQUIRE_CO).
#define REQUIRE(name, ref)                                                                                             \
    auto* name = Require(*this, ref, #ref);                                                                            \
    if (!name) return
#define REQUIRE_CO(name, ref)                                                                                          \
    auto* name = Require(*this, ref, #ref);                                                                            \
    if (!name) co_return
