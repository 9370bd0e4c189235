#include "engine/backend/sdl/SoftBlend.h"

#include <SDL_endian.h>
#include <SDL_surface.h>

#include <cstdint>

// The blend is made twice on x86-64, for the processors with AVX2 (eight pixels a step) and for
// the rest, and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TL_BLEND_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TL_BLEND_CLONES
#endif

namespace engine::sdl {

namespace {

bool EightBitChannels(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 && f->Rshift % 8 == 0 &&
           f->Gshift % 8 == 0 && f->Bshift % 8 == 0 && (f->Amask == 0 || (f->Aloss == 0 && f->Ashift % 8 == 0));
}

// x / 255, rounded down, for x up to 255 * 255 (a product of two channels), without a division.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

} // namespace

TL_BLEND_CLONES bool BlendModulated(SDL_Surface* src, SDL_Surface* dst, int x, int y, const SDL_Rect& clip,
                                    SDL_Color mod) {
    if (!src || !dst || !EightBitChannels(src->format) || !EightBitChannels(dst->format) || src->format->Amask == 0)
        return false;
    SDL_Rect area{x, y, src->w, src->h};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &whole, &area)) return true;
    const bool lockSrc = SDL_MUSTLOCK(src), lockDst = SDL_MUSTLOCK(dst);
    if (lockSrc && SDL_LockSurface(src) != 0) return false;
    if (lockDst && SDL_LockSurface(dst) != 0) {
        if (lockSrc) SDL_UnlockSurface(src);
        return false;
    }
    const SDL_PixelFormat &sf = *src->format, &df = *dst->format;
    const unsigned sr = sf.Rshift, sg = sf.Gshift, sb = sf.Bshift, sa = sf.Ashift;
    const unsigned dr = df.Rshift, dg = df.Gshift, db = df.Bshift, da = df.Ashift;
    const uint32_t alphaMask = df.Amask != 0 ? 0xff : 0;                // a target without alpha keeps none
    const uint32_t keep = ~(df.Rmask | df.Gmask | df.Bmask | df.Amask); // a padding byte stays as it is
    const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    auto blend = [=](uint32_t sp, uint32_t dp) {
        // SDL's order: the modulation, then the source's own alpha, then source over.
        const uint32_t a = Div255(((sp >> sa) & 0xff) * ma), back = 255 - a;
        const uint32_t r = Div255(Div255(((sp >> sr) & 0xff) * mr) * a),
                       g = Div255(Div255(((sp >> sg) & 0xff) * mg) * a),
                       b = Div255(Div255(((sp >> sb) & 0xff) * mb) * a);
        const uint32_t outR = r + Div255(back * ((dp >> dr) & 0xff)), outG = g + Div255(back * ((dp >> dg) & 0xff)),
                       outB = b + Div255(back * ((dp >> db) & 0xff)),
                       outA = (a + Div255(back * ((dp >> da) & 0xff))) & alphaMask;
        return (dp & keep) | outR << dr | outG << dg | outB << db | outA << da;
    };
    const int width = area.w, height = area.h; // not read through `area` in the loop: its stores could alias it
    for (int row = 0; row < height; ++row) {
        const auto* __restrict s =
            reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(src->pixels) +
                                              static_cast<ptrdiff_t>(area.y - y + row) * src->pitch) +
            (area.x - x);
        auto* __restrict d = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(dst->pixels) +
                                                         static_cast<ptrdiff_t>(area.y + row) * dst->pitch) +
                             area.x;
        // No branches, so that the loop is vectorised: a fully see-through pixel comes out as the
        // one below it and an opaque one as the source, from the same arithmetic.
        for (int i = 0; i < width; ++i) d[i] = blend(s[i], d[i]);
    }
    if (lockDst) SDL_UnlockSurface(dst);
    if (lockSrc) SDL_UnlockSurface(src);
    return true;
}

