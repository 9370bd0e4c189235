/*
 * Turns a text into a row of sprite glyphs in two passes. Setting a text drops the old glyph
 * objects, then walks the characters with a pen in world units, recording each centre and the
 * total width; the second pass shifts the centres for the alignment and converts them to local
 * units. Glyph objects and centres share the character's index, so the two lists must be cleared
 * and resized together.
 */
#include "ui/BitmapText.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Renderers.h"
#include "engine/SortingLayers.h"

// Replaces a text set before Start with defaultText, since SetText overwrites _text.
void BitmapText::Start() {
    _charPics.clear();
    SetText(defaultText);
}

void BitmapText::SetText(const std::string& text) {
    _text = text;
    ClearText();
    CreateText();
}

void BitmapText::UpdateText() { SetText(_text); }

void BitmapText::ClearText() {
    for (auto& g : charObjects)
        if (g) engine().Destroy(g.Get());
    charObjects.clear();
    _charPositions.clear();
}

const engine::SpriteInfo* BitmapText::FindGlyph(const std::string& name) {
    if (auto it = _charPics.find(name); it != _charPics.end()) return it->second;
    const engine::SpriteInfo* info = engine().sprites().Find(name);
    if (info) _charPics[name] = info;
    return info;
}

float BitmapText::WorldToLocalX() const {
    const float s = std::fabs(gameObject().lossyScale().x);
    // A zero scale gives 1 instead of a division by zero. At scale 2 the factor is 0.5, so a world
    // offset of 3 becomes a local 1.5.
    return s > 0 ? 1 / s : 1;
}

engine::GameObject* BitmapText::CreateOneCharFromSymbol(char c) {
    engine::GameObject* go = engine().CreateObject("Char", &gameObject());
    auto* spr = go->AddComponent<engine::SpriteRenderer>();
    const std::string name = fontPath + fontPrefix + c;
    if (const engine::SpriteInfo* info = FindGlyph(name)) {
        spr->SetSprite(info->name);
        spr->sortingLayer = engine::SortingLayerId(sortingLayer);
        spr->sortingOrder = orderInLayer;
    }
    // Keep the glyph's world size: undo the scale of the text's object.
    const engine::Vec2 parent = gameObject().lossyScale();
    const float px = std::fabs(parent.x) > 0 ? std::fabs(parent.x) : 1;
    const float py = std::fabs(parent.y) > 0 ? std::fabs(parent.y) : 1;
    go->SetLocalScale({scale / px, scale / py, 1});
    return go;
}

void BitmapText::CreateText() {
    float pen = 0;
    charObjects.resize(_text.size());
    _charPositions.resize(_text.size());
    for (size_t i = 0; i < _text.size(); ++i) {
        const char c = _text[i];
        if (c == ' ') {
            _charPositions[i] = {pen + spaceSpacing / 2, 0, 0};
            pen += spaceSpacing;
            continue;
        }
        engine::GameObject* go = CreateOneCharFromSymbol(c);
        charObjects[i] = go;
        const auto* spr = go->GetComponent<engine::SpriteRenderer>();
        // The glyph's width along the text; a glyph without art takes no room.
        const float w = spr->sprite.empty() ? 0 : std::fabs(spr->size.x * scale);
        _charPositions[i] = {pen + w / 2, 0, 0};
        pen += w + spacing;
    }
    // Takes back the gap added after the last glyph: two glyphs 0.5 wide with spacing 0.1 leave
    // the pen at 1.2, so the width is 1.1. Their centres, 0.25 and 0.85, become -0.3 and 0.3 when
    // centred.
    _allWidth = pen - spacing > 0 ? pen - spacing : 0;
    JustifyText();
}

void BitmapText::JustifyText() {
    float shift = 0;
    switch (xAlign) {
    case XAlignment::Left: shift = 0; break;
    case XAlignment::Center: shift = -_allWidth / 2; break;
    case XAlignment::Right: shift = -_allWidth; break;
    }
    const float toLocal = WorldToLocalX();
    for (size_t i = 0; i < charObjects.size(); ++i) {
        if (!charObjects[i]) continue;
        const engine::Vec3 p = _charPositions[i];
        charObjects[i]->SetLocalPosition({(p.x + shift) * toLocal, p.y, p.z});
    }
}
