/*
 * Turns a play position into a loop, a time within that loop and an eased share, from which the
 * subclass sets its value. Advance uses up the delay and moves the position; ShowAt then starts
 * the tween if needed, closes the loops it has passed, applies the value and finishes at the end.
 * A sequence drives its nested tweens through the same ShowAt, with its own timeline in place of
 * their clocks. Callbacks may kill the tween that runs them, so _killed is read again before work
 * goes on.
 */
#include "engine/tween/Tween.h"

#include "engine/SimMath.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

// ---- Tween ----------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease, float amplitude, float period) {
    _ease = ease;
    _amplitude = amplitude;
    _period = period;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // A negative delay reads as 0. Once the tween has started, the countdown is left alone.
    _delay = seconds > 0 ? seconds : 0;
    if (!_started) _delayLeft = _delay;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    _loops = loops < 0 ? -1 : loops;
    _loopType = type;
    return *this;
}

Tween& Tween::SetId(std::string id) {
    _id = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(const void* target) {
    _target = target;
    return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    _ignoreTimeScale = ignoreTimeScale;
    return *this;
}
Tween& Tween::OnStart(Callback fn) {
    _onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(Callback fn) {
    _onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnStepComplete(Callback fn) {
    _onStepComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(Callback fn) {
    _onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(Callback fn) {
    _onKill = std::move(fn);
    return *this;
}

float Tween::EasedShare(float loopTime, int loopIndex) const {
    float share = _duration > 0 ? loopTime / _duration : 1.0f;
    // Backward loops mirror the time before easing, so they retrace the same curve: 0.5 s into
    // loop 1 of a 2 s yoyo, 0.25 becomes 0.75.
    if (_loopType == LoopType::Yoyo && (loopIndex % 2) == 1) share = 1 - share;
    return Evaluate(_ease, share, _amplitude, _period);
}

void Tween::EnsureStarted(bool fireCallbacks) {
    if (_started) return;
    // Set before Begin and OnStart run, so a call back into the tween cannot capture the start
    // value twice.
    _started = true;
    _delayLeft = 0;
    Begin();
    if (fireCallbacks && _onStart) _onStart();
}

bool Tween::Advance(float dt) {
    if (_killed) return true;
    if (_paused) return false;
    if (_delayLeft > 0) {
        _delayLeft -= dt;
        if (_delayLeft > 0) return false;
        // Time left over from the delay goes into play: with 0.1 s of delay left and a dt of 0.25,
        // the tween starts 0.15 s in.
        dt = -_delayLeft;
        _delayLeft = 0;
    }
    ShowAt(_position + dt, true);
    return _killed;
}

void Tween::ShowAt(float position, bool fireCallbacks) {
    EnsureStarted(fireCallbacks);
    if (_killed) return;
    const int loops = LoopCount();
    const float length = PlayLength();
    // An endless tween is over only when its loops last no time; there would be no loop to divide
    // the position by.
    const bool over = (loops >= 0 && position >= length) || (loops < 0 && _duration <= 0);
    _position = over ? length : std::max(0.0f, position);

    int loop = 0;
    float loopTime = _duration;
    if (over) {
        // The end belongs to the last loop at its full length, not to a next loop at 0: three
        // loops of 2 s at position 6 show loop 2 at 2 s.
        loop = std::max(0, loops - 1);
    } else if (_duration > 0) {
        loop = static_cast<int>(std::floor(_position / _duration));
        loopTime = _position - static_cast<float>(loop) * _duration;
    }

    // Finish the loops that were left behind.
    if (_shownLoop > loop) _shownLoop = -1; // went back in time
    _firing = fireCallbacks;
    // One long frame can pass several loops; each is closed in turn with its own OnStepComplete.
    // The last loop's call comes from Finish.
    while (_shownLoop >= 0 && _shownLoop < loop) {
        LeaveLoop(_shownLoop);
        ++_shownLoop;
        if (fireCallbacks && _onStepComplete) _onStepComplete();
        if (_killed) return;
    }
    _shownLoop = loop;
    _firing = fireCallbacks;
    Apply(loopTime, loop, EasedShare(loopTime, loop));
    _firing = false;
    if (_killed) return;
    if (fireCallbacks && _onUpdate) _onUpdate();
    // A silent jump to the end does not complete the tween; the next Advance does.
    if (over && fireCallbacks && !_killed) Finish();
}

void Tween::Finish() {
    if (_completed) return;
    _completed = true;
    if (_onStepComplete) _onStepComplete();
    if (_onComplete) _onComplete();
    if (_nested) return; // the sequence may play it again in its next loop
    // OnComplete may have killed the tween, in which case OnKill has already fired.
    if (_killed) return;
    _killed = true;
    if (_onKill) _onKill();
}

void Tween::Kill(bool complete) {
    if (_killed) return;
    // Completing works from any state, even paused or still in its delay. It goes straight to the
    // last loop, so OnStepComplete fires once however many loops are skipped.
    if (complete && !_completed) {
        EnsureStarted(true);
        if (_killed) return;
        const int last = std::max(0, LoopCount() - 1);
        _shownLoop = last;
        _position = PlayLength();
        _firing = true;
        Apply(_duration, last, EasedShare(_duration, last));
        _firing = false;
        if (_killed) return;
        const bool nested = _nested;
        _nested = false; // a completed kill ends it for good
        Finish();
        _nested = nested;
        return;
    }
    _killed = true;
    if (_onKill) _onKill();
}

void Tween::Goto(float seconds, bool andPlay) {
    if (_killed) return;
    _delayLeft = 0;
    // Starting here is silent too, so OnStart will not fire later. An endless tween has a
    // PlayLength of one loop, which caps the jump.
    ShowAt(std::min(seconds, PlayLength()), false);
    _paused = !andPlay;
}

// ---- ShakeTween -----------------------------------------------------------------------------

ShakeTween::ShakeTween(Getter get, Setter set, float duration, Vec3 strength, int vibrato, float randomness,
                       bool fadeOut, Random& random)
    : Tween(duration),
      _get(std::move(get)),
      _set(std::move(set)),
      _strength(strength),
      _vibrato(vibrato < 1 ? 1 : vibrato),
      _randomness(std::clamp(randomness, 0.0f, 180.0f)),
      _fadeOut(fadeOut),
      _random(random) {
    // Replaces the default OutQuad so that the jolts are evenly spaced in time.
    SetEase(Ease::Linear);
}

void ShakeTween::Begin() {
    _origin = _get();
    // At least two points: one jolt and the closing zero. A vibrato of 10 over 0.5 s gives 5
    // points, whose four jolts fade by 1, 0.75, 0.5 and 0.25.
    const int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(_vibrato) * Duration())));
    _points.assign(static_cast<std::size_t>(count), Vec3{});
    float angle = _random.Range(0.0f, 360.0f);
    for (int i = 0; i + 1 < count; ++i) {
        const float fade = _fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
        const float rad = angle * kPi / 180.0f;
        _points[static_cast<std::size_t>(i)] =
            Vec3{engine::Cos(rad) * _strength.x * fade, engine::Sin(rad) * _strength.y * fade, 0};
        // Half a turn plus the stray angle throws the next jolt across the origin; with zero
        // randomness the jolts alternate along one line.
        angle += 180.0f + _random.Range(-_randomness, _randomness);
    }
}

void ShakeTween::Apply(float, int, float eased) {
    const float pos = eased * static_cast<float>(_points.size());
    // With 5 points a share of 0.5 gives 2.5: halfway from point 1 to point 2. A share of 1 gives
    // 5, which is held to the last point.
    const std::size_t seg = std::min(_points.size() - 1, static_cast<std::size_t>(pos));
    const float frac = std::min(1.0f, pos - static_cast<float>(seg));
    const Vec3 from = seg == 0 ? Vec3{} : _points[seg - 1];
    _set(_origin + Lerp(from, _points[seg], eased >= 1 ? 1.0f : frac));
}

// ---- Sequence -------------------------------------------------------------------------------

void Sequence::Add(float at, const TweenPtr& t) {
    // A sequence holding itself would own itself and recurse without end.
    if (!t || t.get() == this) return;
    t->_nested = true;
    _items.push_back(Item{at, t, nullptr, false});
    // The length is read now, so set the delay and loops of a tween before adding it. An endless
    // one takes up a single loop.
    _duration = std::max(_duration, at + t->FullDuration());
}

Sequence& Sequence::Append(const TweenPtr& t) {
    // Taken before Add lengthens the timeline, so Join finds this start: after 2 s and 1 s tweens
    // are appended, a joined one starts at 2.
    _lastAppendAt = _duration;
    Add(_duration, t);
    return *this;
}

Sequence& Sequence::Join(const TweenPtr& t) {
    Add(_lastAppendAt, t);
    return *this;
}

Sequence& Sequence::Insert(float at, const TweenPtr& t) {
    Add(std::max(0.0f, at), t);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (seconds > 0) _duration += seconds;
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (seconds <= 0) return *this;
    for (auto& item : _items) item.at += seconds;
    // Moves with the items, so a later Join still lines up with the last appended tween.
    _lastAppendAt += seconds;
    _duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(Callback fn) { return InsertCallback(_duration, std::move(fn)); }

Sequence& Sequence::InsertCallback(float at, Callback fn) {
    at = std::max(0.0f, at);
    _items.push_back(Item{at, nullptr, std::move(fn), false});
    _duration = std::max(_duration, at);
    return *this;
}

void Sequence::Show(float time) {
    const bool back = time < _shownTime;
    // Index loop: a callback may append to the sequence (it then plays from the next loop).
    const std::size_t count = _items.size();
    for (std::size_t i = 0; i < count; ++i) {
        Item& item = _items[i];
        if (back && item.at > time) item.done = false;
        if (item.call) {
            // Fires only when time moves forward across `at`. A silent pass also marks the call
            // done, so it is not made up for later.
            if (!item.done && item.at <= time && item.at > _shownTime) {
                item.done = true;
                if (_firing) {
                    Callback call = item.call; // the callback may change the items
                    call();
                    if (!IsActive()) return;
                }
            }
            continue;
        }
        Tween& t = *item.tween;
        if (t._killed) continue;
        // The nested tween's delay is counted on this timeline, not by its own countdown.
        const float local = time - item.at - t._delay;
        if (local < 0) {
            // Time went back to before this tween's start, so it returns to its first value,
            // silently.
            if (back && t._started) {
                t._completed = false;
                t.ShowAt(0, false);
            }
            continue;
        }
        // A finished tween is not applied again, so it cannot overwrite what a later one does to
        // the same value.
        if (t._completed && !back) continue;
        if (back) t._completed = false;
        t.ShowAt(local, _firing);
        if (!IsActive()) return;
    }
    _shownTime = time;
}

// Items are placed in seconds, so the eased share is unused and an ease set on a sequence does not
// bend its timing.
void Sequence::Apply(float loopTime, int, float) { Show(loopTime); }

void Sequence::LeaveLoop(int) {
    // Plays out what lay between the last frame and the end of the loop, so that final values and
    // calls are not lost.
    Show(_duration);
    // Ready to play again from the top.
    for (auto& item : _items) {
        item.done = false;
        if (item.tween) {
            // _started stays set, so the next loop reuses the captured start values and OnStart
            // does not repeat.
            item.tween->_completed = false;
            item.tween->_shownLoop = -1;
            item.tween->_position = 0;
        }
    }
    // Below any valid `at`, so a call placed at 0 fires again in the next loop.
    _shownTime = -1;
}

bool Sequence::HasTarget(const void* target) const {
    // A match on one nested tween counts for the whole sequence, so killing by that target ends
    // all of it.
    if (Tween::HasTarget(target)) return true;
    return std::any_of(_items.begin(), _items.end(),
                       [target](const Item& i) { return i.tween && i.tween->HasTarget(target); });
}

void Sequence::CollectTargets(std::vector<const void*>& out) const {
    // Must report the same targets that HasTarget accepts, because kill batches find tweens
    // through this list.
    Tween::CollectTargets(out);
    for (const Item& i : _items)
        if (i.tween) i.tween->CollectTargets(out);
}

} // namespace engine::tween
