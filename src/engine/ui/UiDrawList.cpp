/*
 * Converts the graphics of the canvases from canvas units to screen pixels, as items ready to
 * draw. Both collectors gather graphics canvas by canvas and pass each through MakeItem, which
 * fills an item or rejects it; the canvas's scale factor is applied there to sizes, positions and
 * text alike. Items are appended to `out`, which is not cleared first.
 */
#include "engine/ui/UiDrawList.h"

#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawAhead.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

constexpr float kClosedBrightness = 0.45f; // the Closed look's share of the colour

// The item `g` draws, laid out for `screen` at the canvas scale `s`; false when it draws nothing.
// A `hidden` graphic (one switched off, for DrawAhead) is taken as it would first show: an image
// at its laid-out size whatever its scale or alpha now; texts are left out.
bool MakeItem(Engine& e, const Graphic& g, float s, Vec2 screen, bool hidden, UiDrawItem& d) {
    // Two rects are at work: `r` is the laid-out one and gives `baseSize`, `dr` is the one with
    // scale and turn applied and gives `size`.
    const Rect r = g.rect->WorldRect(screen);
    if (r.w <= 0 || r.h <= 0) return false;
    const DrawnRect dr = g.rect->Drawn(screen);
    if (!hidden && (dr.size.x <= 0 || dr.size.y <= 0)) return false;
    if (g.clipped && !hidden) {
        if (g.clip.w <= 0 || g.clip.h <= 0) return false;
        d.clipped = true;
        d.clip = {g.clip.x * s, g.clip.y * s, g.clip.w * s, g.clip.h * s};
    }
    d.baseSize = Vec2{r.w, r.h} * s;
    d.centre = hidden ? Vec2{r.x + r.w / 2, r.y + r.h / 2} * s : dr.centre * s;
    d.size = hidden ? d.baseSize : dr.size * s;
    d.rotation = hidden ? 0 : dr.rotation;
    d.mirrored = dr.mirrored;
    if (auto* img = dynamic_cast<Image*>(g.component)) {
        d.kind = UiDrawItem::Kind::Image;
        d.color = img->DrawnColor();
        // An image waiting to fade in may have alpha 0 now; at full alpha it passes the test
        // below.
        if (hidden) d.color.a = 1;
        if (d.color.a <= 0) return false;
        d.fillMethod = img->fillMethod;
        d.fillAmount = Clamp01(img->fillAmount);
        // The fill amount counts only with a fill method; with None, an amount of 0 still draws
        // the whole image.
        if (d.fillMethod != FillMethod::None && d.fillAmount <= 0 && !hidden) return false;
        d.fillOrigin = img->fillOrigin;
        d.fillClockwise = img->fillClockwise;
        d.look = img->material;
        if (d.look == Look::Closed) {
            d.color.r *= kClosedBrightness;
            d.color.g *= kClosedBrightness;
            d.color.b *= kClosedBrightness;
        }
        d.sprite = img->ActiveSprite();
        // Without a sprite there is no raster to make ahead.
        if (hidden && d.sprite.empty()) return false;
        if (img->preserveAspect && !d.sprite.empty()) {
            if (const SpriteInfo* info = e.sprites().Find(d.sprite); info && info->size.x > 0 && info->size.y > 0) {
                // As large as fits, centred: shrink the axis the rect has too much of.
                const float art = info->size.x / info->size.y, box = r.w / r.h;
                // Art of 200 x 100 in a square box has art = 2 and box = 1, so k is {1, 0.5} and
                // the height is halved.
                const Vec2 k = art < box ? Vec2{art / box, 1} : Vec2{1, box / art};
                // Both sizes shrink by the same factors, which keeps the ratio between drawn and
                // laid-out size.
                d.size = {d.size.x * k.x, d.size.y * k.y};
                d.baseSize = {d.baseSize.x * k.x, d.baseSize.y * k.y};
            }
        }
        return true;
    }
    auto* txt = dynamic_cast<Text*>(g.component);
    if (!txt || hidden) return false;
    d.kind = UiDrawItem::Kind::Text;
    d.color = txt->color;
    if (d.color.a <= 0 || txt->parsed().visible.empty() || txt->fontSize <= 0) return false;
    TextLayout layout = txt->Layout(screen);
    // Layout works in canvas units, so tops and widths are scaled here; link spans are byte
    // offsets and stay as they are.
    for (auto& l : layout.lines) {
        l.top *= s;
        l.width *= s;
    }
    d.lines = std::move(layout.lines);
    d.font = txt->font;
    d.fontSize = txt->fontSize * s;
    d.lineHeight = layout.lineHeight * s;
    d.align = txt->align;
    d.linkColor = txt->linkColor;
    return true;
}

} // namespace

void CollectUi(Engine& e, Vec2 screen, std::vector<UiDrawItem>& out) {
    std::vector<Graphic> graphics;
    for (Canvas* canvas : CanvasesInDrawOrder(e)) {
        const float s = canvas->ScaleFactor(screen);
        graphics.clear();
        CollectGraphics(*canvas, screen, graphics);
        for (const Graphic& g : graphics)
            if (UiDrawItem d; MakeItem(e, g, s, screen, false, d)) out.push_back(std::move(d));
    }
}

void CollectUiAhead(Engine& e, Vec2 screen, std::vector<UiDrawItem>& out) {
    std::vector<Graphic> graphics;
    for (DrawAhead* ahead : e.FindObjectsOfType<DrawAhead>(true)) {
        // Asks for the component's own switch, not isActiveAndEnabled(), because a DrawAhead on an
        // inactive object must still count.
        if (!ahead->enabled()) continue;
        graphics.clear();
        Canvas* canvas = CollectHiddenGraphics(ahead->gameObject(), screen, graphics);
        if (!canvas) continue;
        const float s = canvas->ScaleFactor(screen);
        // `hidden` is passed as true, so current scale, turn, clip and alpha do not keep an image
        // out.
        for (const Graphic& g : graphics)
            if (UiDrawItem d; MakeItem(e, g, s, screen, true, d)) out.push_back(std::move(d));
    }
}

} // namespace engine::ui
