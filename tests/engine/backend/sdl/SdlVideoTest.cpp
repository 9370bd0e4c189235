// The software renderer drawing less without drawing differently: a held tint baked into its
// raster, no clear under opaque tiles, nothing under an opaque curtain, sprites upright under
// the shake's small roll. Each case draws a small frame and checks its pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../storage/TempFolder.h"
#include "engine/DrawList.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SdlVideo.h"

namespace {

constexpr int kW = 90, kH = 160; // pixels; the view is 9 x 16 world units

// A round sprite with soft, see-through edges and a dark rim, and an opaque tile.
const char* const kBlob =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 300"><circle cx="150" cy="150" r="130" )"
    R"(fill="#ffc83d" stroke="#1b1b2f" stroke-width="20"/><rect x="120" y="60" width="60" height="40" fill="#ffffff"/></svg>)";
const char* const kTile =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 900 400"><rect width="900" height="400" fill="#22224a"/>)"
    R"(<rect y="180" width="900" height="40" fill="#2c2c5e"/></svg>)";

struct Scene {
    engine::test::TempFolder dir;
    engine::SpriteCatalog sprites;
    Scene() {
        engine::test::WriteBytes(dir / "blob.svg", kBlob);
        engine::test::WriteBytes(dir / "tile.svg", kTile);
        sprites.Add("blob", {3, 3}, dir / "blob.svg");
        sprites.Add("tile", {9, 4}, dir / "tile.svg");
    }
    static engine::DrawList List() {
        engine::DrawList l;
        l.background = {0.9f, 0.1f, 0.1f, 1}; // loud, so any of it left showing is seen
        l.viewHeight = 16;
        l.aspect = 9.0f / 16.0f;
        l.firstOverlayItem = SIZE_MAX; // no overlay layer: every item is the scene's
        return l;
    }
    static engine::DrawItem Sprite(const std::string& name, engine::Vec2 at, engine::Vec2 size,
                                   engine::Color c = {1, 1, 1, 1}) {
        engine::DrawItem d;
        d.sprite = name;
        d.centre = at;
        d.size = d.baseSize = size;
        d.color = c;
        return d;
    }
};

struct Pixels {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    const unsigned char* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    }
};

// Draws `frames` frames of the list with one renderer and reads the last one back.
Pixels Draw(const engine::DrawList& list, const engine::SpriteCatalog& sprites, int frames = 1,
            engine::sdl::SdlVideo::DrawStats* stats = nullptr, int w = kW, int h = kH) {
    engine::sdl::SdlVideo video;
    std::string error;
    EXPECT_TRUE(video.OpenImage(w, h, error)) << error;
    Pixels p;
    for (int i = 0; i < frames; ++i) {
        video.Draw(list, sprites);
        if (i + 1 < frames) video.Present();
    }
    EXPECT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
    if (stats) *stats = video.lastDraw();
    return p;
}

// The largest difference of any channel of any pixel.
int MaxDifference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return a.rgba.size() == b.rgba.size() ? worst : 256;
}

// Pixels whose colour is not `c` (alpha left out).
int CountNot(const Pixels& p, SDL_Color c) {
    int n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const unsigned char* q = p.At(x, y);
            if (q[0] != c.r || q[1] != c.g || q[2] != c.b) ++n;
        }
    return n;
}

} // namespace

