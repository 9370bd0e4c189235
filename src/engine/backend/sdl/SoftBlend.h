// A modulated blend for drawing into a surface of our own. SDL's software renderer sends every
// copy whose colour or alpha is modulated (a fading sprite, a coloured text, a tint not baked
// yet) through its slowest blitter, several times the cost of a plain blended copy; this does
// the same arithmetic, pixel for pixel, in a loop the compiler can make fast.
#pragma once

#include <SDL_pixels.h>
#include <SDL_rect.h>

struct SDL_Surface;

namespace engine::sdl {

// Blends all of `src` over `dst` with its top left corner at (x, y) of `dst`, changing only the
// pixels inside `clip` (in dst's pixels). The source's colours are first scaled by mod's and its
// alpha by mod's alpha, as SDL scales them for a copy with a colour and alpha modulation and
// SDL_BLENDMODE_BLEND. Both surfaces 32-bit with 8-bit channels (the source with alpha); false,
// touching nothing, when they are not.
bool BlendModulated(SDL_Surface* src, SDL_Surface* dst, int x, int y, const SDL_Rect& clip, SDL_Color mod);

// The same for a copy without modulation, as SDL blits a blended surface onto one of the same
// format: a see-through pixel leaves the one below, an opaque one replaces it, and the rest are
// mixed with SDL's shortcut (each product shifted down by 8, not divided by 255). Both surfaces
// in the same 32-bit format with 8-bit channels and alpha; false, touching nothing, otherwise.
bool BlendCopy(SDL_Surface* src, SDL_Surface* dst, int x, int y, const SDL_Rect& clip);

// Blends the colour `c` over the pixels of `rect` inside `clip` (both in dst's pixels), as SDL's
// software renderer blends a fill with SDL_BLENDMODE_BLEND: the colour first scaled by its alpha,
// then source over, every step divided by 255 rounded down. A translucent curtain over the whole
// view is the costliest thing SDL draws per pixel; this is the same arithmetic, vectorised. The
// target 32-bit with 8-bit channels and alpha; false, touching nothing, when it is not.
bool BlendFill(SDL_Surface* dst, const SDL_Rect& rect, const SDL_Rect& clip, SDL_Color c);

} // namespace engine::sdl
