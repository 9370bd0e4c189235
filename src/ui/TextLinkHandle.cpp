/*
 * Turns a pointer press into a link event: each frame with a press maps the pointer to canvas
 * units, tests the text's rectangle and asks the text for a link there.
 */
#include "ui/TextLinkHandle.h"

#include "engine/Engine.h"
#include "engine/ui/RectTransform.h"

void TextLinkHandle::Awake() {
    m_TextComponent = gameObject().GetComponent<engine::ui::Text>();
    if (!m_TextComponent) return;
    // Interface texts here are drawn on screen overlays, which need no camera to map the pointer.
    m_Canvas = engine::ui::Canvas::Of(gameObject());
}

void TextLinkHandle::LateUpdate() {
    const engine::InputState& in = engine().input;
    engine::ui::Text* text = m_TextComponent.Get();
    engine::ui::Canvas* canvas = m_Canvas.Get();
    if (!in.pointerDown || !text || !canvas) return;
    const engine::ui::Rect screen = canvas->rect();
    // The pointer comes as a share of the screen: 0.5 on a canvas 1920 wide becomes 960.
    const engine::Vec2 p{in.pointerPos.x * screen.w, in.pointerPos.y * screen.h};
    // An object without a RectTransform skips this test and goes on to the link lookup.
    if (auto* rt = gameObject().GetComponent<engine::ui::RectTransform>();
        rt && !rt->ContainsPoint(p, engine().input.screenSize))
        return;
    const int index = text->FindLinkAt(p);
    // A negative index means that no link was hit.
    if (index < 0 || index >= static_cast<int>(text->links().size())) return;
    const auto& link = text->links()[static_cast<size_t>(index)];
    _mOnLinkClick.Raise(link.id, link.text, index);
}