TEST(SdlVideo, AHeldTintIsBakedWithoutChangingAPixelBeyondRounding) {
    Scene s;
    const engine::Color tints[] = {{0.85f, 0.85f, 0.85f, 1}, {1, 0.5f, 0.25f, 1}, {0.3f, 0.9f, 1, 0.6f}};
    for (const engine::Color& tint : tints) {
        SCOPED_TRACE(::testing::Message() << tint.r << " " << tint.g << " " << tint.b << " " << tint.a);
        engine::DrawList l = Scene::List();
        l.items.push_back(Scene::Sprite("blob", {0.3f, 0.2f}, {3, 3}, tint));   // at its raster's size
        l.items.push_back(Scene::Sprite("blob", {-2, 4}, {-3.6f, 3.3f}, tint)); // scaled and mirrored
        engine::sdl::SdlVideo::DrawStats first, second;
        const Pixels modulated = Draw(l, s.sprites, 1, &first);
        const Pixels baked = Draw(l, s.sprites, 2, &second);
        EXPECT_EQ(first.rastersMade, 2);
        EXPECT_EQ(second.rastersMade, 2) << "the second frame makes the tinted rasters";
        // Two roundings (the tint, then the blend) either way: at most two steps apart.
        EXPECT_LE(MaxDifference(modulated, baked), 2);
        // And the tint did reach the picture: the sprite's middle is not the untinted art.
        engine::DrawList white = l;
        for (auto& d : white.items) d.color = {1, 1, 1, tint.a};
        EXPECT_GT(MaxDifference(Draw(white, s.sprites, 2), baked), 20);
    }
}

TEST(SdlVideo, AWindowOfHeldTintsIsBakedAFewAFrameAndEveryFrameShowsTheTints) {
    // Seven blobs in seven tints come up at once (a menu's buttons): the frames after the first
    // bake two tints each, the others still modulated, and no frame shows a blob untinted.
    Scene s;
    engine::DrawList l = Scene::List(), white = Scene::List();
    for (int i = 0; i < 7; ++i) {
        const float k = static_cast<float>(i) / 7.0f;
        l.items.push_back(Scene::Sprite("blob",
                                        {-3.0f + static_cast<float>(i % 3) * 3, -6.0f + static_cast<float>(i) * 2},
                                        {3, 3}, {1 - k * 0.6f, 0.4f + k * 0.5f, 0.3f, 1}));
    }
    white.items = l.items;
    for (auto& d : white.items) d.color = {1, 1, 1, 1};
    engine::sdl::SdlVideo video;
    std::string error;
    ASSERT_TRUE(video.OpenImage(kW, kH, error)) << error;
    const Pixels untinted = Draw(white, s.sprites);
    Pixels first;
    std::vector<int> made;
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        video.Draw(l, s.sprites);
        made.push_back(video.lastDraw().rastersMade);
        Pixels p;
        ASSERT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
        video.Present();
        if (frame == 0) first = p; // every tint modulated: none is held yet
        EXPECT_LE(MaxDifference(p, first), 2);
        EXPECT_GT(MaxDifference(p, untinted), 20);
    }
    // The white raster first, then two tints a frame until all seven are baked.
    EXPECT_EQ(made, (std::vector<int>{1, 2, 2, 2, 1, 0}));
}

TEST(SdlVideo, ARasterMadeFromArtKeptAtItsSizeDrawsAsOneMadeAfresh) {
    Scene s;
    const engine::Color tint{1, 0.5f, 0.25f, 1};
    engine::DrawList tinted = Scene::List(), white = Scene::List(), huge = Scene::List();
    tinted.items.push_back(Scene::Sprite("blob", {0.3f, 0.2f}, {3, 3}, tint));
    tinted.items.push_back(Scene::Sprite("blob", {-2, 4}, {-3.6f, 3.3f}, tint)); // a mirrored one too
    white.items = tinted.items;
    for (auto& d : white.items) d.color = {1, 1, 1, 1};
    // Tiles thousands of pixels wide: enough art to push the blobs' out of what is kept.
    huge.items.push_back(Scene::Sprite("tile", {0, 0}, {230, 100}));
    huge.items.push_back(Scene::Sprite("tile", {0, 0}, {240, 104}));

    // The tinted rasters made from the white blobs' art, drawn just before.
    engine::sdl::SdlVideo kept;
    std::string error;
    ASSERT_TRUE(kept.OpenImage(kW, kH, error)) << error;
    kept.Draw(white, s.sprites);
    kept.Present();
    for (int i = 0; i < 2; ++i) {
        kept.Draw(tinted, s.sprites);
        kept.Present();
    }
    // The same after the blobs' art was pushed out by the tiles: rasterised again.
    engine::sdl::SdlVideo pushed;
    ASSERT_TRUE(pushed.OpenImage(kW, kH, error)) << error;
    for (const engine::DrawList* l : {&white, &huge, &tinted, &tinted}) {
        pushed.Draw(*l, s.sprites);
        pushed.Present();
    }
    kept.Draw(tinted, s.sprites);
    pushed.Draw(tinted, s.sprites);
    Pixels a, b;
    ASSERT_TRUE(kept.ReadPixels(a.rgba, a.w, a.h));
    ASSERT_TRUE(pushed.ReadPixels(b.rgba, b.w, b.h));
    EXPECT_EQ(MaxDifference(a, b), 0);
    EXPECT_GT(MaxDifference(a, Draw(white, s.sprites, 2)), 20) << "the tint reached the picture";
}

