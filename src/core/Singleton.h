// Find-or-create singletons for components that must exist once.
//
// `Singleton<T>` looks for a T in the loaded scene first and creates one on an object of its
// own (surviving scene loads) only when there is none; it complains when it finds more than
// one. `QB::QBSingleton<T>` does the same quietly and without the duplicate count. Once the
// singleton component has been destroyed (at application end) `Instance()` returns null and
// creates nothing, so a late caller during shutdown cannot resurrect it.
//
// Each type's instance and quitting flag are kept in the running engine's Toolbox, so they start
// afresh with every new engine and each test (or a restarted game) sees a clean slate. T must
// provide `static const char* FullTypeName()`.
#pragma once

#include <mutex>
#include <string>

#include "core/Toolbox.h"
#include "engine/Engine.h"

namespace detail {
template <class T>
struct SingletonStatics {
    engine::Ref<T> _instance;
    std::mutex _lock;
    bool applicationIsQuitting = false;

    // Only called with an engine running.
    static SingletonStatics& Get() { return Toolbox::Instance()->Slot<SingletonStatics>(); }
};
} // namespace detail

template <class T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        auto& s = detail::SingletonStatics<T>::Get();
        if (s.applicationIsQuitting) {
            e->log.Warning(std::string("[Singleton] Instance '") + T::FullTypeName() +
                           "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(s._lock);
        if (!s._instance) {
            s._instance = e->FindObjectOfType<T>();
            if (e->FindObjectsOfType<T>().size() > 1) {
                e->log.Error("[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                             "Reopenning the scene might fix it.");
                return s._instance.Get();
            }
            if (!s._instance) {
                engine::GameObject* go = e->CreateObject(std::string("(singleton) ") + T::FullTypeName());
                go->MarkDontDestroyOnLoad();
                s._instance = go->AddComponent<T>();
                e->log.Info(std::string("[Singleton] An instance of ") + T::FullTypeName() +
                            " is needed in the scene, so '" + go->name() + "' was created with DontDestroyOnLoad.");
            } else {
                e->log.Info("[Singleton] Using instance already created: " + s._instance->gameObject().name());
            }
        }
        return s._instance.Get();
    }

    void OnDestroy() override {
        if (engine::Engine::Current()) detail::SingletonStatics<T>::Get().applicationIsQuitting = true;
    }
};

namespace QB {

template <class T>
class QBSingleton : public engine::Component {
public:
    static T* Instance() {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        auto& s = detail::SingletonStatics<T>::Get();
        if (s.applicationIsQuitting) return nullptr;
        std::lock_guard<std::mutex> guard(s._lock);
        if (!s._instance) {
            s._instance = e->FindObjectOfType<T>();
            if (!s._instance) {
                engine::GameObject* go = e->CreateObject(std::string("(singleton) ") + T::FullTypeName());
                s._instance = go->AddComponent<T>();
                go->MarkDontDestroyOnLoad();
            }
        }
        return s._instance.Get();
    }

    void OnDestroy() override {
        if (engine::Engine::Current()) detail::SingletonStatics<T>::Get().applicationIsQuitting = true;
    }
};

} // namespace QB
