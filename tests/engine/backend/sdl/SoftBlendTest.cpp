// Our modulated blend against SDL's own blitter, which it stands in for: the same pixels from
// the same surfaces, modulations and clips.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <random>

#include "engine/backend/sdl/SoftBlend.h"

namespace {

using engine::sdl::BlendCopy;
using engine::sdl::BlendFill;
using engine::sdl::BlendModulated;

struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 format, uint32_t seed)
        : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {
        std::mt19937 draw(seed);
        auto* p = static_cast<uint32_t*>(s->pixels);
        for (int i = 0; i < w * h; ++i) {
            // A third of the pixels see-through, a third opaque, the rest anything between.
            const uint32_t pick = draw() % 3, a = pick == 0 ? 0 : pick == 1 ? 255 : draw() & 0xff;
            p[i] = SDL_MapRGBA(s->format, draw() & 0xff, draw() & 0xff, draw() & 0xff, static_cast<Uint8>(a));
        }
    }
    Surface(const Surface&) = delete;
    ~Surface() { SDL_FreeSurface(s); }
    uint32_t At(int x, int y) const { return static_cast<const uint32_t*>(s->pixels)[y * s->w + x]; }
};

// Copies `from` into a fresh surface of the same size and format.
SDL_Surface* Copy(SDL_Surface* from) { return SDL_ConvertSurface(from, from->format, 0); }

int Mismatches(SDL_Surface* a, SDL_Surface* b) {
    int n = 0;
    for (int i = 0; i < a->w * a->h; ++i)
        if (static_cast<const uint32_t*>(a->pixels)[i] != static_cast<const uint32_t*>(b->pixels)[i]) ++n;
    return n;
}

TEST(SoftBlend, EveryModulationGivesSdlsPixels) {
    const Uint32 sources[] = {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888};
    const Uint32 targets[] = {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888};
    const SDL_Color mods[] = {
        {255, 255, 255, 128}, // a fade
        {200, 255, 255, 255}, // a colour, opaque
        {41, 41, 92, 212},    // both
        {255, 255, 255, 0},   // faded out
        {0, 0, 0, 255},       // a silhouette
    };
    for (Uint32 sf : sources)
        for (Uint32 df : targets)
            for (const SDL_Color& m : mods) {
                SCOPED_TRACE(testing::Message()
                             << SDL_GetPixelFormatName(sf) << " over " << SDL_GetPixelFormatName(df) << " mod "
                             << int(m.r) << "," << int(m.g) << "," << int(m.b) << "," << int(m.a));
                Surface src(61, 37, sf, 1), back(80, 50, df, 2);
                SDL_Surface* sdl = Copy(back.s);
                SDL_Surface* ours = Copy(back.s);
                SDL_SetSurfaceBlendMode(src.s, SDL_BLENDMODE_BLEND);
                SDL_SetSurfaceColorMod(src.s, m.r, m.g, m.b);
                SDL_SetSurfaceAlphaMod(src.s, m.a);
                SDL_Rect at{7, 5, 61, 37};
                ASSERT_EQ(SDL_BlitSurface(src.s, nullptr, sdl, &at), 0);
                ASSERT_TRUE(BlendModulated(src.s, ours, 7, 5, SDL_Rect{0, 0, 80, 50}, m));
                EXPECT_EQ(Mismatches(sdl, ours), 0);
                SDL_FreeSurface(sdl);
                SDL_FreeSurface(ours);
            }
}

TEST(SoftBlend, APlainBlendedCopyGivesSdlsPixels) {
    // Large enough for every alpha to meet many colours above and below, at a corner of the
    // target and inside it.
    for (Uint32 f : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888})
        for (const SDL_Point at : {SDL_Point{9, 4}, SDL_Point{-30, 150}}) {
            SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(f) << " at " << at.x << "," << at.y);
            Surface src(256, 160, f, 11), back(300, 200, f, 12);
            SDL_Surface* sdl = Copy(back.s);
            SDL_Surface* ours = Copy(back.s);
            SDL_SetSurfaceBlendMode(src.s, SDL_BLENDMODE_BLEND);
            SDL_Rect to{at.x, at.y, 256, 160};
            ASSERT_EQ(SDL_BlitSurface(src.s, nullptr, sdl, &to), 0);
            ASSERT_TRUE(BlendCopy(src.s, ours, at.x, at.y, SDL_Rect{0, 0, 300, 200}));
            EXPECT_EQ(Mismatches(sdl, ours), 0);
            SDL_FreeSurface(sdl);
            SDL_FreeSurface(ours);
        }
}

