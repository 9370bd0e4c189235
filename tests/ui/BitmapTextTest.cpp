// Bitmap text: the layout of the glyphs (widths, spacing, spaces, missing glyphs, alignment)
// and the glyph objects it makes and throws away.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/Renderers.h"
#include "engine/SortingLayers.h"
#include "engine/Sprites.h"
#include "support/GameFixture.h"
#include "ui/BitmapText.h"

namespace {

// Positions and widths are sums of decimal fractions that floats cannot hold exactly, so they are
// compared within this tolerance.
constexpr float kTol = 1e-4f;
constexpr float kGlyphWidth = 0.5f; // every digit of the test font

class BitmapTextFixture : public tltest::EngineFixture {
protected:
    BitmapTextFixture() {
        // Only the ten digits get art, so any other character, such as the x used in the tests
        // below, stands for a missing glyph.
        for (char c = '0'; c <= '9'; ++c) e.sprites().Add(std::string("font_digit_") + c, {kGlyphWidth, 0.8f});
    }
    // A text made and started the way a scene makes it.
    BitmapText* MakeText(const std::string& defaultText, XAlignment align = XAlignment::Left) {
        textObject = e.CreateObject("Score");
        auto* t = textObject->AddComponent<BitmapText>();
        // A glyph's sprite name is path, prefix and character joined, so '1' looks for
        // "font_digit_1".
        t->fontPath = "font_";
        t->fontPrefix = "digit_";
        t->spacing = 0.1f;
        t->spaceSpacing = 0.1f;
        t->xAlign = align;
        t->defaultText = defaultText;
        // One frame lets the component start and lay out the default text, so the glyph objects
        // and the width can be read as soon as this returns.
        Frames(1);
        return t;
    }
    int LiveChildren() const { return static_cast<int>(textObject->children().size()); }

    engine::GameObject* textObject = nullptr;
};

// ---- layout ------------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    const char* text;
    XAlignment align;
    std::vector<std::optional<float>> xs; // local x of each character's object; none for a space
    float allWidth;
};

class BitmapTextLayoutTest : public BitmapTextFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BitmapTextLayoutTest, GlyphsSitWhereTheLayoutPutsThem) {
    const LayoutCase& c = GetParam();
    BitmapText* t = MakeText(c.text, c.align);

