// What the renderer draws: sprites, trails and text labels. The headless build keeps their
// state (and the trace reads it) without drawing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    std::string sprite; // art name, e.g. "enemy_small"
    Color color;        // tint and alpha
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0; // higher draws in front within a layer
    int sortingLayer = 0; // higher layers draw in front of lower ones
    Vec2 size{1, 1};      // world size at scale 1
    bool tiled = false;   // drawn tiled: `size` is its drawn size, not a scale

    bool WantsUpdate() const override { return false; }
    // Shows the named sprite at its natural size (from the engine's sprite catalogue); an
    // unknown name keeps the current size. Returns whether the sprite is known.
    bool SetSprite(const std::string& name);
    // Whether any part of the sprite lies in the main camera's view.
    bool isVisible() const;
    Vec2 HalfExtents() const { return size * 0.5f; }
    // Half the width and height of the drawn bounds in world units (scale and rotation included).
    Vec2 WorldHalfExtents() const;
};

// A fading streak behind a moving object.
class TrailRenderer : public Component {
public:
    struct Point {
        Vec2 pos;
        double born; // unscaled time at which the point was laid
    };
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float time = 0.25f; // seconds a point lives
    float width = 0.5f; // world units at the head
    bool emitting = true;
    int sortingOrder = 0;

    void Clear() {
        _points.clear();
        _oldest = 0;
    }
    // Oldest first.
    std::span<const Point> points() const { return std::span<const Point>(_points).subspan(_oldest); }
    void LateUpdate() override;

private:
    // The points still shown are those from _oldest on; the ones before it have faded and are
    // dropped together now and then, so laying and dropping points seldom moves memory.
    std::vector<Point> _points;
    std::size_t _oldest = 0;
};

// A text label. Setting a different text tells the engine's text observers.
class TextLabel : public Component {
public:
    const std::string& text() const { return _text; }
    void SetText(const std::string& t);
    Color color;
    float fontSize = 1;    // world units (field labels) or canvas pixels (interface)
    bool visible = true;   // false: kept for its text only (another component draws it)
    int sortingLayer = 10; // the interface layer by default
    int sortingOrder = 0;
    bool WantsUpdate() const override { return false; }

private:
    std::string _text;
};

} // namespace engine
