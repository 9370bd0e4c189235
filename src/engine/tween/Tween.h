// Tweens: values that move over time, timed calls and sequences of both.
//
// A tween plays its delay, then its loops; each loop lasts Duration() seconds of its clock
// (scaled frame time, or real time when it ignores the time scale). It captures its start value
// when it starts (after the delay), so a tween made ahead of time starts from wherever the value
// is by then. Killing a tween stops it where it is, without completing it, unless asked to.
//
// Tweens are made by the TweenManager and shared through TweenPtr; holding one after it has
// finished is harmless (IsActive() reads false and the setters have no effect on anything).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

enum class LoopType {
    Restart, // every loop plays from the start
    Yoyo,    // every other loop plays backwards
};

class Tween {
public:
    using Callback = std::function<void()>;

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetEase(Ease ease, float amplitude = kDefaultOvershoot, float period = kDefaultElasticPeriod);
    Tween& SetDelay(float seconds);
    // -1 loops for ever; 0 and 1 both play once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetId(std::string id);
    // What the tween animates; killing by this target stops it. Not owned, never dereferenced.
    Tween& SetTarget(const void* target);
    Tween& SetUpdate(bool ignoreTimeScale);
    Tween& OnStart(Callback fn);
    Tween& OnUpdate(Callback fn);
    Tween& OnStepComplete(Callback fn); // after every loop
    Tween& OnComplete(Callback fn);
    Tween& OnKill(Callback fn); // when it goes away, completed or not

    // Stops the tween. With `complete` it first jumps to its end and fires OnComplete.
    void Kill(bool complete = false);
    // Jumps to `seconds` of play (delay not counted, loops counted) and applies the value there.
    void Goto(float seconds, bool andPlay = false);
    void Pause() { _paused = true; }
    void Play() { _paused = false; }
    // Jumps to the end (the last loop's end) and completes.
    void Complete() { Kill(true); }

    bool IsActive() const { return !_killed; }
    bool IsPlaying() const { return !_killed && !_paused; }
    bool IsComplete() const { return _completed; }
    float Duration() const { return _duration; } // one loop, seconds
    // Delay plus every loop; an endless tween counts one loop.
    float FullDuration() const { return _delay + _duration * static_cast<float>(_loops < 0 ? 1 : _loops); }
    float Elapsed() const { return _position; } // seconds of play, delay not counted
    const std::string& id() const { return _id; }
    const void* target() const { return _target; }
    bool ignoresTimeScale() const { return _ignoreTimeScale; }
    bool isNested() const { return _nested; }

protected:
    explicit Tween(float duration)
        : _duration(duration > 0 ? duration : 0) {}

    // Called once when the tween starts, after its delay: capture start values here.
    virtual void Begin() {}
    // Shows the tween at `loopTime` seconds into loop `loopIndex`; `eased` is the eased share of
    // the loop, already turned round for the backward loops of a yoyo.
    virtual void Apply(float loopTime, int loopIndex, float eased) = 0;
    // A sequence has to finish the loop it leaves before it shows the next one.
    virtual void LeaveLoop(int /*loopIndex*/) {}
    virtual bool HasTarget(const void* target) const { return target == _target; }
    // Adds the targets of this tween (and of those nested in it) to `out`; one may come more
    // than once.
    virtual void CollectTargets(std::vector<const void*>& out) const {
        if (_target) out.push_back(_target);
    }

    float EasedShare(float loopTime, int loopIndex) const;

private:
    friend class TweenManager;
    friend class Sequence;

    // Advances the clock; true once the tween is over.
    bool Advance(float dt);
    // Shows the state at `position` seconds of play; completes when it is past the end.
    void ShowAt(float position, bool fireCallbacks);
    void EnsureStarted(bool fireCallbacks);
    int LoopCount() const { return _loops < 0 ? -1 : (_loops == 0 ? 1 : _loops); }
    float PlayLength() const { return _duration * static_cast<float>(LoopCount() < 0 ? 1 : LoopCount()); }
    void Finish();

