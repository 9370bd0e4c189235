#include "engine/ui/UiDrawList.h"

#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

constexpr float kClosedBrightness = 0.45f; // the Closed look's share of the colour

} // namespace

void CollectUi(Engine& e, Vec2 screen, std::vector<UiDrawItem>& out) {
    std::vector<Graphic> graphics;
    for (Canvas* canvas : CanvasesInDrawOrder(e)) {
        const float s = canvas->ScaleFactor(screen);
        graphics.clear();
        CollectGraphics(*canvas, screen, graphics);
        for (const Graphic& g : graphics) {
            const Rect r = g.rect->WorldRect(screen);
            if (r.w <= 0 || r.h <= 0) continue;
            const DrawnRect dr = g.rect->Drawn(screen);
            if (dr.size.x <= 0 || dr.size.y <= 0) continue;
            UiDrawItem d;
            if (g.clipped) {
                if (g.clip.w <= 0 || g.clip.h <= 0) continue;
                d.clipped = true;
                d.clip = {g.clip.x * s, g.clip.y * s, g.clip.w * s, g.clip.h * s};
            }
            d.centre = dr.centre * s;
            d.size = dr.size * s;
            d.baseSize = Vec2{r.w, r.h} * s;
            d.rotation = dr.rotation;
            d.mirrored = dr.mirrored;
            if (auto* img = dynamic_cast<Image*>(g.component)) {
                d.kind = UiDrawItem::Kind::Image;
                d.color = img->DrawnColor();
                if (d.color.a <= 0) continue;
                d.fillMethod = img->fillMethod;
                d.fillAmount = Clamp01(img->fillAmount);
                if (d.fillMethod != FillMethod::None && d.fillAmount <= 0) continue;
                d.fillOrigin = img->fillOrigin;
                d.fillClockwise = img->fillClockwise;
                d.look = img->material;
                if (d.look == Look::Closed) {
                    d.color.r *= kClosedBrightness;
                    d.color.g *= kClosedBrightness;
                    d.color.b *= kClosedBrightness;
                }
                d.sprite = img->ActiveSprite();
                if (img->preserveAspect && !d.sprite.empty()) {
                    if (const SpriteInfo* info = e.sprites().Find(d.sprite);
                        info && info->size.x > 0 && info->size.y > 0) {
                        // As large as fits, centred: shrink the axis the rect has too much of.
                        const float art = info->size.x / info->size.y, box = r.w / r.h;
                        const Vec2 k = art < box ? Vec2{art / box, 1} : Vec2{1, box / art};
                        d.size = {d.size.x * k.x, d.size.y * k.y};
                        d.baseSize = {d.baseSize.x * k.x, d.baseSize.y * k.y};
                    }
                }
            } else if (auto* txt = dynamic_cast<Text*>(g.component)) {
                d.kind = UiDrawItem::Kind::Text;
                d.color = txt->color;
                if (d.color.a <= 0 || txt->parsed().visible.empty() || txt->fontSize <= 0) continue;
                TextLayout layout = txt->Layout(screen);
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
            } else {
                continue;
            }
            out.push_back(std::move(d));
        }
    }
}

} // namespace engine::ui
