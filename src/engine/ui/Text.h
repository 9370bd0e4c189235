// Text on the interface, laid out in its element's rect: wrapped at spaces to the rect's width,
// aligned left, centred or right, and placed at the top, middle or bottom of the rect.
//
// A text may carry links, written <link="ID">visible text</link>; they are shown underlined in
// the link colour and FindLinkAt tells which one a point falls on. Hit tests use the layout of
// TextLayout.h (a fixed advance per character), the same line breaks the backend draws.
#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Text : public Component {
public:
    using Align = TextAlign;
    using VerticalAlign = TextVerticalAlign;
    using LinkInfo = ui::LinkInfo;

    std::string text;             // may hold link tags; prefer SetText, which tells observers
    float fontSize = 60;          // canvas units, the height of a line's letters
    std::string font = "display"; // "display": the bold title face; "body": the rounded body face
    Color color{1, 1, 1, 1};
    Color linkColor{0.55f, 0.85f, 1, 1}; // links' underline
    Align align = Align::Center;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    bool wrap = true;           // break lines at spaces to fit the rect's width
    float maxFontSize = 0;      // > 0: SetText keeps the text on one line, at this size or as much
                                // smaller as the rect's width needs (a number that outgrows its box)
    bool raycastTarget = false; // takes the pointer

    bool WantsUpdate() const override { return false; }

    // Changes the text; a different text raises the engine's onTextChanged. With `maxFontSize`
    // set, the font size is fitted to the new text first.
    void SetText(const std::string& t);

    // The link under a canvas point (as drawn: scale and turn included), or -1.
    int FindLinkAt(Vec2 canvasPoint) const;
    const std::vector<LinkInfo>& links() const { return parsed().links; }
    // The text without its tags, and where its links are.
    const ParsedText& parsed() const;
    // The lines as laid out in the element's rect on a screen of `screenPixels`.
    TextLayout Layout(Vec2 screenPixels) const;

private:
    mutable std::string _parsedFrom; // the text `_parsed` was made from
    mutable ParsedText _parsed;
    mutable bool _parsedOnce = false;
};

} // namespace engine::ui
