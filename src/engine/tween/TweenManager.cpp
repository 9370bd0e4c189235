#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <functional>

namespace engine::tween {
namespace {

// Pairs of the kill index by their target alone (a total order of addresses).
bool TargetOrder(const std::pair<const void*, std::size_t>& a, const std::pair<const void*, std::size_t>& b) {
    return std::less<const void*>()(a.first, b.first);
}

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
        const auto [from, to] = std::equal_range(_batchTargets.begin(), _batchTargets.end(),
                                                 std::pair<const void*, std::size_t>(target, 0), TargetOrder);
        for (auto it = from; it != to; ++it) kill(it->second);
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
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        const TweenPtr& t = _tweens[i];
        if (t->isNested() || !t->IsActive()) continue;
        _collected.clear();
        t->CollectTargets(_collected);
        for (const void* target : _collected) _batchTargets.emplace_back(target, i);
    }
    // Ordered by target, then by place (a stable sort keeps the places in order); a target that
    // one tween holds twice is listed once.
    std::stable_sort(_batchTargets.begin(), _batchTargets.end(), TargetOrder);
    _batchTargets.erase(std::unique(_batchTargets.begin(), _batchTargets.end()), _batchTargets.end());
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
