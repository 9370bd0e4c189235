// Makes the links of an interface text clickable, written in the text as
// <link="ID">visible text</link>. A press that begins on a link raises onLinkClick with the
// link's id, its visible text and its index; the game manager opens the privacy and terms pages.
#pragma once

#include <string>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

class TextLinkHandle : public engine::Component {
public:
    using LinkClickEvent =
        engine::Event<const std::string& /*linkID*/, const std::string& /*linkText*/, int /*linkIndex*/>;

    LinkClickEvent& onLinkClick() { return _mOnLinkClick; }

    engine::Ref<engine::ui::Text> m_TextComponent;
    engine::Ref<engine::GameObject> m_Camera; // empty: the text is on a screen overlay
    engine::Ref<engine::ui::Canvas> m_Canvas;

    void Awake() override;
    void LateUpdate() override;

private:
    LinkClickEvent _mOnLinkClick;
};
