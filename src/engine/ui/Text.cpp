#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void Text::SetText(const std::string& t) {
    if (t == text) return;
    text = t;
    if (maxFontSize > 0) {
        // One line at the size the layout's estimate says fits; the estimate is the one the line
        // breaks use, so a fitted text is never cut between its characters.
        wrap = false;
        fontSize = maxFontSize;
        const auto* rt = gameObject().GetComponent<RectTransform>();
        const size_t chars = CountCodePoints(parsed().visible);
        if (rt && chars > 0) {
            const float width = rt->WorldRect(engine().input.screenSize).w;
            if (width > 0) fontSize = std::min(maxFontSize, width / (static_cast<float>(chars) * kGlyphAdvance));
        }
    }
    engine().onTextChanged.Raise(gameObject(), text);
}

const ParsedText& Text::parsed() const {
    // `text` is a plain field, so the cache is checked against it rather than kept by SetText.
    if (!_parsedOnce || _parsedFrom != text) {
        _parsed = ParseLinks(text);
        _parsedFrom = text;
        _parsedOnce = true;
    }
    return _parsed;
}

TextLayout Text::Layout(Vec2 screen) const {
    const auto* rt = gameObject().GetComponent<RectTransform>();
    if (!rt) return {};
    const Rect r = rt->WorldRect(screen);
    return LayoutText(parsed(), fontSize, r.w, r.h, wrap, verticalAlign);
}

int Text::FindLinkAt(Vec2 canvasPoint) const {
    const auto* rt = gameObject().GetComponent<RectTransform>();
    if (!rt || parsed().spans.empty()) return -1;
    const Vec2 screen = engine().input.screenSize;
    Vec2 local;
    if (!rt->ToLayout(canvasPoint, screen, local)) return -1;
    const Rect r = rt->WorldRect(screen);
    return LinkAt(Layout(screen), r.w, align, {local.x - r.x, r.y + r.h - local.y});
}

} // namespace engine::ui
