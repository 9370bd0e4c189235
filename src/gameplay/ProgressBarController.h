// The level's progress bar: a filled bar with a marker sliding along it and the numbers of this
// level and the next at its two ends (levels count from 1 on screen).
//
// The marker and the two end points are interface elements under the same parent, so the
// marker's travel is the offset between the ends' anchored positions.
#pragma once

#include "engine/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class ProgressBarController : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _centerCircle; // the marker (scene)
    engine::Ref<engine::ui::RectTransform> _startPoint;   // the bar's start (scene)
    engine::Ref<engine::ui::RectTransform> _endPoint;     // the bar's end (scene)
    engine::Ref<engine::ui::Image> _frontProgressBar;     // filled to the progress (scene)
    engine::Ref<engine::ui::Text> _prevLevelNumber;       // this level's number (scene)
    engine::Ref<engine::ui::Text> _nextLevelNumber;       // the next level's number (scene)

    // `levelNumber` counts from 0.
    void InitWithLevelNumber(int levelNumber);
    // `progress` is clamped to 0..1.
    void SetProgress(float progress);

    float shownProgress() const { return _shown; }

    void Awake() override;
    bool WantsUpdate() const override { return false; }

private:
    engine::Vec2 _centerProgressVector; // from the start point to the end point, canvas units
    float _shown = 0;
};