TEST(SdlVideo, InterfaceMadeAheadShowsWithoutRasterisingItsArt) {
    Scene s;
    engine::DrawList menu = Scene::List();
    menu.uiScreen = {static_cast<float>(kW), static_cast<float>(kH)};
    auto image = [](const char* sprite, engine::Vec2 at, engine::Vec2 size, engine::Color c) {
        engine::UiDrawItem d;
        d.sprite = sprite;
        d.centre = at;
        d.size = d.baseSize = size;
        d.color = c;
        return d;
    };
    menu.ui = {image("tile", {45, 40}, {80, 36}, {0.3f, 0.6f, 1, 1}), image("blob", {45, 110}, {40, 40}, {1, 1, 1, 1})};
    engine::DrawList hidden = menu; // the same, before it shows: listed ahead only
    hidden.uiAhead = hidden.ui;
    hidden.ui.clear();
    menu.uiAhead = menu.ui;

    engine::sdl::SdlVideo video;
    std::string error;
    ASSERT_TRUE(video.OpenImage(kW, kH, error)) << error;
    video.Draw(hidden, s.sprites);
    video.WaitForAhead();
    video.Present();
    // The menu's first two frames (the second bakes the tile's held tint) make their rasters from
    // the art made ahead.
    for (int i = 0; i < 2; ++i) {
        video.Draw(menu, s.sprites);
        EXPECT_EQ(video.lastDraw().artRasterised, 0) << "frame " << i;
        EXPECT_GT(video.lastDraw().rastersMade, 0) << "frame " << i;
        if (i == 0) video.Present();
    }
    Pixels ahead;
    ASSERT_TRUE(video.ReadPixels(ahead.rgba, ahead.w, ahead.h));
    engine::sdl::SdlVideo::DrawStats fresh;
    const Pixels made = Draw(menu, s.sprites, 2, &fresh);
    EXPECT_EQ(MaxDifference(ahead, made), 0);
    EXPECT_GT(CountNot(made, {230, 26, 26, 255}), 1000) << "the menu was drawn";
}

TEST(SdlVideo, FieldArtMadeAheadShowsWithoutRasterisingIt) {
    // A run's field, switched off on the start screen, listed ahead at its sprites' own sizes;
    // when the run starts its first frame finds the art made.
    Scene s;
    engine::DrawList field = Scene::List();
    field.items.push_back(Scene::Sprite("tile", {0, -4}, {9, 4}));
    field.items.push_back(Scene::Sprite("blob", {1, 3}, {3, 3}));
    field.items.push_back(Scene::Sprite("blob", {-2, 5}, {-3, 3})); // mirrored: made from the same art
    engine::DrawList before = Scene::List();
    before.itemsAhead = field.items;

    engine::sdl::SdlVideo video;
    std::string error;
    ASSERT_TRUE(video.OpenImage(kW, kH, error)) << error;
    video.Draw(before, s.sprites);
    video.WaitForAhead();
    video.Present();
    video.Draw(field, s.sprites);
    EXPECT_EQ(video.lastDraw().artRasterised, 0);
    EXPECT_EQ(video.lastDraw().sprites, 3);
    Pixels ahead;
    ASSERT_TRUE(video.ReadPixels(ahead.rgba, ahead.w, ahead.h));
    EXPECT_EQ(MaxDifference(ahead, Draw(field, s.sprites)), 0);
}