TL_BLEND_CLONES bool BlendCopy(SDL_Surface* src, SDL_Surface* dst, int x, int y, const SDL_Rect& clip) {
    if (!src || !dst || !EightBitChannels(src->format) || src->format->Amask == 0 ||
        src->format->format != dst->format->format)
        return false;
    SDL_Rect area{x, y, src->w, src->h};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &whole, &area)) return true;
    const bool lockSrc = SDL_MUSTLOCK(src), lockDst = SDL_MUSTLOCK(dst);
    if (lockSrc && SDL_LockSurface(src) != 0) return false;
    if (lockDst && SDL_LockSurface(dst) != 0) {
        if (lockSrc) SDL_UnlockSurface(src);
        return false;
    }
    const SDL_PixelFormat& f = *src->format;
    const unsigned sr = f.Rshift, sg = f.Gshift, sb = f.Bshift, sa = f.Ashift;
    const uint32_t amask = f.Amask;
    auto blend = [=](uint32_t sp, uint32_t dp) {
        const uint32_t a = (sp >> sa) & 0xff, back = 255 - a;
        auto mix = [&](unsigned shift) { return (((sp >> shift) & 0xff) * a >> 8) + (((dp >> shift) & 0xff) * back >> 8); };
        // The alpha channel too is scaled by 255 >> 8, not kept: a half-covering pixel over an
        // opaque one leaves 254.
        const uint32_t mixed = mix(sr) << sr | mix(sg) << sg | mix(sb) << sb |
                               ((a * 255 >> 8) + (((dp >> sa) & 0xff) * back >> 8)) << sa;
        const uint32_t alpha = sp & amask;
        return alpha == 0 ? dp : alpha == amask ? sp : mixed;
    };
    const int width = area.w, height = area.h;
    for (int row = 0; row < height; ++row) {
        const auto* __restrict s =
            reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(src->pixels) +
                                              static_cast<ptrdiff_t>(area.y - y + row) * src->pitch) +
            (area.x - x);
        auto* __restrict d = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(dst->pixels) +
                                                         static_cast<ptrdiff_t>(area.y + row) * dst->pitch) +
                             area.x;
        for (int i = 0; i < width; ++i) d[i] = blend(s[i], d[i]);
    }
    if (lockDst) SDL_UnlockSurface(dst);
    if (lockSrc) SDL_UnlockSurface(src);
    return true;
}

TL_BLEND_CLONES bool BlendFill(SDL_Surface* dst, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color c) {
    if (!dst || !EightBitChannels(dst->format) || dst->format->Amask == 0) return false;
    SDL_Rect area = rect;
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&area, &whole, &area)) return true;
    const bool lock = SDL_MUSTLOCK(dst);
    if (lock && SDL_LockSurface(dst) != 0) return false;
    const SDL_PixelFormat& df = *dst->format;
    const unsigned dr = df.Rshift, dg = df.Gshift, db = df.Bshift, da = df.Ashift;
    // SDL premultiplies the colour once (with an exact division), then blends every pixel.
    const uint32_t a = c.a, back = 255 - a;
    const uint32_t r = a * c.r / 255, g = a * c.g / 255, b = a * c.b / 255;
    const int width = area.w, height = area.h;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    // Every channel takes the same step (its premultiplied colour, plus what shows through), so
    // the pixels are blended as bytes: sixteen-bit products, twice the channels a vector step.
    constexpr int kChunk = 32; // bytes: eight pixels
    uint8_t colour[kChunk];
    for (int i = 0; i < kChunk; i += 4) {
        colour[i + dr / 8] = static_cast<uint8_t>(r);
        colour[i + dg / 8] = static_cast<uint8_t>(g);
        colour[i + db / 8] = static_cast<uint8_t>(b);
        colour[i + da / 8] = static_cast<uint8_t>(a);
    }
    const uint16_t through = static_cast<uint16_t>(back);
    auto step = [through](uint8_t c, uint8_t d) {
        const uint16_t x = static_cast<uint16_t>(through * d); // at most 255 * 255: Div255 stays in 16 bits
        return static_cast<uint8_t>(c + ((x + 1 + (x >> 8)) >> 8));
    };
    for (int row = 0; row < height; ++row) {
        auto* __restrict d = static_cast<uint8_t*>(dst->pixels) + static_cast<ptrdiff_t>(area.y + row) * dst->pitch +
                             static_cast<ptrdiff_t>(area.x) * 4;
        const int bytes = width * 4;
        int i = 0;
        for (; i + kChunk <= bytes; i += kChunk)
            for (int k = 0; k < kChunk; ++k) d[i + k] = step(colour[k], d[i + k]);
        for (; i < bytes; ++i) d[i] = step(colour[i % kChunk], d[i]);
    }
#else
    for (int row = 0; row < height; ++row) {
        auto* __restrict d = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(dst->pixels) +
                                                         static_cast<ptrdiff_t>(area.y + row) * dst->pitch) +
                             area.x;
        for (int i = 0; i < width; ++i) {
            const uint32_t dp = d[i];
            d[i] = (r + Div255(back * ((dp >> dr) & 0xff))) << dr | (g + Div255(back * ((dp >> dg) & 0xff))) << dg |
                   (b + Div255(back * ((dp >> db) & 0xff))) << db | (a + Div255(back * ((dp >> da) & 0xff))) << da;
        }
    }
#endif
    if (lock) SDL_UnlockSurface(dst);
    return true;
}

} // namespace engine::sdl
