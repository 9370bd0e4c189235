// Rasterises an SVG of ours into PNG files of the given square sizes, with the same SVG reader
// the game draws its art with. The build uses it for the application icon's hicolor sizes.
//
//   tumbolunex-rasterize IN.svg OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE.png for each size
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s IN.svg OUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    const std::string outDir = argv[2];
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 8 || size > 4096) {
            std::fprintf(stderr, "%s: '%s' is not a size from 8 to 4096 pixels\n", argv[0], argv[i]);
            return 2;
        }
        SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[1], SDL_GetError());
            return 1;
        }
        SDL_Surface* s = IMG_LoadSizedSVG_RW(in, static_cast<int>(size), static_cast<int>(size));
        SDL_RWclose(in);
        if (!s) {
            std::fprintf(stderr, "%s: %s is not an SVG we can draw: %s\n", argv[0], argv[1], IMG_GetError());
            return 1;
        }
        const std::string out = outDir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        const int rc = IMG_SavePNG(s, out.c_str());
        SDL_FreeSurface(s);
        if (rc != 0) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], out.c_str(), IMG_GetError());
            return 1;
        }
    }
    return 0;
}