TEST(SdlVideo, OpaqueTilesOverTheWholeViewNeedNoClear) {
    Scene s;
    engine::DrawList l = Scene::List();
    for (int row = 0; row < 4; ++row)
        l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
    l.items.push_back(Scene::Sprite("blob", {0, 5}, {3, 3}));
    const Pixels tiled = Draw(l, s.sprites, 2);
    // Not a pixel of the (loud) background is left: the tiles were drawn over all of it, and a
    // gap in them would show it.
    EXPECT_EQ(CountNot(tiled, {230, 26, 26, 255}), kW * kH);
    engine::DrawList gap = l;
    gap.items.erase(gap.items.begin() + 1); // a row missing: the background shows there
    const Pixels open = Draw(gap, s.sprites, 2);
    EXPECT_EQ(CountNot(open, {230, 26, 26, 255}), kW * kH - kW * 40);
}

TEST(SdlVideo, TwoTilesSideBySideLeaveNoColumnBetweenThem) {
    // The field's background is two tiles side by side, each as wide as the view, meeting at its
    // middle. The background must not show between them: not when the view's odd width puts
    // their shared edge on a half pixel (a phone's canvas at pixel ratio 1.5 is 585 wide), nor
    // when a tile's height in pixels is not whole and its raster comes out a fraction of a pixel
    // narrower than the tile (the field's tile at pixel ratio 2: 780 by 173.3).
    struct Case {
        int w, h;           // the view, pixels (narrower than 9:16: drawn whole, not as a column)
        float tileW, tileH; // world units
        int artW, artH;     // the art's own size
    };
    const Case cases[] = {
        {91, 200, 9.1f, 4, 910, 400},      // the shared edge at 45.5
        {585, 1120, 58.5f, 4, 5850, 400},  // at 292.5
        {90, 200, 9, 4, 900, 400},         // on a whole pixel
        {78, 169, 10.8f, 2.4f, 1080, 240}, // 78 by 17.3 pixels a tile
    };
    Scene s;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a view " << c.w << "x" << c.h);
        const std::string name = "tile" + std::to_string(c.w) + "x" + std::to_string(c.artH);
        engine::test::WriteBytes(s.dir / (name + ".svg"),
                                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + std::to_string(c.artW) +
                                     " " + std::to_string(c.artH) +
                                     R"("><rect width="100%" height="100%" fill="#272754"/></svg>)");
        s.sprites.Add(name, {c.tileW, c.tileH}, s.dir / (name + ".svg"));
        engine::DrawList l = Scene::List();
        l.viewHeight = c.tileW * static_cast<float>(c.h) / static_cast<float>(c.w);
        l.aspect = static_cast<float>(c.w) / static_cast<float>(c.h);
        for (float y = -l.viewHeight / 2; y < l.viewHeight / 2 + c.tileH; y += c.tileH)
            for (float side : {-1.0f, 1.0f})
                l.items.push_back(Scene::Sprite(name, {side * c.tileW / 2, y}, {c.tileW, c.tileH}));
        const Pixels p = Draw(l, s.sprites, 1, nullptr, c.w, c.h);
        EXPECT_EQ(CountNot(p, {39, 39, 84, 255}), 0) << "the background shows between the tiles";
    }
}

TEST(SdlVideo, NothingIsDrawnUnderAnOpaqueCurtainButItsRastersAreMade) {
    Scene s;
    engine::DrawList l = Scene::List();
    l.items.push_back(Scene::Sprite("blob", {0, 0}, {3, 3}));
    l.uiScreen = {static_cast<float>(kW), static_cast<float>(kH)};
    engine::UiDrawItem curtain;
    curtain.centre = {kW / 2.0f, kH / 2.0f};
    curtain.size = curtain.baseSize = {static_cast<float>(kW), static_cast<float>(kH)};
    curtain.color = {0.106f, 0.106f, 0.184f, 1};
    l.ui.push_back(curtain);
    engine::UiDrawItem mark = curtain; // drawn over the curtain
    mark.size = mark.baseSize = {10, 10};
    mark.color = {1, 1, 1, 1};
    l.ui.push_back(mark);

    engine::sdl::SdlVideo::DrawStats closed, ajar;
    const Pixels shut = Draw(l, s.sprites, 1, &closed);
    EXPECT_TRUE(closed.covered);
    EXPECT_EQ(closed.sprites, 0);
    EXPECT_EQ(closed.rastersMade, 1) << "the field's raster is made while it is hidden";
    EXPECT_EQ(CountNot(shut, {27, 27, 47, 255}), 100); // the curtain's colour, the mark on it

    engine::DrawList open = l;
    open.ui[0].color.a = 0.99f; // see-through: the field is drawn under it
    Draw(open, s.sprites, 1, &ajar);
    EXPECT_FALSE(ajar.covered);
    EXPECT_EQ(ajar.sprites, 1);
}

