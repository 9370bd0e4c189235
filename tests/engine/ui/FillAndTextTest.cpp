#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/ImageFill.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiFixture.h"

namespace {

using engine::Vec2;
using namespace engine::ui;

// Area of a polygon that is a fan around its first point.
float FanArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const Vec2 u = p[i] - p[0], v = p[i + 1] - p[0];
        a += 0.5f * std::fabs(u.x * v.y - u.y * v.x);
    }
    return a;
}

TEST(FillPolygon, CoversTheFilledShareOfTheImage) {
    struct Case {
        FillMethod method;
        float amount;
        int origin;
        bool clockwise;
        float area;
    };
    const Case cases[] = {
        {FillMethod::None, 0.3f, 0, true, 1},
        {FillMethod::Horizontal, 0.3f, 0, true, 0.3f},
        {FillMethod::Vertical, 0.7f, 1, true, 0.7f},
        {FillMethod::Horizontal, 1.7f, 0, true, 1}, // clamped
        {FillMethod::Radial360, 0, 0, true, 0},
        {FillMethod::Radial360, -1, 0, true, 0},
        {FillMethod::Radial360, 0.25f, 0, true, 0.25f},
        {FillMethod::Radial360, 0.125f, 2, false, 0.125f},
        {FillMethod::Radial360, 0.625f, 1, true, 0.625f}, // slices of whole eighths: exact shares
        {FillMethod::Radial360, 1, 3, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FanArea(FillPolygon(c.method, c.amount, c.origin, c.clockwise)), c.area, 1e-4f)
            << static_cast<int>(c.method) << " " << c.amount << " from " << c.origin;
}

TEST(FillPolygon, BarsGrowFromTheirOriginAndSlicesTurnTheAskedWay) {
    auto spanX = [](const std::vector<Vec2>& p) {
        float lo = 1, hi = 0;
        for (auto v : p) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        return std::pair{lo, hi};
    };
    EXPECT_EQ(spanX(FillPolygon(FillMethod::Horizontal, 0.25f, 0, true)), (std::pair{0.0f, 0.25f}));
    EXPECT_EQ(spanX(FillPolygon(FillMethod::Horizontal, 0.25f, 1, true)), (std::pair{0.75f, 1.0f}));

    // A quarter from the bottom, clockwise (y up): from the bottom middle round to the left
    // middle, through the bottom-left corner.
    const std::vector<Vec2> cw = FillPolygon(FillMethod::Radial360, 0.25f, 0, true);
    ASSERT_EQ(cw.size(), 4u);
    const Vec2 want[] = {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(cw[i].x, want[i].x, 1e-5f) << i;
        EXPECT_NEAR(cw[i].y, want[i].y, 1e-5f) << i;
    }
    const std::vector<Vec2> ccw = FillPolygon(FillMethod::Radial360, 0.25f, 0, false);
    EXPECT_NEAR(ccw[2].x, 1, 1e-5f) << "counter-clockwise passes the bottom-right corner";
}

TEST(TextLinks, TagsAreTakenOutAndMalformedOnesShownAsWritten) {
    struct Case {
        const char* source;
        const char* visible;
        std::vector<std::string> ids;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {R"(Read the <link="terms">terms</link> and <link='privacy'>privacy</link>.)",
         "Read the terms and privacy.",
         {"terms", "privacy"},
         {"terms", "privacy"}},
        {"<link=shop>Shop", "Shop", {"shop"}, {"Shop"}}, // open to the end
        {"a </link>b", "a b", {}, {}},
        {R"(<link="x>y)", R"(<link="x>y)", {}, {}}, // no closing quote
        {"no links", "no links", {}, {}},
    };
    for (const auto& c : cases) {
        const ParsedText p = ParseLinks(c.source);
        EXPECT_EQ(p.visible, c.visible) << c.source;
        std::vector<std::string> ids, texts;
        for (const auto& l : p.links) ids.push_back(l.id), texts.push_back(l.text);
        EXPECT_EQ(ids, c.ids) << c.source;
        EXPECT_EQ(texts, c.texts) << c.source;
    }
}

TEST(TextLayoutTest, WrapsAtSpacesCutsLongWordsAndKeepsLineEnds) {
    // Font size 10: 5.5 units a character, 12 a line. 60 units hold ten characters.
    const ParsedText p = ParseLinks("one two three four\nsupercalifragilistic");
    const TextLayout l = LayoutText(p, 10, 60, 100, true, TextVerticalAlign::Top);
    std::vector<std::string> lines;
    for (const auto& line : l.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three four", "supercalif", "ragilistic"}));
    EXPECT_NEAR(l.lines[1].top, 12, 1e-4f);
    EXPECT_EQ(LayoutText(p, 10, 60, 100, false, TextVerticalAlign::Top).lines.size(), 2u) << "no wrapping";
    EXPECT_NEAR(LayoutText(ParseLinks("x"), 10, 60, 100, true, TextVerticalAlign::Middle).lines[0].top, 44, 1e-4f);
}

class TextLinkTest : public tltest::UiFixture {};

TEST_F(TextLinkTest, FindLinkAtTellsWhichLinkIsUnderAPoint) {
    // 1000 wide at the screen's centre, font size 100: 55 units a character, lines 120 high.
    auto* rt = Element("Legal", nullptr, {0, 0}, {1000, 240}); // 40..1040 x 840..1080
    auto* t = rt->gameObject().AddComponent<Text>();
    t->fontSize = 100;
    t->align = Text::Align::Left;
    t->verticalAlign = Text::VerticalAlign::Top;
    t->text = R"(See <link="terms">terms</link> and <link="faq">help pages</link>)";
    // "See terms and help" on the first line (18 characters), "pages" on the second.
    ASSERT_EQ(t->links().size(), 2u);
    EXPECT_EQ(t->links()[1].text, "help pages");
    struct Case {
        Vec2 at;
        int link;
    };
    const Case cases[] = {
        {{40 + 55 * 1.5f, 1020}, -1}, // "e" of See
        {{40 + 55 * 5.5f, 1020}, 0},  // "e" of terms
        {{40 + 55 * 15.5f, 1020}, 1}, // "e" of help
        {{40 + 55 * 2.5f, 900}, 1},   // "g" of pages on the second line
        {{40 + 55 * 7.5f, 900}, -1},  // past the end of the line
        {{40 + 55 * 5.5f, 1100}, -1}, // above the rect
    };
    for (const auto& c : cases) EXPECT_EQ(t->FindLinkAt(c.at), c.link) << c.at.x << "," << c.at.y;

    rt->gameObject().SetLocalScale({0.5f, 0.5f, 1}); // drawn half size about its centre
    EXPECT_EQ(t->FindLinkAt({540 + (55 * 5.5f - 500) * 0.5f, 960 + 60 * 0.5f}), 0) << "hit as drawn";
}

TEST_F(TextLinkTest, SetTextTellsTheEngineOnlyOfChanges) {
    auto* t = Element("Score", nullptr, {0, 0}, {400, 100})->gameObject().AddComponent<Text>();
    std::vector<std::string> seen;
    e.onTextChanged.Subscribe([&](engine::GameObject&, const std::string& s) { seen.push_back(s); });
    t->SetText("12");
    t->SetText("12");
    t->SetText("13");
    EXPECT_EQ(seen, (std::vector<std::string>{"12", "13"}));
}

// A counter's number that outgrows its box stays on one line inside it, at a smaller size; a
// short one keeps the full size, and one that shrinks again grows back to it.
TEST_F(TextLinkTest, AFittedTextShrinksToStayOnOneLineInItsRect) {
    auto* rt = Element("Counter", nullptr, {0, 0}, {180, 100});
    auto* t = rt->gameObject().AddComponent<Text>();
    t->maxFontSize = 60; // 180 / (60 * 0.55): five and a half characters at the full size
    struct Case {
        const char* text;
        float size; // the font size it is shown at
    };
    const Case cases[] = {
        {"84", 60}, {"99999", 60}, {"140084", 180 / (6 * kGlyphAdvance)}, {"1000000000", 180 / (10 * kGlyphAdvance)},
        {"7", 60},
    };
    for (const auto& c : cases) {
        t->SetText(c.text);
        EXPECT_NEAR(t->fontSize, c.size, 1e-3f) << c.text;
        const TextLayout l = t->Layout(e.input.screenSize);
        ASSERT_EQ(l.lines.size(), 1u) << c.text << ": cut between its characters";
        EXPECT_EQ(l.lines[0].text, c.text);
        EXPECT_LE(l.lines[0].width, 180 + 1e-3f) << c.text;
    }
}

} // namespace