TEST(SoftBlend, OnlyPixelsInsideTheClipAndTheTargetChange) {
    const SDL_Color m{255, 180, 90, 160};
    Surface src(40, 30, SDL_PIXELFORMAT_ABGR8888, 3), back(50, 40, SDL_PIXELFORMAT_ABGR8888, 4);
    SDL_SetSurfaceBlendMode(src.s, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(src.s, m.r, m.g, m.b);
    SDL_SetSurfaceAlphaMod(src.s, m.a);
    struct Case {
        int x, y;
        SDL_Rect clip;
    };
    const Case cases[] = {
        {-11, -7, {0, 0, 50, 40}}, // over the top left corner
        {25, 20, {0, 0, 50, 40}},  // over the bottom right corner
        {5, 5, {12, 9, 20, 11}},   // a mask's clip inside the copy
        {5, 5, {60, 0, 10, 10}},   // a clip beside the target: nothing changes
        {-50, 0, {0, 0, 50, 40}},  // wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " clip " << c.clip.x << "," << c.clip.y);
        SDL_Surface* sdl = Copy(back.s);
        SDL_Surface* ours = Copy(back.s);
        SDL_SetClipRect(sdl, &c.clip);
        SDL_Rect at{c.x, c.y, 40, 30};
        ASSERT_EQ(SDL_BlitSurface(src.s, nullptr, sdl, &at), 0);
        ASSERT_TRUE(BlendModulated(src.s, ours, c.x, c.y, c.clip, m));
        EXPECT_EQ(Mismatches(sdl, ours), 0);
        // The same copy without its modulation.
        SDL_SetSurfaceColorMod(src.s, 255, 255, 255);
        SDL_SetSurfaceAlphaMod(src.s, 255);
        SDL_Surface* sdlPlain = Copy(back.s);
        SDL_Surface* oursPlain = Copy(back.s);
        SDL_SetClipRect(sdlPlain, &c.clip);
        SDL_Rect again{c.x, c.y, 40, 30}; // SDL cut `at` to what it drew
        ASSERT_EQ(SDL_BlitSurface(src.s, nullptr, sdlPlain, &again), 0);
        ASSERT_TRUE(BlendCopy(src.s, oursPlain, c.x, c.y, c.clip));
        EXPECT_EQ(Mismatches(sdlPlain, oursPlain), 0);
        SDL_SetSurfaceColorMod(src.s, m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(src.s, m.a);
        SDL_FreeSurface(sdlPlain);
        SDL_FreeSurface(oursPlain);
        SDL_FreeSurface(sdl);
        SDL_FreeSurface(ours);
    }
}

TEST(SoftBlend, SurfacesItCannotReadAreLeftToSdl) {
    Surface opaque(8, 8, SDL_PIXELFORMAT_RGB888, 5), back(8, 8, SDL_PIXELFORMAT_ABGR8888, 6);
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565);
    const SDL_Rect all{0, 0, 8, 8};
    EXPECT_FALSE(BlendModulated(opaque.s, back.s, 0, 0, all, {255, 255, 255, 128})); // no alpha to blend by
    EXPECT_FALSE(BlendModulated(back.s, small, 0, 0, all, {255, 255, 255, 128}));    // not 32-bit
    EXPECT_FALSE(BlendCopy(opaque.s, back.s, 0, 0, all));                              // no alpha to blend by
    Surface other(8, 8, SDL_PIXELFORMAT_ARGB8888, 9);
    EXPECT_FALSE(BlendCopy(other.s, back.s, 0, 0, all)); // another format: SDL mixes those its own way
    EXPECT_FALSE(BlendFill(opaque.s, all, all, {255, 255, 255, 128}));                  // no alpha to keep
    EXPECT_FALSE(BlendFill(small, all, all, {255, 255, 255, 128}));
    SDL_FreeSurface(small);
}

// SDL's blended fill, as the game's image gets it: through a software renderer over the surface.
void SdlFill(SDL_Surface* target, const SDL_Rect& rect, const SDL_Rect* clip, SDL_Color c) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    if (clip) SDL_RenderSetClipRect(r, clip);
    SDL_RenderFillRect(r, &rect);
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
}

TEST(SoftBlend, EveryFillColourGivesSdlsPixels) {
    const Uint32 targets[] = {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888};
    const SDL_Color colours[] = {
        {13, 13, 31, 184},   // the menu's curtain
        {27, 27, 47, 1},     // the first step of a fade
        {255, 255, 255, 128}, {200, 90, 10, 254}, {41, 41, 92, 255}, // opaque through the blend
        {255, 0, 0, 0},       // fully see-through: changes nothing
    };
    for (Uint32 df : targets)
        for (const SDL_Color& c : colours) {
            SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(df) << " colour " << int(c.r) << "," << int(c.g)
                                            << "," << int(c.b) << "," << int(c.a));
            Surface back(80, 50, df, 7);
            SDL_Surface* sdl = Copy(back.s);
            SDL_Surface* ours = Copy(back.s);
            const SDL_Rect rect{3, 2, 71, 45};
            SdlFill(sdl, rect, nullptr, c);
            ASSERT_TRUE(BlendFill(ours, rect, SDL_Rect{0, 0, 80, 50}, c));
            EXPECT_EQ(Mismatches(sdl, ours), 0);
            SDL_FreeSurface(sdl);
            SDL_FreeSurface(ours);
        }
}

TEST(SoftBlend, AFillChangesOnlyPixelsInsideTheClipAndTheTarget) {
    const SDL_Color c{13, 13, 31, 184};
    Surface back(50, 40, SDL_PIXELFORMAT_ABGR8888, 8);
    struct Case {
        SDL_Rect rect, clip;
    };
    const Case cases[] = {
        {{-11, -7, 30, 20}, {0, 0, 50, 40}}, // over the top left corner
        {{25, 20, 40, 30}, {0, 0, 50, 40}},  // over the bottom right corner
        {{0, 0, 50, 40}, {12, 9, 20, 11}},   // a clip inside the fill
        {{5, 5, 10, 10}, {30, 0, 10, 10}},   // a clip beside the fill: nothing changes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "rect " << k.rect.x << "," << k.rect.y << " clip " << k.clip.x << ","
                                        << k.clip.y);
        SDL_Surface* sdl = Copy(back.s);
        SDL_Surface* ours = Copy(back.s);
        SdlFill(sdl, k.rect, &k.clip, c);
        ASSERT_TRUE(BlendFill(ours, k.rect, k.clip, c));
        EXPECT_EQ(Mismatches(sdl, ours), 0);
        SDL_FreeSurface(sdl);
        SDL_FreeSurface(ours);
    }
}

} // namespace
