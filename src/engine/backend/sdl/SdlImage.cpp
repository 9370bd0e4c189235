/*
 * Turns SVG text into JPEG bytes wholly in memory: the text is read and checked for cost, drawn,
 * laid on an opaque canvas and encoded into a fixed buffer, and a step that fails ends the call
 * with an empty vector.
 */
#include "engine/backend/sdl/SdlImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/SvgCheck.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine::sdl {

namespace {
constexpr std::size_t kMaxJpegBytes = 8u << 20;
// Clamped first so the cast stays in range, then rounded to nearest: 0.5 gives 127.5 + 0.5 = 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }
} // namespace

std::vector<unsigned char> SvgToJpeg(const std::string& svgPath, int width, int height, Color background, int quality,
                                     std::string* why) {
    auto fail = [why](const std::string& what) {
        if (why) *why = what + ": " + SDL_GetError();
        return std::vector<unsigned char>{};
    };
    if (width <= 0 || height <= 0) return fail("no size");
    std::ifstream file(svgPath, std::ios::binary);
    if (!file) return fail("cannot open " + svgPath);
    std::stringstream text;
    text << file.rdbuf();
    const std::string svg = text.str();
    // The rasteriser cannot be stopped once it runs: art over the bounds never reaches it.
    if (std::string over; !CheckSvgCost(svg, &over)) {
        if (why) *why = svgPath + " is over what art may cost (" + over + ")";
        return {};
    }
    // The stream reads `svg` in place without a copy, so the string must outlive it.
    SDL_RWops* in = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!in) return fail("cannot open " + svgPath);
    SDL_Surface* art = IMG_LoadSizedSVG_RW(in, width, height);
    SDL_RWclose(in);
    if (!art) return fail("cannot draw " + svgPath);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (!canvas) {
        SDL_FreeSurface(art);
        return fail("no picture");
    }
    SDL_FillRect(canvas, nullptr,
                 SDL_MapRGB(canvas->format, Byte(background.r), Byte(background.g), Byte(background.b)));
    // The rasteriser keeps the art's shape and may return less than the size asked for, so it is
    // centred: 400 x 400 art on a 600 x 400 canvas starts at x = 100, with background either side.
    SDL_Rect at{(width - art->w) / 2, (height - art->h) / 2, art->w, art->h};
    SDL_BlitSurface(art, nullptr, canvas, &at);
    SDL_FreeSurface(art);
    std::vector<unsigned char> buffer(kMaxJpegBytes);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 leaves `out` open after encoding, because its position, read next, is the number of
    // bytes written.
    const int rc = out ? IMG_SaveJPG_RW(canvas, out, 0, quality) : -1;
    const Sint64 size = out ? SDL_RWtell(out) : 0;
    if (out) SDL_RWclose(out);
    SDL_FreeSurface(canvas);
    if (rc != 0 || size <= 0) return fail("cannot encode the picture");
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
}

} // namespace engine::sdl