    float _duration;
    float _delay = 0;
    float _delayLeft = 0;
    float _position = 0;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    int _shownLoop = -1;
    Ease _ease = Ease::OutQuad;
    float _amplitude = kDefaultOvershoot;
    float _period = kDefaultElasticPeriod;
    std::string _id;
    const void* _target = nullptr;
    bool _ignoreTimeScale = false;
    bool _started = false;
    bool _paused = false;
    bool _killed = false;
    bool _completed = false;
    bool _nested = false;
    bool _firing = false; // callbacks fire while the current Apply runs
    Callback _onStart, _onUpdate, _onStepComplete, _onComplete, _onKill;
};

namespace detail {
// Start plus a relative end. Colours have no + of their own; they add channel by channel.
template <class T>
T Offset(const T& start, const T& by) {
    return start + by;
}
inline Color Offset(const Color& start, const Color& by) {
    return {start.r + by.r, start.g + by.g, start.b + by.b, start.a + by.a};
}
} // namespace detail

// A value of type T moved from where it is at the start to `end`.
template <class T>
class ValueTween final : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    ValueTween(Getter get, Setter set, T end, float duration)
        : Tween(duration),
          _get(std::move(get)),
          _set(std::move(set)),
          _end(end) {}

    // The end is read as an offset from the start value.
    ValueTween& SetRelative(bool relative = true) {
        _relative = relative;
        return *this;
    }

protected:
    void Begin() override {
        _start = _get();
        _to = _relative ? detail::Offset(_start, _end) : _end;
    }
    // At the end the value is the end itself: start + (end - start) * 1 can miss it by a bit.
    void Apply(float, int, float eased) override { _set(eased == 1 ? _to : Lerp(_start, _to, eased)); }

private:
    Getter _get;
    Setter _set;
    T _end;
    T _start{};
    T _to{};
    bool _relative = false;
};

// Shakes a point around where it was at the start and brings it back there at the end.
class ShakeTween final : public Tween {
public:
    using Getter = std::function<Vec3()>;
    using Setter = std::function<void(Vec3)>;

    // `strength` is the largest offset on each axis; `vibrato` the number of jolts a second;
    // `randomness` (0..180 degrees) how far each jolt's direction strays from straight back;
    // with `fadeOut` the jolts shrink to nothing by the end.
    ShakeTween(Getter get, Setter set, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut,
               Random& random);

protected:
    void Begin() override;
    void Apply(float loopTime, int loopIndex, float eased) override;

private:
    Getter _get;
    Setter _set;
    Vec3 _strength;
    int _vibrato;
    float _randomness;
    bool _fadeOut;
    Random& _random;
    Vec3 _origin;
    std::vector<Vec3> _points; // offsets from the origin, the last one is zero
};

// Tweens and calls laid out on one timeline. A tween put into a sequence is played by it and no
// longer by the manager; killing the sequence kills what it holds.
class Sequence final : public Tween {
public:
    Sequence()
        : Tween(0) {
        SetEase(Ease::Linear);
    }

    Sequence& Append(const TweenPtr& t); // after everything so far
    Sequence& Join(const TweenPtr& t);   // at the same time as the last one appended
    Sequence& Insert(float at, const TweenPtr& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(Callback fn);
    Sequence& InsertCallback(float at, Callback fn);

protected:
    void Apply(float loopTime, int loopIndex, float eased) override;
    void LeaveLoop(int loopIndex) override;
    bool HasTarget(const void* target) const override;
    void CollectTargets(std::vector<const void*>& out) const override;

private:
    struct Item {
        float at = 0;
        TweenPtr tween; // or
        Callback call;  // fired when the timeline passes `at`
        bool done = false;
    };
    void Add(float at, const TweenPtr& t);
    void Show(float time);

    std::vector<Item> _items;
    float _lastAppendAt = 0;
    float _shownTime = -1; // timeline position last shown in this loop
};

} // namespace engine::tween