TEST(SdlVideo, ARolledCameraTurnsThePictureWithoutTurningEachSprite) {
    Scene s;
    const struct {
        float roll, own; // degrees: the camera's and the sprite's own
        int turned;      // copies turned one by one
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {-1.5f, 0, 0}, {12, 0, 0}, {1, 30, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.roll << " " << c.own);
        engine::DrawList l = Scene::List();
        l.cameraRotation = c.roll;
        for (int row = 0; row < 4; ++row)
            l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
        l.items.push_back(Scene::Sprite("blob", {0, 5}, {3, 3}));
        l.items.back().rotation = c.own;
        engine::sdl::SdlVideo::DrawStats stats;
        const Pixels p = Draw(l, s.sprites, 1, &stats);
        EXPECT_EQ(stats.turned, c.turned);
        // The sprite's centre is where the turned camera puts it: the blob's gold, not the tiles.
        const float rad = -c.roll * 3.14159265f / 180.0f;
        const float x = kW / 2.0f + (-5 * std::sin(rad)) * 10, y = kH / 2.0f - (5 * std::cos(rad)) * 10;
        const unsigned char* centre = p.At(static_cast<int>(x), static_cast<int>(y + 6));
        EXPECT_GT(centre[0], 200) << "x " << x << " y " << y;
        EXPECT_LT(centre[2], 120);
        // The stripe across the tile at y 2 (screen row 60 when level) runs at the camera's
        // angle: its height at the left and right edges differs by the turn.
        auto stripeRowAt = [&](int px) {
            for (int py = 45; py < 75; ++py)
                if (p.At(px, py)[0] == 0x2c && p.At(px, py)[2] == 0x5e) return py;
            return -1;
        };
        const int left = stripeRowAt(10), right = stripeRowAt(kW - 10);
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        EXPECT_NEAR(left - right, std::tan(rad) * (kW - 20), 1.5);
    }
}

TEST(SdlVideo, APictureTurnedInTheImageIsTheOneTurnedThroughPicturesOfItsOwn) {
    // The image's own pixels sheared in place, and the window's way through two pictures of
    // the view: the same turn, bare corners and a column beside the view included. The
    // window's pictures blend in a pixel format of their own, a level or two apart where the
    // see-through blob lies; turned in place, the field is drawn as a level frame draws it.
    Scene s;
    const struct {
        float roll; // degrees
        int w, h;   // pixels of the image
    } cases[] = {{1, kW, kH}, {-1.5f, kW, kH}, {12, kW, kH}, {-35, kW, kH}, {4, kW + 41, kH}, {-7, kW, kH + 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.roll << " " << c.w << "x" << c.h);
        engine::DrawList l = Scene::List();
        l.cameraRotation = c.roll;
        for (int row = 0; row < 3; ++row) // the top of the view left bare: the background shows
            l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
        l.items.push_back(Scene::Sprite("blob", {1.5f, 5}, {3, 3}, {1, 1, 1, 0.7f}));
        l.items.push_back(Scene::Sprite("blob", {-3, -1}, {2, 2}));
        Pixels turned[2];
        for (const bool inPlace : {true, false}) {
            engine::sdl::SdlVideo video;
            video.rollInPlace = inPlace;
            std::string error;
            ASSERT_TRUE(video.OpenImage(c.w, c.h, error)) << error;
            video.Draw(l, s.sprites);
            Pixels& p = turned[inPlace ? 0 : 1];
            ASSERT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
        }
        EXPECT_LE(MaxDifference(turned[0], turned[1]), 2);
        // Too small a turn to move a band by a pixel gives the level picture itself; a larger
        // one is not it.
        engine::DrawList level = l;
        level.cameraRotation = 0;
        const int fromLevel = MaxDifference(turned[0], Draw(level, s.sprites, 1, nullptr, c.w, c.h));
        if (std::fabs(c.roll) < 1.2f) EXPECT_EQ(fromLevel, 0);
        else EXPECT_GT(fromLevel, 100);
    }
}

