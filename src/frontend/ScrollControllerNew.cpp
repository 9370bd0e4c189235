/*
 * Moves a row of equally spaced elements that wraps around endlessly. Dragging and spinning both
 * go through MoveObjects, which shifts the row, rescales it and announces a new element nearest
 * the centre. Update carries elements from one end to the other as they cross the borders. A
 * release either settles on the nearest element or starts a spin that slows down and then settles.
 * _objects keeps the index order, while _objectsPositionList holds the same elements from left to
 * right.
 */
#include "frontend/ScrollControllerNew.h"

#include <cmath>
#include <string>

#include "core/MyDebug.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "services/SoundManager.h"

namespace {
constexpr float kSpinClampShare = 0.04f; // a spin starts at most this share of the screen width per frame
} // namespace

const char* ScrollStateName(ScrollControllerNew::ScrollState s) {
    switch (s) {
    case ScrollControllerNew::ScrollState::Drugging: return "drag";
    case ScrollControllerNew::ScrollState::Spinnig: return "spin";
    case ScrollControllerNew::ScrollState::Stabilizing: return "stabilize";
    case ScrollControllerNew::ScrollState::Nothing: return "rest";
    }
    return "?";
}

float ScrollControllerNew::X(int i) const {
    const engine::ui::RectTransform* rt = _objects[static_cast<size_t>(i)].Get();
    return rt ? rt->anchoredPosition.x : 0;
}

void ScrollControllerNew::SetX(engine::ui::RectTransform* rt, float x) {
    if (rt) rt->anchoredPosition.x = x;
}

void ScrollControllerNew::Awake() {
    if (auto* tb = Toolbox::Instance()) {
        _sm = tb->soundManager;
        _sp = tb->statePersister;
    }
    _usable = !_objects.empty();
    // One missing element disables the whole row, which is why later code may use the first
    // element without a check.
    for (const auto& o : _objects) _usable = _usable && o;
    // Only the first element is measured; the spacing and wrapping treat the others as equally
    // wide.
    if (_usable) _elementWidth = _objects[0]->WorldRect().w;
    // Written as a negation so that a width that is not a number is refused too.
    if (!(_elementWidth > 0)) _usable = false;
    if (!_usable) {
        engine().log.Warning("SCN: the carousel has no elements of any width; it stays still");
        return;
    }
    if (const engine::ui::Canvas* canvas = engine::ui::Canvas::Of(gameObject())) _selfWidth = canvas->rect().w;
    const float n = static_cast<float>(_objects.size());
    // There is one gap fewer than there are elements: ten of width 200 with spacing 20 take 2000 +
    // 180 = 2180.
    _allObjectsWidth = _elementWidth * n + _spacing * (n - 1);
}

void ScrollControllerNew::Start() {
    if (!_usable) return;
    // Must be filled before MoveToObject below, which wraps through it. The elements are taken to
    // be laid out from left to right in index order.
    _objectsPositionList = _objects;
    // Borders for element centres. With a screen width of 800 and the row of 2180 above, the left
    // one is 400 - 1380 = -980 and the right one is 2180 - 100 = 2080. At the right border the
    // row's left edge has just reached 0, so wrapping begins before a gap opens there.
    _leftBorder = _selfWidth / 2 - (_allObjectsWidth - _selfWidth);
    _rightBorder = _allObjectsWidth - _elementWidth / 2;
    // Screen pixels per canvas unit, so that the row follows the finger one to one whatever the
    // screen's size (the canvas scales with the screen's height).
    const engine::ui::Canvas* canvas = engine::ui::Canvas::Of(gameObject());
    _dragFactor = canvas ? canvas->ScaleFactor(engine().input.screenSize) : 1.0f;
    // Drag distances are divided by this, so zero or an invalid factor falls back to 1.
    if (!(_dragFactor > 0)) _dragFactor = 1;
    MyDebug::LogGreen("SCN: drag factor = " + std::to_string(_dragFactor));
    StatePersister* sp = _sp.Get();
    int current = sp ? sp->CurrentCharIndex() : 0;
    // A stored index past the row (a table that shrank, a damaged store) centres the first.
    if (current < 0 || current >= static_cast<int>(_objects.size())) current = 0;
    MoveToObject(current);
    _currentShopCharIndex = current;
}

void ScrollControllerNew::SetState(ScrollState s) {
    // Setting the same state again raises no event.
    if (s == _scrollState) return;
    _scrollState = s;
    onStateChanged.Raise(s);
}

// A positive offset moves the row to the right. The nearest element is compared only after the
// whole move, so one large step past several elements plays one sound and reports just the last.
void ScrollControllerNew::MoveObjects(float offset) {
    for (const auto& o : _objects)
        if (engine::ui::RectTransform* rt = o.Get()) SetX(rt, rt->anchoredPosition.x + offset);
    ScaleElements();
    const int nearest = GetNearestToCenterCharIndex();
    if (nearest != _currentShopCharIndex) {
        if (SoundManager* sm = _sm.Get()) sm->PlaySliderSound();
        _currentShopCharIndex = nearest;
        onElementChangedInScroll.Raise(nearest);
    }
}

void ScrollControllerNew::ScaleElements() {
    const float w = _selfWidth * _procentWidthToStartScale;
    for (const auto& o : _objects) {
        engine::ui::RectTransform* rt = o.Get();
        if (!rt) continue;
        const float d = std::fabs(_selfWidth / 2 - rt->anchoredPosition.x);
        // The scale falls evenly from the centre and reaches 1 exactly at w, so there is no jump.
        // With w = 200 and a centre scale of 1.5, a distance of 50 gives 0.75 * 0.5 + 1 = 1.375.
        // If w is 0 this test fails, which also avoids the division.
        if (d < w) {
            const float s = (1 - d / w) * (_centerObjectScale - 1) + 1;
            rt->gameObject().SetLocalScale({s, s, 1});
        } else {
            rt->gameObject().SetLocalScale({1, 1, 1});
        }
    }
}

