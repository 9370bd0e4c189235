// A line of text drawn with one sprite per character (the score digits and the like). The glyph
// of character c is the sprite named fontPath + fontPrefix + c; a space draws nothing and only
// advances the pen. Every glyph is a child object named "Char" that keeps its world size
// (`scale`) whatever the scale of the text's object; spacing and widths are world units along
// the text's own x axis. Setting the text rebuilds the glyphs at once; the old ones go away at
// the end of the frame like every destroyed object.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprites.h"

enum class XAlignment {
    Left = 0,   // the text starts at the object's position
    Center = 1, // the text is centred on it
    Right = 2,  // the text ends at it
};

class BitmapText : public engine::Component {
public:
    std::string fontPath;      // sprite name start shared by a font's glyphs
    std::string fontPrefix;    // follows fontPath in the glyph names
    std::string defaultText;   // shown from Start on
    float spacing = 0;         // world units between two glyphs
    float spaceSpacing = 0.1f; // world units a space advances the pen
    std::string sortingLayer = "UI";
    int orderInLayer = 0;
    XAlignment xAlign = XAlignment::Left;
    float scale = 1; // world scale of every glyph

    const std::string& Text() const { return _text; }
    void SetText(const std::string& text);
    // Builds the glyphs of the current text again (after a change of font or layout fields).
    void UpdateText();
    float allWidth() const { return _allWidth; } // world units from the first glyph to the last

    void Start() override;
    bool WantsUpdate() const override { return false; }

    // One per character of the text; empty for a space.
    std::vector<engine::Ref<engine::GameObject>> charObjects;

    std::string _text;
    float _allWidth = 0;
    // Centre of each character before alignment, world units along the text from its start.
    std::vector<engine::Vec3> _charPositions;
    // Glyphs already found, by sprite name; names that were not found are looked up again.
    std::map<std::string, const engine::SpriteInfo*> _charPics;

private:
    void ClearText();
    void CreateText();
    engine::GameObject* CreateOneCharFromSymbol(char c);
    const engine::SpriteInfo* FindGlyph(const std::string& name);
    void JustifyText();
    // The text's world-unit layout offsets are turned into the object's own units by this.
    float WorldToLocalX() const;
};