TEST(SdlVideo, ARolledFrameOwesNothingToTheFramesBeforeIt) {
    // The corners a turn leaves bare are the background's, not what the last roll left there.
    Scene s;
    auto rolled = [](float roll, float sprite) {
        engine::DrawList l = Scene::List();
        l.cameraRotation = roll;
        for (int row = 0; row < 4; ++row)
            l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
        l.items.push_back(Scene::Sprite("blob", {sprite, 5}, {3, 3}));
        return l;
    };
    const engine::DrawList last = rolled(9, 0);
    engine::sdl::SdlVideo video;
    std::string error;
    ASSERT_TRUE(video.OpenImage(kW, kH, error)) << error;
    for (const engine::DrawList& l : {rolled(-14, 3), rolled(4, -3), last}) {
        video.Draw(l, s.sprites);
        if (&l != &last) video.Present();
    }
    Pixels after;
    ASSERT_TRUE(video.ReadPixels(after.rgba, after.w, after.h));
    const Pixels alone = Draw(last, s.sprites);
    EXPECT_EQ(MaxDifference(after, alone), 0);
    // The picture did turn: its top left corner is bare, the background's red.
    const unsigned char* corner = alone.At(0, 0);
    EXPECT_EQ(corner[0], 230);
    EXPECT_EQ(corner[1], 26);
}

TEST(SdlVideo, CopiesAndFillsBlendedByOurOwnLoopsAreSdlsPixels) {
    // Fades and tints not baked yet, on the field and in the interface, and translucent fills, in
    // a column narrower than the image (a viewport with an offset) and under a mask's clip: the
    // same picture whichever loop blends them.
    Scene s;
    const int w = kW + 41, h = kH; // wider than 9:16: the view is a column in the middle
    engine::DrawList l = Scene::List();
    for (int row = 0; row < 4; ++row)
        l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
    // Large enough (70 pixels) to be rasterised at the size they are drawn: copies at that size.
    l.items.push_back(Scene::Sprite("blob", {1.5f, 4}, {7, 7}, {1, 1, 1, 0.55f}));         // a fade
    l.items.push_back(Scene::Sprite("blob", {-2.5f, -1}, {7, 7}, {1, 0.5f, 0.25f, 0.8f})); // a tint, and a fade
    l.items.push_back(Scene::Sprite("blob", {4, -6.5f}, {7, 7}, {0.2f, 1, 1, 1}));         // partly out of the view
    l.uiScreen = {static_cast<float>(kW), static_cast<float>(kH)};
    engine::UiDrawItem image;
    image.sprite = "blob";
    image.centre = {40, 115};
    image.size = image.baseSize = {70, 70};
    image.color = {0.3f, 0.6f, 1, 0.7f};
    engine::UiDrawItem masked = image;
    masked.centre = {60, 50};
    masked.color = {1, 1, 1, 0.5f};
    masked.clipped = true;
    masked.clip = {40, 25, 35, 40};
    engine::UiDrawItem text;
    text.kind = engine::UiDrawItem::Kind::Text;
    text.centre = {45, 80};
    text.size = text.baseSize = {80, 20};
    text.fontSize = 14;
    text.lineHeight = 20;
    text.color = {1, 0.78f, 0.24f, 0.9f};
    text.lines = {{"Coins 50", 0, 60, {}}};
    // Plain colour: a translucent curtain over the whole view, a panel under the mask's clip,
    // and one off whole pixels (left to SDL).
    engine::UiDrawItem curtain;
    curtain.centre = {kW / 2.0f, kH / 2.0f};
    curtain.size = curtain.baseSize = {static_cast<float>(kW), static_cast<float>(kH)};
    curtain.color = {0.05f, 0.05f, 0.12f, 0.72f};
    engine::UiDrawItem panel = curtain;
    panel.centre = {50, 60};
    panel.size = panel.baseSize = {60, 50};
    panel.color = {1, 0.5f, 0.2f, 0.4f};
    panel.clipped = true;
    panel.clip = masked.clip;
    engine::UiDrawItem off = panel;
    off.clipped = false;
    off.centre = {30.3f, 140.6f};
    l.ui = {curtain, image, masked, panel, off, text};

    Pixels drawn[2];
    engine::sdl::SdlVideo::DrawStats ours;
    for (const bool own : {true, false}) {
        engine::sdl::SdlVideo video;
        video.ownBlend = own;
        std::string error;
        ASSERT_TRUE(video.OpenImage(w, h, error)) << error;
        video.Draw(l, s.sprites);
        if (own) ours = video.lastDraw();
        Pixels& p = drawn[own ? 0 : 1];
        ASSERT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
    }
    EXPECT_GE(ours.ownBlends, 8) << "the fades, tints and fills went through our own loops";
    EXPECT_EQ(MaxDifference(drawn[0], drawn[1]), 0);
    // And they were drawn: without them the picture is another.
    engine::DrawList bare = l;
    bare.items.resize(4);
    bare.ui.clear();
    EXPECT_GT(MaxDifference(drawn[0], Draw(bare, s.sprites, 1, nullptr, w, h)), 50);
}

