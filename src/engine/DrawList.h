// The frame as the renderer sees it: every visible sprite, trail, text and debug line of the
// scene in world space, in drawing order (layer, then order, then creation), and after them the
// interface in screen space, canvas by canvas; the world items of the overlay layer come last,
// over the interface. Backends turn the list into pixels; tests can
// read it without drawing.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/UiTypes.h"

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
    bool operator==(const DrawItem&) const = default;
};

// One image or text of the interface, in pixels of the screen the list was made for
// (DrawList::uiScreen), origin at the bottom left, y up.
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Vec2 centre;           // the drawn rect's centre
    Vec2 size;             // drawn size, scale included
    Vec2 baseSize;         // laid-out size before the scale (rasters are made for it)
    float rotation = 0;    // degrees, counter-clockwise
    bool mirrored = false; // flipped left to right
    bool clipped = false;  // drawn only inside `clip` (a mask above it)
    ui::Rect clip;         // pixels, origin at the bottom left
    Color color;           // colour, tint and alpha (the Closed look applied); texts: the letters'
    // Image: the art (empty: a plain rectangle of colour), the fill and the look.
    std::string sprite;
    ui::FillMethod fillMethod = ui::FillMethod::None;
    float fillAmount = 1; // 0..1
    int fillOrigin = 0;
    bool fillClockwise = true;
    ui::Look look = ui::Look::Normal;
    // Text: laid-out lines (positions in base pixels from the rect's top), the face, the size
    // of the letters and the line spacing in base pixels, the alignment, the links' colour.
    std::vector<ui::TextLine> lines;
    std::string font;
    float fontSize = 0;
    float lineHeight = 0;
    ui::TextAlign align = ui::TextAlign::Center;
    Color linkColor;
    bool operator==(const UiDrawItem&) const = default;
};

struct DrawList {
    Color background;
    Vec2 cameraCentre;        // world point at the centre of the view
    float cameraRotation = 0; // degrees the camera is turned (counter-clockwise); the picture turns back
    float viewHeight = 0;     // world units from the bottom to the top of the view
    float aspect = 0;         // view width / height
    std::vector<DrawItem> items;
    size_t firstOverlayItem = 0;     // items from here on (the overlay layer) are drawn after the interface
    Vec2 uiScreen;                   // pixels the interface was laid out for
    std::vector<UiDrawItem> ui;      // drawn after the items below the overlay layer, bottom first
    std::vector<UiDrawItem> uiAhead; // not drawn: interface that may show soon (DrawAhead), every tenth frame
    std::vector<DrawItem> itemsAhead; // not drawn: sprites of the field that may show soon (DrawAhead), likewise

    // Whether the two give the same picture: everything drawn is equal (what is only asked
    // for ahead does not count). A front end that drew `other` need not draw this one again.
    bool SamePicture(const DrawList& other) const {
        return background == other.background && cameraCentre == other.cameraCentre &&
               cameraRotation == other.cameraRotation && viewHeight == other.viewHeight && aspect == other.aspect &&
               firstOverlayItem == other.firstOverlayItem && uiScreen == other.uiScreen && items == other.items &&
               ui == other.ui;
    }
};

// Whether a trail has a segment long enough to be drawn: the renderers leave out segments
// shorter than kTrailMinSegment world units.
constexpr float kTrailMinSegment = 1e-5f;
inline bool TrailShows(const DrawItem& trail) {
    for (size_t i = 0; i + 1 < trail.points.size(); ++i) {
        const float dx = trail.points[i + 1].x - trail.points[i].x, dy = trail.points[i + 1].y - trail.points[i].y;
        if (std::sqrt(dx * dx + dy * dy) >= kTrailMinSegment) return true;
    }
    return false;
}

// Collects what `camera` sees (the main camera when null). Items outside the view are left out.
// The interface is laid out for a screen of `screenPixels`, by default the size the engine's
// input reports (the one its pointer events were worked out for).
DrawList CollectDrawList(Engine& engine, const Camera* camera = nullptr, Vec2 screenPixels = {});

} // namespace engine
