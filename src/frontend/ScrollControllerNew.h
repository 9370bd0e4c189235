// The character carousel: a row of equally wide elements (one per row of the character table)
// that the player drags sideways. It wraps around: an element leaving one end is moved to the
// other, so the row never runs out. A drag moves the row with the finger; a fast release spins
// it, slowing by a fixed factor every frame; once it has slowed down, or after a slow release,
// the element nearest to the centre snaps exactly into the centre. Elements near the centre are
// drawn larger. Whenever another element becomes the nearest, the slider sound plays and
// onElementChangedInScroll tells its index.
//
// Positions are the elements' anchored x in canvas units, measured from the left of a strip as
// wide as the canvas, whose centre is the carousel's. On its first frame the carousel centres
// the played character (CurrentCharIndex).
//
// Without elements, or with elements of no width, the carousel does nothing: there is nothing to
// centre and the wrap-around would divide by nothing.
#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

class SoundManager;
class StatePersister;

class ScrollControllerNew : public engine::Component, public engine::ui::IDragHandler {
public:
    enum class ScrollState { Drugging = 0, Spinnig = 1, Stabilizing = 2, Nothing = 3 };

    engine::Event<int> onElementChangedInScroll; // index of the new centre element
    // Not part of the carousel's own work: what tools and the shop listen to.
    engine::Event<ScrollState> onStateChanged;
    engine::Event<int> onSettled; // a drag or a spin ended with this element snapped into the centre

    float _speedToStartSpin = 5;                                  // screen pixels per event: a faster release spins
    float _speedToStopSpin = 1;                                   // canvas units per frame: a slower spin ends
    float _decelerationFactor = 0.95f;                            // spin speed kept per frame
    float _spacing = 16;                                          // canvas units between elements
    float _centerObjectScale = 2;                                 // scale of an element exactly at the centre
    float _procentWidthToStartScale = 0.25f;                      // share of the width within which elements grow
    std::vector<engine::Ref<engine::ui::RectTransform>> _objects; // the elements, all as wide as the first
    int _currentShopCharIndex = 0;                                // element nearest to the centre

    void MoveToObject(int objectIndex, bool afterStabilization = false);
    void StabilizeOnNearest();
    int GetNearestToCenterCharIndex() const;

    // The drag handlers; OnEndDrug is the carousel's own name for the end of a drag.
    void OnBeginDrag(const engine::ui::PointerEventData& d) override;
    void OnDrag(const engine::ui::PointerEventData& d) override;
    void OnEndDrag(const engine::ui::PointerEventData& d) override { OnEndDrug(d); }
    void OnEndDrug(const engine::ui::PointerEventData& d);

    ScrollState scrollState() const { return _scrollState; }
    float spiningSpeed() const { return _spiningSpeed; }
    float selfWidth() const { return _selfWidth; }
    float dragFactor() const { return _dragFactor; }
    // Whether there is a row to work on (see the note at the top).
    bool usable() const { return _usable; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void MoveObjects(float offset);
    void CheckAndTransferElementOnMove();
    void ScaleElements();
    void Spin();
    void SetState(ScrollState s);
    float X(int i) const;
    void SetX(engine::ui::RectTransform* rt, float x);

    engine::Ref<SoundManager> _sm;
    engine::Ref<StatePersister> _sp;
    float _elementWidth = 0;    // canvas units
    float _selfWidth = 0;       // canvas units
    float _allObjectsWidth = 0; // canvas units
    float _spiningSpeed = 0;    // canvas units per frame
    ScrollState _scrollState = ScrollState::Nothing;
    std::vector<engine::Ref<engine::ui::RectTransform>> _objectsPositionList; // left to right
    float _leftBorder = 0, _rightBorder = 0;                                  // canvas units
    float _dragFactor = 1;                                                    // screen pixels per canvas unit
    bool _usable = false;
};

const char* ScrollStateName(ScrollControllerNew::ScrollState s);
