// Art as anyone who can edit the assets folder could write it: the cost check never fails to
// answer, and whatever it lets through the system's rasteriser draws in bounded time (the run's
// time-out is the bound; a hang there is a crash input).
#include <SDL.h>
#include <SDL_image.h>

#include "FuzzTarget.h"
#include "engine/SvgCheck.h"

TL_FUZZ_TARGET {
    const std::string_view svg = fuzz::Text(data, size);
    std::string why;
    if (!engine::CheckSvgCost(svg, &why)) {
        fuzz::Check(!why.empty(), "a refusal says why");
        return 0;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return 0;
    // At the size the game's largest art is drawn at.
    if (SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, 540, 960)) SDL_FreeSurface(s);
    SDL_RWclose(rw);
    return 0;
}