int ScrollControllerNew::GetNearestToCenterCharIndex() const {
    int best = 0;
    float bestDistance = 0;
    for (int i = 0; i < static_cast<int>(_objects.size()); ++i) {
        const float d = std::fabs(_selfWidth / 2 - X(i));
        if (i == 0 || d < bestDistance) { // strictly nearer: on a tie the earlier element stays
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void ScrollControllerNew::CheckAndTransferElementOnMove() {
    const size_t n = _objectsPositionList.size();
    if (n == 0) return;
    const float step = _elementWidth + _spacing;
    // At most one full round per call, so an extreme offset cannot keep the loop busy; what
    // remains is left to the next call.
    for (size_t k = 0; k < n; ++k) {
        engine::ui::RectTransform* first = _objectsPositionList.front().Get();
        engine::ui::RectTransform* last = _objectsPositionList.back().Get();
        if (!first || !last || first->anchoredPosition.x >= _leftBorder) break;
        // Placed one step beyond the current last element: with a step of 220 and the last at 990,
        // the first goes to 1210. The list is then rotated to match, or the next pass would
        // compare the wrong ends.
        SetX(first, last->anchoredPosition.x + step);
        _objectsPositionList.erase(_objectsPositionList.begin());
        _objectsPositionList.emplace_back(first);
    }
    for (size_t k = 0; k < n; ++k) {
        engine::ui::RectTransform* first = _objectsPositionList.front().Get();
        engine::ui::RectTransform* last = _objectsPositionList.back().Get();
        if (!first || !last || last->anchoredPosition.x <= _rightBorder) break;
        // The mirror case: the last element goes one step before the first, and to the front of
        // the list.
        SetX(last, first->anchoredPosition.x - step);
        _objectsPositionList.pop_back();
        _objectsPositionList.insert(_objectsPositionList.begin(), engine::Ref<engine::ui::RectTransform>(last));
    }
}

void ScrollControllerNew::MoveToObject(int objectIndex, bool /*afterStabilization*/) {
    if (!_usable || objectIndex < 0 || objectIndex >= static_cast<int>(_objects.size())) return;
    // The move happens within this call, so listeners hear stabilizing and rest one right after
    // the other.
    SetState(ScrollState::Stabilizing);
    // An element at 730 with the centre at 400 shifts the whole row by -330. The wrap comes
    // afterwards, since the shift may push an end over its border.
    MoveObjects(_selfWidth / 2 - X(objectIndex));
    CheckAndTransferElementOnMove();
    SetState(ScrollState::Nothing);
}

void ScrollControllerNew::StabilizeOnNearest() {
    if (!_usable) return;
    MoveToObject(GetNearestToCenterCharIndex());
    // MoveObjects has updated the index by now, so listeners get the element that was settled on.
    onSettled.Raise(_currentShopCharIndex);
}

void ScrollControllerNew::Update() {
    if (!_usable) return;
    if (_scrollState != ScrollState::Drugging && _scrollState != ScrollState::Spinnig) return;
    // While dragging, this wrap is all a frame does; the movement itself comes from OnDrag.
    CheckAndTransferElementOnMove();
    if (_scrollState == ScrollState::Spinnig) Spin();
}

void ScrollControllerNew::Spin() {
    // By frames, not by time: each frame moves the row by the speed and slows it by the factor.
    MoveObjects(_spiningSpeed);
    // A speed of 40 with a factor of 0.9 moves the row by 40, 36, 32.4 and so on, until it drops
    // below the stopping speed.
    _spiningSpeed *= _decelerationFactor;
    if (std::fabs(_spiningSpeed) < _speedToStopSpin) {
        SetState(ScrollState::Nothing);
        StabilizeOnNearest();
    }
}

void ScrollControllerNew::OnBeginDrag(const engine::ui::PointerEventData&) {
    if (!_usable) return;
    // A touch catches a spinning row: its speed is left in place, but Update applies it only in
    // the spin state.
    if (_scrollState == ScrollState::Spinnig || _scrollState == ScrollState::Nothing) SetState(ScrollState::Drugging);
}

void ScrollControllerNew::OnDrag(const engine::ui::PointerEventData& d) {
    if (!_usable || _scrollState != ScrollState::Drugging) return;
    // Pixels to canvas units: 30 pixels at a factor of 1.5 move the row by 20.
    MoveObjects(d.delta.x / _dragFactor);
}

void ScrollControllerNew::OnEndDrug(const engine::ui::PointerEventData& d) {
    if (!_usable || _scrollState != ScrollState::Drugging) return;
    SetState(ScrollState::Nothing);
    // The last drag step serves as the release speed, so a finger that halts before lifting
    // settles the row.
    float v = d.delta.x;
    if (std::fabs(v) <= _speedToStartSpin) {
        StabilizeOnNearest();
        return;
    }
    const float limit = kSpinClampShare * engine().input.screenSize.x;
    // Keeps the direction: on a screen 1080 pixels wide the limit is 43.2, so a release at -90
    // spins at -43.2.
    if (std::fabs(v) > limit) v = v < 0 ? -limit : limit;
    _spiningSpeed = v; // canvas units per frame, as the release was in pixels
    SetState(ScrollState::Spinnig);
}
