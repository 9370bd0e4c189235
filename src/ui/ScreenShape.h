// How the screen's proportions sort it for the layout fixes of very tall and very wide phones
// (the ones with a notch). Only a screen more than twice as tall as it is wide, or more than
// twice as wide as it is tall, counts; exactly 1:2 and 2:1 are ordinary screens.
#pragma once

enum class ScreenShape {
    Ordinary,      // aspect (width / height) in [0.5, 2]
    TallPortrait,  // aspect < 0.5
    WideLandscape, // aspect > 2
};

inline ScreenShape ScreenShapeOf(float aspect) {
    if (aspect < 0.5f) return ScreenShape::TallPortrait;
    if (aspect > 2.0f) return ScreenShape::WideLandscape;
    return ScreenShape::Ordinary;
}
