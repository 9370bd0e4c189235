// The bare SDL2 loop the game's window is measured against: the same window and renderer, one
// full-window picture copied and presented 60 times a second (sleeping between frames as the
// game does between its steps), for a given number of seconds. Its CPU time is what showing a
// picture at 60 Hz costs on this machine at the least.
//
//     tl_bare_loop SECONDS [WIDTH HEIGHT]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tl_bare_loop SECONDS [WIDTH HEIGHT]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int w = argc > 3 ? std::atoi(argv[2]) : 540, h = argc > 3 ? std::atoi(argv[3]) : 960;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!r) return 1;
    // A picture with something in every pixel, as a full-screen game frame has.
    SDL_Texture* picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 0xff000000u | static_cast<Uint32>((x * 255 / w) << 16) | static_cast<Uint32>((y * 255 / h) << 8) | 0x40u;
    SDL_UpdateTexture(picture, nullptr, pixels.data(), w * 4);
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    long frames = 0;
    for (bool running = true; running;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) running = false;
        SDL_RenderCopy(r, picture, nullptr, nullptr);
        SDL_RenderPresent(r);
        ++frames;
        const double next = static_cast<double>(frames) / 60.0;
        const double now = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
        if (now >= seconds) break;
        if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000.0));
    }
    std::printf("frames %ld in %.1f s\n", frames,
                static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq));
    SDL_Quit();
    return 0;
}
