// The bare SDL2 program the game's cold start is measured against: it opens the same window (with
// its icon), renderer, audio device and fonts as the game, rasterises the art and renders the
// text lines of the game's first frame (the start screen: the field's tile, the character, the logo, the
// Play button and the first start's notice), draws them, and, as the game does with
// --screenshot FILE --at 0, reads the window back into a PNG and quits.
//
//     tl_bare_start OUT.png ASSETS_DIR
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Art {
    const char* file; // under ASSETS_DIR/art
    int w, h;         // pixels, as the game's first frame rasterises them at 540x960
    int copies;       // how often the frame draws it
};
const Art kArt[] = {{"bg_tile.svg", 540, 120, 9},
                    {"char_Lunex.svg", 54, 54, 1},
                    {"logo.svg", 430, 129, 1},
                    {"ui_button_wide.svg", 350, 100, 1},
                    {"icon_play.svg", 64, 64, 1}};

struct Line {
    const char* font;
    int px;
    const char* text;
};
const Line kLines[] = {
    {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf", 55, "PLAY"},
    {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", 22, "By playing you agree to our Privacy"},
    {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", 22, "Policy and Terms of Use."}};

int Fail(const char* what) {
    std::fprintf(stderr, "tl_bare_start: %s: %s\n", what, SDL_GetError());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tl_bare_start OUT.png ASSETS_DIR\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail("init");
    SDL_Window* window = SDL_CreateWindow("TumboLunex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return Fail("window");
    {
        // The game's window icon, as the game sets it.
        std::ifstream in(std::string(argv[2]) + "/icon/io.github.tumbolunex.TumboLunex.svg", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string svg = ss.str();
        if (SDL_Surface* icon =
                IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())), 128, 128)) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return Fail("renderer");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (TTF_Init() != 0) return Fail("fonts");
    const bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    if (audio) Mix_AllocateChannels(24);

    std::vector<SDL_Texture*> textures;
    SDL_SetRenderDrawColor(r, 34, 34, 74, 255);
    SDL_RenderClear(r);
    int y = 0;
    for (const Art& a : kArt) {
        std::ifstream in(std::string(argv[2]) + "/art/" + a.file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string svg = ss.str();
        SDL_Surface* s = IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())), a.w, a.h);
        if (!s) return Fail(a.file);
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        for (int i = 0; i < a.copies; ++i, y = (y + a.h) % 960) {
            const SDL_Rect dst{0, y, a.w, a.h};
            SDL_RenderCopy(r, t, nullptr, &dst);
        }
        textures.push_back(t);
    }
    for (const Line& l : kLines) {
        TTF_Font* f = TTF_OpenFont(l.font, l.px);
        if (!f) continue;
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, l.text, SDL_Color{255, 255, 255, 255})) {
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
            const SDL_Rect dst{20, y, s->w, s->h};
            SDL_RenderCopy(r, t, nullptr, &dst);
            SDL_FreeSurface(s);
            textures.push_back(t);
        }
        TTF_CloseFont(f);
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!shot || SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, shot->pixels, shot->pitch) != 0 ||
        IMG_SavePNG(shot, argv[1]) != 0)
        return Fail("picture");
    SDL_FreeSurface(shot);
    SDL_RenderPresent(r);
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    if (audio) Mix_CloseAudio();
    TTF_Quit();
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