    // The expected widths fit a sum of advances, 0.5 + 0.1 for a digit and 0.1 for a space, less
    // one spacing at the end: "12 " gives 0.6 + 0.6 + 0.1 - 0.1 = 1.2. Positions are glyph
    // centres, so "12" centred starts at -0.55 and puts its first digit at -0.55 + 0.25 = -0.3.
    EXPECT_NEAR(t->allWidth(), c.allWidth, kTol);
    // There is one entry per character, spaces included, so an index into the text is also an
    // index into charObjects.
    ASSERT_EQ(t->charObjects.size(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) {
        const auto& g = t->charObjects[i];
        if (!c.xs[i]) {
            EXPECT_FALSE(g) << "character " << i << " should have no object";
            continue;
        }
        ASSERT_TRUE(g) << "character " << i;
        EXPECT_NEAR(g->localPosition().x, *c.xs[i], kTol) << "character " << i;
        EXPECT_EQ(g->localPosition().y, 0) << "character " << i;
    }
    Frames(1);
    // A missing glyph still has an x and an object, so "1x2" counts three children, while "1 2"
    // counts two.
    const auto glyphs = std::count_if(c.xs.begin(), c.xs.end(), [](auto x) { return x.has_value(); });
    EXPECT_EQ(LiveChildren(), static_cast<int>(glyphs));
}

// Digits are 0.5 wide, spacing and space are 0.1 each.
INSTANTIATE_TEST_SUITE_P(
    Texts, BitmapTextLayoutTest,
    ::testing::Values(LayoutCase{"TwoDigitsCentred", "12", XAlignment::Center, {-0.3f, 0.3f}, 1.1f},
                      LayoutCase{"TwoDigitsLeft", "12", XAlignment::Left, {0.25f, 0.85f}, 1.1f},
                      LayoutCase{"TwoDigitsRight", "12", XAlignment::Right, {-0.85f, -0.25f}, 1.1f},
                      LayoutCase{"SpaceBetweenDigits", "1 2", XAlignment::Left, {0.25f, std::nullopt, 0.95f}, 1.2f},
                      // The space after the last glyph's spacing still counts towards the width.
                      LayoutCase{"TrailingSpace", "12 ", XAlignment::Left, {0.25f, 0.85f, std::nullopt}, 1.2f},
                      LayoutCase{
                          "TrailingSpaceCentred", "12 ", XAlignment::Center, {-0.35f, 0.25f, std::nullopt}, 1.2f},
                      // A glyph without art takes no room, so the next one moves up by one spacing only.
                      LayoutCase{"MissingGlyph", "1x2", XAlignment::Left, {0.25f, 0.6f, 0.95f}, 1.2f},
                      LayoutCase{"Empty", "", XAlignment::Center, {}, 0},
                      LayoutCase{"OnlyASpace", " ", XAlignment::Center, {std::nullopt}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- glyph objects ------------------------------------------------------------------------------

class BitmapTextTest : public BitmapTextFixture {};

// The text starts empty so that no glyph exists before the layer and order are set; SetText then
// makes glyphs with the new values. The x shows that a character without art still gets a
// renderer, only with no sprite.
TEST_F(BitmapTextTest, GlyphsUseTheFontLayerAndOrder) {
    BitmapText* t = MakeText("");
    t->sortingLayer = "Effects";
    t->orderInLayer = 3;
    t->SetText("7x");

    const auto* seven = t->charObjects[0]->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(t->charObjects[0]->name(), "Char");
    EXPECT_EQ(t->charObjects[0]->parent(), textObject);
    EXPECT_EQ(seven->sprite, "font_digit_7");
    EXPECT_EQ(seven->size, (engine::Vec2{kGlyphWidth, 0.8f}));
    EXPECT_EQ(seven->sortingLayer, engine::kLayerEffects);
    EXPECT_EQ(seven->sortingOrder, 3);
    const auto* missing = t->charObjects[1]->GetComponent<engine::SpriteRenderer>();
    EXPECT_TRUE(missing->sprite.empty());
}

TEST_F(BitmapTextTest, GlyphsKeepTheirWorldSizeUnderAScaledText) {
    BitmapText* t = MakeText("");
    textObject->SetLocalPosition({4, 1, 0});
    textObject->SetLocalScale({2, 2, 1});
    t->scale = 1.5f;
    t->SetText("12");

    // Each glyph is 0.75 world units wide and the pitch is 0.75 + 0.1 in the world too.
    const auto* one = t->charObjects[0]->GetComponent<engine::SpriteRenderer>();
    EXPECT_NEAR(one->WorldHalfExtents().x * 2, 0.75f, kTol);
    EXPECT_NEAR(t->charObjects[0]->position().x, 4 + 0.375f, kTol);
    EXPECT_NEAR(t->charObjects[1]->position().x, 4 + 0.375f + 0.85f, kTol);
    // The width is in world units, 0.75 + 0.1 + 0.75 = 1.6: the text's own scale enlarges the
    // glyphs but not the spacing, and the parent's scale of 2 changes neither.
    EXPECT_NEAR(t->allWidth(), 1.6f, kTol);
}

TEST_F(BitmapTextTest, NewTextReplacesTheOldGlyphs) {
    BitmapText* t = MakeText("1234");
    t->SetText("56");
    EXPECT_EQ(t->Text(), "56");
    Frames(1);
    // Had the four old glyphs stayed, this would count 6. The count is taken a frame after the
    // change, once the old objects have gone.
    EXPECT_EQ(LiveChildren(), 2);
    EXPECT_EQ(t->charObjects[1]->GetComponent<engine::SpriteRenderer>()->sprite, "font_digit_6");
    t->SetText("");
    Frames(1);
    EXPECT_EQ(LiveChildren(), 0);
}

// The cache keeps only sprites that were found, under their full names. A miss is not remembered,
// so art added later appears at the next UpdateText, without a change of text, and the width grows
// by the new glyph's 0.3.
TEST_F(BitmapTextTest, MissingGlyphsAreLookedUpAgain) {
    BitmapText* t = MakeText("1x");
    EXPECT_EQ(t->_charPics.count("font_digit_1"), 1u);
    EXPECT_EQ(t->_charPics.count("font_digit_x"), 0u);
    e.sprites().Add("font_digit_x", {0.3f, 0.8f});
    t->UpdateText();
    EXPECT_EQ(t->charObjects[1]->GetComponent<engine::SpriteRenderer>()->sprite, "font_digit_x");
    EXPECT_NEAR(t->allWidth(), 0.5f + 0.1f + 0.3f, kTol);
}

// The character stays '1' while the path changes. Because the cache key is the full name,
// "big_digit_1" does not hit the entry for "font_digit_1"; a key of the character alone would keep
// showing the old font.
TEST_F(BitmapTextTest, ChangingTheFontIsNotFooledByTheCache) {
    e.sprites().Add("big_digit_1", {1, 1.6f});
    BitmapText* t = MakeText("1");
    t->fontPath = "big_";
    t->UpdateText();
    EXPECT_EQ(t->charObjects[0]->GetComponent<engine::SpriteRenderer>()->sprite, "big_digit_1");
}

} // namespace
