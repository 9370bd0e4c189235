#include "engine/tween/TweenManager.h"

#include <algorithm>

namespace engine::tween {
namespace {

class CallTween final : public Tween {
public:
    CallTween(float delay, std::function<void()> fn)
        : Tween(delay) {
        OnComplete(std::move(fn));
    }

protected:
    void Apply(float, int, float) override {}
};

} // namespace

std::shared_ptr<ShakeTween> TweenManager::Shake(ShakeTween::Getter get, ShakeTween::Setter set, float duration,
                                                Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    auto t = std::make_shared<ShakeTween>(std::move(get), std::move(set), duration, strength, vibrato, randomness,
                                          fadeOut, *_random);
    Add(t);
    return t;
}

TweenPtr TweenManager::DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
    auto t = std::make_shared<CallTween>(delay, std::move(fn));
    t->SetUpdate(ignoreTimeScale);
    Add(t);
    return t;
}

SequencePtr TweenManager::MakeSequence() {
    auto s = std::make_shared<Sequence>();
    Add(s);
    return s;
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    ++_busy;
    // Only the tweens that existed when the update began; callbacks may add more.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The list keeps it alive through its own callbacks: nothing leaves the list before the
        // sweep, and a callback that adds tweens moves only the handles.
        Tween* t = _tweens[i].get();
        if (t->isNested() || !t->IsActive()) continue;
        t->Advance(t->ignoresTimeScale() ? unscaledDeltaTime : deltaTime);
    }
    if (--_busy == 0) Sweep();
}

void TweenManager::Sweep() {
    std::erase_if(_tweens, [](const TweenPtr& t) { return !t->IsActive() || t->isNested(); });
}

int TweenManager::KillByTarget(const void* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    ++_busy; // a completing tween's callbacks may kill others; no sweep until we are through
    auto kill = [&](std::size_t i) {
        Tween* t = _tweens[i].get(); // kept alive by the list until the sweep, as in Update
        if (t->isNested() || !t->IsActive() || !t->HasTarget(target)) return;
        t->Kill(complete);
        ++n;
    };
    // In a batch: the target's own tweens from the index, then those made since it began.
    const bool batched = _batches > 0;
    if (batched) {
        if (const auto it = _batchTargets.find(target); it != _batchTargets.end())
            for (std::size_t i : it->second) kill(i);
    }
    for (std::size_t i = batched ? _batchFrom : 0; i < _tweens.size(); ++i) kill(i);
    --_busy;
    if (_busy == 0) Sweep();
    return n;
}

void TweenManager::BeginKillBatch() {
    if (_batches++ > 0) return;
    ++_busy; // no sweep inside the batch, so the indexes stay put
    _batchTargets.clear();
    std::unordered_set<const void*> targets;
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        const TweenPtr& t = _tweens[i];
        if (t->isNested() || !t->IsActive()) continue;
        targets.clear();
        t->CollectTargets(targets);
        for (const void* target : targets) _batchTargets[target].push_back(i);
    }
    _batchFrom = _tweens.size();
}

void TweenManager::EndKillBatch() {
    if (_batches == 0 || --_batches > 0) return;
    _batchTargets.clear();
    if (--_busy == 0) Sweep();
}

int TweenManager::KillById(const std::string& id, const void* target, bool complete) {
    int n = 0;
    ++_busy;
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        TweenPtr t = _tweens[i];
        if (t->isNested() || !t->IsActive() || t->id() != id || !t->HasTarget(target)) continue;
        t->Kill(complete);
        ++n;
    }
    --_busy;
    if (_busy == 0) Sweep();
    return n;
}

bool TweenManager::IsTweening(const std::string& id, const void* target) const {
    return std::any_of(_tweens.begin(), _tweens.end(), [&id, target](const TweenPtr& t) {
        return t->IsActive() && !t->isNested() && t->id() == id && t->HasTarget(target);
    });
}

int TweenManager::KillById(const std::string& id, bool complete) {
    int n = 0;
    ++_busy;
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        TweenPtr t = _tweens[i];
        if (t->isNested() || !t->IsActive() || t->id() != id) continue;
        t->Kill(complete);
        ++n;
    }
    --_busy;
    if (_busy == 0) Sweep();
    return n;
}

void TweenManager::KillAll() {
    ++_busy; // OnKill callbacks may kill or make tweens
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        TweenPtr t = _tweens[i];
        if (!t->isNested()) t->Kill(false);
    }
    --_busy;
    if (_busy == 0) Sweep();
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(_tweens.begin(), _tweens.end(),
                                          [](const TweenPtr& t) { return t->IsActive() && !t->isNested(); }));
}

bool TweenManager::IsTweening(const void* target) const {
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [target](const TweenPtr& t) { return t->IsActive() && !t->isNested() && t->HasTarget(target); });
}

} // namespace engine::tween
