// The scheduler of tweens and timed calls. The engine advances it once a frame with the scaled
// and the real frame time; each tween takes the one it asked for.
//
// Callbacks may create and kill tweens freely: a tween made during an update starts moving on
// the next one, and a killed tween never runs again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

class TweenManager {
public:
    TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Shakes draw from this source (the engine's one), so that runs stay reproducible.
    void SetRandom(Random* random) { _random = random ? random : &_ownRandom; }

    // Moves a value from where it is when the tween starts to `end`. T is float, Vec2, Vec3 or
    // Color (anything with + and Lerp).
    template <class T>
    std::shared_ptr<ValueTween<T>> To(std::type_identity_t<std::function<T()>> get,
                                      std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
        auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
        Add(t);
        return t;
    }

    std::shared_ptr<ShakeTween> Shake(ShakeTween::Getter get, ShakeTween::Setter set, float duration, Vec3 strength,
                                      int vibrato = 10, float randomness = 90, bool fadeOut = true);

    // Calls `fn` once after `delay` seconds (of real time with `ignoreTimeScale`).
    TweenPtr DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale = false);

    SequencePtr MakeSequence();

    void Update(float deltaTime, float unscaledDeltaTime);

    // Stop the matching tweens; with `complete` they jump to their end first. Return how many.
    int KillByTarget(const void* target, bool complete = false);
    // Around many KillByTarget calls in a row (objects destroyed together): the tweens are
    // indexed by target once, so a kill looks only at its target's tweens and at those made
    // since the batch began. The list is swept at the end.
    void BeginKillBatch();
    void EndKillBatch();
    int KillById(const std::string& id, bool complete = false);
    // Only the tweens that carry both this id and this target.
    int KillById(const std::string& id, const void* target, bool complete = false);
    bool IsTweening(const std::string& id, const void* target) const;
    void KillAll();

    // Live tweens at the top level (not counting those inside sequences).
    int ActiveCount() const;
    bool IsTweening(const void* target) const;

private:
    void Add(const TweenPtr& t) { _tweens.push_back(t); }
    void Sweep();

    std::vector<TweenPtr> _tweens;
    Random _ownRandom{1};
    Random* _random = &_ownRandom;
    int _busy = 0;    // inside Update or a kill pass: the list is walked by index and swept after
    int _batches = 0; // kill batches open
    // The tweens when the batch began, by target: (target, place in _tweens) pairs ordered by
    // target and then by place, each pair once.
    std::vector<std::pair<const void*, std::size_t>> _batchTargets;
    std::vector<const void*> _collected; // one tween's targets while the index is made
    std::size_t _batchFrom = 0;          // tweens from here on were made during the batch
};

} // namespace engine::tween
