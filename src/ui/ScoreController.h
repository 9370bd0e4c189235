// A score shown with sprite digits: writing a higher score pops the display (it grows and
// springs back), a lower or equal one just changes the digits.
//
// Appear and Disappear run the object's ObjectAppear; without one they pop the display in and
// shrink it away.
#pragma once

#include <string>

#include "engine/Object.h"
#include "ui/BitmapText.h"
#include "ui/ObjectAppear.h"

class ScoreController : public engine::Component {
public:
    static constexpr const char* kScaleActionName = "ScaleUp";

    bool scaleWhileInc = true; // a higher score pops the display
    float scaleTime = 0.06f;   // seconds of the pop's growth
    float scaleAmount = 1.1f;  // scale at the top of the pop

    int Score() const { return _score; }
    void SetScore(int v);
    void ResetScore() { SetScore(0); }
    void Appear();
    void Disappear();

    bool popping() const;

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

private:
    void Pop();
    void ShowText();

    engine::Ref<ObjectAppear> _objAppScript;
    engine::Ref<BitmapText> _bitmapTextScript;
    int _score = 0;
    engine::Vec3 _defScale;
};
