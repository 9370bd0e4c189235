// The frame as the renderer sees it: every visible sprite, trail, text and debug line of the
// scene in world space, in drawing order (layer, then order, then creation). Backends turn the
// list into pixels; tests can read it without drawing.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Engine;
class Camera;

struct DrawItem {
    enum class Kind { Sprite, Trail, Text, Line };
    Kind kind = Kind::Sprite;
    int layer = 0;
    int order = 0;
    Color color;
    // Sprite: centre, size in world units (negative for a flip or a mirror), rotation.
    std::string sprite;
    Vec2 centre;
    Vec2 size;
    Vec2 baseSize;      // the sprite's own size before the object's scale (raster caching)
    float rotation = 0; // degrees, counter-clockwise
    // Trail: a strip of quads along the points, each point with its own half width and colour;
    // Line: the two ends in `points`.
    std::vector<Vec2> points;
    std::vector<float> halfWidths;
    std::vector<Color> colors;
    // Text: the line, its height in world units; `centre` is where it is centred.
    std::string text;
    float fontSize = 1;
};

struct DrawList {
    Color background;
    Vec2 cameraCentre;     // world point at the centre of the view
    float cameraRotation = 0; // degrees the camera is turned (counter-clockwise); the picture turns back
    float viewHeight = 0;  // world units from the bottom to the top of the view
    float aspect = 0;      // view width / height
    std::vector<DrawItem> items;
};

// Collects what `camera` sees (the main camera when null). Items outside the view are left out.
DrawList CollectDrawList(Engine& engine, const Camera* camera = nullptr);

} // namespace engine
