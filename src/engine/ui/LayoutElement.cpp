/*
 * A size set to zero or more is returned as it stands, and a negative one falls back to the
 * object's laid-out rect, before scale and turn.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/RectTransform.h"

namespace engine::ui {

float LayoutElement::PreferredWidth() const {
    if (preferredWidth >= 0) return preferredWidth;
    const auto* rt = gameObject().GetComponent<RectTransform>();
    return rt ? rt->WorldRect().w : 0;
}

float LayoutElement::PreferredHeight() const {
    if (preferredHeight >= 0) return preferredHeight;
    const auto* rt = gameObject().GetComponent<RectTransform>();
    return rt ? rt->WorldRect().h : 0;
}

} // namespace engine::ui