namespace {

// Art whose dashes the rasteriser would count for ever: drawn as the plain shape instead, at
// once, and said in the log; art beside it is drawn as it is.
TEST(SdlVideo, ArtOverWhatArtMayCostIsDrawnAsAPlainShapeAndSaid) {
    Scene s;
    engine::test::WriteBytes(s.dir / "star.svg",
                             R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path )"
                             R"(d="M50 5L61 40L98 40L68 62L79 96L50 75L21 96L32 62L2 40L39 40Z" fill="#ff0" )"
                             R"(stroke="#000" stroke-width="4" stroke-dasharray="0.00001 0.00001"/></svg>)");
    s.sprites.Add("star", {3, 3}, s.dir / "star.svg");
    engine::DrawList list = Scene::List();
    list.items.push_back(Scene::Sprite("star", {-2, 0}, {3, 3}));
    list.items.push_back(Scene::Sprite("blob", {2, 0}, {3, 3}));

    engine::sdl::SdlVideo video;
    std::vector<std::string> lines;
    video.log = [&lines](const std::string& line) { lines.push_back(line); };
    std::string error;
    ASSERT_TRUE(video.OpenImage(kW, kH, error)) << error;
    video.Draw(list, s.sprites);
    video.Present();
    video.Draw(list, s.sprites);
    Pixels p;
    ASSERT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
    ASSERT_EQ(lines.size(), 1u) << "said once, for the one file";
    EXPECT_NE(lines[0].find(s.dir / "star.svg"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("plain shape"), std::string::npos) << lines[0];
    // The plain shape's grey where the star is; the blob's own yellow beside it.
    const unsigned char* star = p.At(kW / 2 - 20, kH / 2);
    EXPECT_NEAR(star[0], star[2], 40) << "grey, not the star's yellow";
    const unsigned char* blob = p.At(kW / 2 + 20, kH / 2);
    EXPECT_GT(blob[0], 200);
    EXPECT_LT(blob[2], 120);
}

} // namespace

namespace {

// A drawing made ahead cannot be called off; one that does not end does not hold the end of the
// video (and with it the game's exit) for ever.
TEST(SdlVideo, TheEndDoesNotWaitForEverOnADrawingMadeAhead) {
    Scene s;
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> drawing = started->get_future();
    auto once = std::make_shared<std::once_flag>();
    std::vector<std::string> lines;
    // Should the end wait for the drawing after all, it is let go after a while, so that the
    // test fails on the time taken instead of hanging.
    auto let = std::make_shared<std::once_flag>();
    auto letGo = [gate, let] { std::call_once(*let, [&] { gate->set_value(); }); };
    auto over = std::make_shared<std::atomic<bool>>(false);
    std::thread watchdog([letGo, over] {
        for (int i = 0; i < 800 && !*over; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        letGo();
    });
    auto video = std::make_unique<engine::sdl::SdlVideo>();
    video->log = [&lines](const std::string& line) { lines.push_back(line); };
    video->beforeDrawingAhead = [open, started, once] {
        std::call_once(*once, [&] { started->set_value(); });
        open.wait(); // a drawing that does not end until the test says so
    };
    std::string error;
    ASSERT_TRUE(video->OpenImage(kW, kH, error)) << error;
    engine::DrawList list = Scene::List();
    list.itemsAhead.push_back(Scene::Sprite("blob", {0, 0}, {3, 3}));
    video->Draw(list, s.sprites);
    ASSERT_EQ(drawing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a drawing started";
    // The video goes while its worker is stuck.
    const auto before = std::chrono::steady_clock::now();
    video.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(5));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("not waited for"), std::string::npos) << lines.back();
    // Let go, the worker ends and frees what it held.
    *over = true;
    letGo();
    watchdog.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

} // namespace

TEST(SdlVideo, InterfaceArtStretchedByOurOwnBlendIsSdlsPixels) {
    // A window popping in: its art drawn smaller and larger than its raster, at fractional
    // places, faded, tinted and plain, in a viewport with an offset; one reaching past the view's
    // edge, and a plain one, are left to SDL. Each picture the same whichever loop blends it.
    Scene s;
    const int w = kW + 41, h = kH;
    struct Case {
        const char* what;
        engine::Vec2 size; // drawn; the raster stays 70 x 70 (from half to one and a half of it)
        engine::Vec2 centre;
        engine::Color color;
        bool ours; // blended by our own loop
    };
    const Case cases[] = {
        {"shrunk, faded", {41.3f, 41.3f}, {40.4f, 60.7f}, {1, 1, 1, 0.6f}, true},
        {"a little short, tinted", {66.6f, 61.2f}, {45.2f, 80.1f}, {1, 0.5f, 0.25f, 1}, true},
        {"overshooting, plain (left to SDL)", {83.9f, 83.9f}, {45, 80}, {1, 1, 1, 1}, false},
        {"larger, tinted and faded", {85.3f, 85.3f}, {45, 80.5f}, {0.3f, 0.6f, 1, 0.7f}, true},
        {"narrower and taller", {40.2f, 100.4f}, {30.5f, 80}, {1, 1, 1, 0.9f}, true},
        {"past the view's edge", {60, 60}, {85, 20}, {1, 1, 1, 0.8f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::DrawList l = Scene::List();
        for (int row = 0; row < 4; ++row)
            l.items.push_back(Scene::Sprite("tile", {0, -6.0f + 4.0f * static_cast<float>(row)}, {9, 4}));
        l.uiScreen = {static_cast<float>(kW), static_cast<float>(kH)};
        engine::UiDrawItem image;
        image.sprite = "blob";
        image.baseSize = {70, 70};
        image.size = c.size;
        image.centre = c.centre;
        image.color = c.color;
        l.ui = {image};
        Pixels drawn[2];
        int ownBlends = 0;
        for (const bool own : {true, false}) {
            engine::sdl::SdlVideo video;
            video.ownBlend = own;
            std::string error;
            ASSERT_TRUE(video.OpenImage(w, h, error)) << error;
            video.Draw(l, s.sprites);
            if (own) ownBlends = video.lastDraw().ownBlends;
            Pixels& p = drawn[own ? 0 : 1];
            ASSERT_TRUE(video.ReadPixels(p.rgba, p.w, p.h));
        }
        EXPECT_EQ(ownBlends, c.ours ? 1 : 0);
        EXPECT_EQ(MaxDifference(drawn[0], drawn[1]), 0);
        engine::DrawList bare = l;
        bare.ui.clear();
        EXPECT_GT(MaxDifference(drawn[0], Draw(bare, s.sprites, 1, nullptr, w, h)), 50) << "the art was drawn";
    }
}
