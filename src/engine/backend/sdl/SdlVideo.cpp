#include "engine/backend/sdl/SdlVideo.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Sprites.h"
#include "engine/SvgCheck.h"
#include "engine/backend/sdl/SoftBlend.h"
#include "engine/ui/ImageFill.h"

namespace engine::sdl {

namespace {

// A colour that changes what it is multiplied with (white leaves art as it is; alpha aside).
bool Tints(const SDL_Color& c) { return c.r != 255 || c.g != 255 || c.b != 255; }
// A colour that changes the copy at all: a tint or a fade.
bool Modulates(const SDL_Color& c) { return Tints(c) || c.a != 255; }

constexpr size_t kMaxTextures = 400;
constexpr int kMaxRaster = 4096; // pixels on a side
constexpr int kExactRaster = 64; // pixels: art this large is rasterised at the size it is drawn

const char* const kFontCandidates[] = {
    "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
const char* const kBodyFontCandidates[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

std::string FirstReadable(const char* const* first, const char* const* last) {
    for (; first != last; ++first)
        if (std::ifstream(*first)) return *first;
    return {};
}

// Raster sizes come in steps of about 19 %, so that a sprite whose scale is animated is not
// rasterised again every frame.
int RasterStep(float px) {
    if (px >= kExactRaster)
        return std::min(kMaxRaster, static_cast<int>(std::lround(px))); // big art is rarely animated
    if (px <= 8) return 8;
    const float steps = std::ceil(std::log2(px / 8.0f) * 4.0f - 1e-4f);
    return std::min(kMaxRaster, static_cast<int>(std::ceil(8.0f * std::exp2(steps / 4.0f))));
}

void Mirror(SDL_Surface* s, bool flipH, bool flipV) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const int bpp = s->format->BytesPerPixel;
    auto* px = static_cast<Uint8*>(s->pixels);
    std::vector<Uint8> tmp(static_cast<size_t>(bpp));
    if (flipH)
        for (int y = 0; y < s->h; ++y) {
            Uint8* row = px + y * s->pitch;
            for (int a = 0, b = s->w - 1; a < b; ++a, --b) {
                std::memcpy(tmp.data(), row + a * bpp, static_cast<size_t>(bpp));
                std::memcpy(row + a * bpp, row + b * bpp, static_cast<size_t>(bpp));
                std::memcpy(row + b * bpp, tmp.data(), static_cast<size_t>(bpp));
            }
        }
    if (flipV) {
        std::vector<Uint8> line(static_cast<size_t>(s->pitch));
        for (int a = 0, b = s->h - 1; a < b; ++a, --b) {
            std::memcpy(line.data(), px + a * s->pitch, line.size());
            std::memcpy(px + a * s->pitch, px + b * s->pitch, line.size());
            std::memcpy(px + b * s->pitch, line.data(), line.size());
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

bool IsOpaque(SDL_Surface* s) {
    if (!s) return false;
    if (!s->format->Amask) return true; // no alpha: every pixel is opaque
    if (s->format->BytesPerPixel == 4) {
        // Rasters are 32-bit: read where they lie, without a converted copy.
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        const Uint32 a = s->format->Amask;
        bool opaque = true;
        for (int y = 0; y < s->h && opaque; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if ((row[x] & a) != a) {
                    opaque = false;
                    break;
                }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        return opaque;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    const bool opaque = rgba && IsOpaque(rgba);
    if (rgba) SDL_FreeSurface(rgba);
    return opaque;
}

// The rasteriser fits the art into the size asked for, keeping its shape, and rounds its own
// size up: art that fills its whole box (the field's tiles) can end inside its last column or
// row, which is then half see-through, and the field's background shows in a line where two
// tiles meet. When everything but the last column and row is opaque, a see-through pixel there
// takes the colour of its neighbour inside.
void FillCutEdge(SDL_Surface* s) {
    if (!s || s->format->BytesPerPixel != 4 || s->format->Amask == 0 || s->w < 2 || s->h < 2) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const Uint32 a = s->format->Amask;
    auto px = [s](int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch)[x];
    };
    bool inside = true;
    for (int y = 0; y < s->h - 1 && inside; ++y)
        for (int x = 0; x < s->w - 1; ++x)
            if ((px(x, y) & a) != a) {
                inside = false;
                break;
            }
    if (inside) {
        for (int y = 0; y < s->h - 1; ++y)
            if ((px(s->w - 1, y) & a) != a) px(s->w - 1, y) = px(s->w - 2, y);
        for (int x = 0; x < s->w; ++x)
            if ((px(x, s->h - 1) & a) != a) px(x, s->h - 1) = px(x, s->h - 2);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

// The rasteriser keeps the art's shape, so art laid out in a box of another shape (or whose
// size in pixels rounds otherwise) comes out smaller than asked, and was drawn stretched to the
// box. Stretched once, when it is rasterised, every copy of it is one at the raster's own size:
// a scaled copy costs a software renderer several times as much, every frame. A pixel or two is
// taken from the nearest pixel, as the scaled copy did (flat colours stay exact); more is
// filtered. Small art is left alone: its size is asked for in steps (see RasterStep), larger
// than it is drawn, so it is a scaled copy anyway.
SDL_Surface* ToSize(SDL_Surface* s, int w, int h) {
    if (!s || (s->w == w && s->h == h) || w < kExactRaster || h < kExactRaster || s->format->BytesPerPixel != 4)
        return s;
    SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format);
    const bool near = std::abs(s->w - w) <= 2 && std::abs(s->h - h) <= 2;
    if (!sized ||
        (near ? SDL_SoftStretch(s, nullptr, sized, nullptr) : SDL_SoftStretchLinear(s, nullptr, sized, nullptr)) != 0) {
        if (sized) SDL_FreeSurface(sized);
        return s; // drawn scaled, as before
    }
    SDL_FreeSurface(s);
    return sized;
}

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

// A copy of the surface in RGBA with `fn` applied to every pixel's four bytes; null when it
// cannot be read.
template <class Fn>
SDL_Surface* MapPixels(SDL_Surface* s, Fn fn) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) fn(row + x * 4);
    }
    return rgba;
}

// The surface as a dark silhouette: the ink of the outlines, lifted a little by the brightness
// underneath so that the inner lines still read; alpha kept. Null when it cannot be read.
SDL_Surface* Silhouette(SDL_Surface* s) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    constexpr int kInk[3] = {0x1B, 0x1B, 0x2F};
    constexpr int kLift[3] = {0x30, 0x30, 0x58}; // added at full brightness
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            Uint8* p = row + x * 4;
            const int l = (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<Uint8>(kInk[c] + kLift[c] * l / 255);
        }
    }
    return rgba;
}

// The surface in shades of grey (perceived brightness), alpha kept.
SDL_Surface* Greyscale(SDL_Surface* s) {
    return MapPixels(s, [](Uint8* p) {
        const int l = (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
        p[0] = p[1] = p[2] = static_cast<Uint8>(l);
    });
}

SDL_Color ToSdl(Color c) { return SDL_Color{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The surface with its colour multiplied by `tint` exactly as a colour-modulated copy would
// (c * m / 255, rounded down), alpha kept.
SDL_Surface* Tinted(SDL_Surface* s, SDL_Color tint) {
    return MapPixels(s, [tint](Uint8* p) {
        p[0] = static_cast<Uint8>(p[0] * tint.r / 255);
        p[1] = static_cast<Uint8>(p[1] * tint.g / 255);
        p[2] = static_cast<Uint8>(p[2] * tint.b / 255);
    });
}

// A point `dx`, `dy` drawn pixels (x right, y up) from `centre`, the offset turned by the angle
// whose cosine and sine are given (counter-clockwise); in viewport pixels (y down).
SDL_FPoint Around(SDL_FPoint centre, float dx, float dy, float cs, float sn) {
    return {centre.x + dx * cs - dy * sn, centre.y - (dx * sn + dy * cs)};
}

// A filled rectangle of `w` x `h` pixels about `centre`, turned by `degrees` counter-clockwise.
void FillTurnedRect(SDL_Renderer* r, SDL_FPoint centre, float w, float h, float degrees, SDL_Color c) {
    if (std::fabs(degrees) < 0.01f) {
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        const SDL_FRect rect{centre.x - w / 2, centre.y - h / 2, w, h};
        SDL_RenderFillRectF(r, &rect);
        return;
    }
    const float a = degrees * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
    const SDL_Vertex v[4] = {{Around(centre, -w / 2, -h / 2, cs, sn), c, {0, 0}},
                             {Around(centre, w / 2, -h / 2, cs, sn), c, {0, 0}},
                             {Around(centre, w / 2, h / 2, cs, sn), c, {0, 0}},
                             {Around(centre, -w / 2, h / 2, cs, sn), c, {0, 0}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
}

} // namespace

Viewport FitViewport(int windowW, int windowH, float widestAspect) {
    Viewport v{0, 0, windowW, windowH};
    if (windowH <= 0 || windowW <= 0) return v;
    const float aspect = static_cast<float>(windowW) / static_cast<float>(windowH);
    if (aspect > widestAspect) {
        v.w = static_cast<int>(std::lround(static_cast<float>(windowH) * widestAspect));
        v.x = (windowW - v.w) / 2;
    }
    return v;
}

namespace {
constexpr std::chrono::milliseconds kStopAheadWait{2000}; // how long the end waits for a drawing
} // namespace

SdlVideo::SdlVideo() = default;

SdlVideo::~SdlVideo() {
    StopAhead();
    DropTextures();
    if (_rollA) SDL_DestroyTexture(_rollA);
    if (_rollB) SDL_DestroyTexture(_rollB);
    for (auto& [size, font] : _fonts) TTF_CloseFont(font);
    _fonts.clear();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    if (_surface) SDL_FreeSurface(_surface);
    // Each video holds its own use of the font library (it counts them): the last one to go
    // shuts it down, after every font is closed. One quitting for all of them would leave another
    // video closing its fonts on a library already gone.
    if (_fontLibraryHeld) TTF_Quit();
}

bool SdlVideo::InitCommon(std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (!_fontLibraryHeld) {
        if (TTF_Init() != 0) {
            error = std::string("fonts: ") + TTF_GetError();
            return false;
        }
        _fontLibraryHeld = true;
    }
    _fontPath = FirstReadable(std::begin(kFontCandidates), std::end(kFontCandidates));
    _bodyFontPath = FirstReadable(std::begin(kBodyFontCandidates), std::end(kBodyFontCandidates));
    if (_bodyFontPath.empty()) _bodyFontPath = _fontPath;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    return true;
}

bool SdlVideo::OpenWindow(const std::string& title, int width, int height, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("video: ") + SDL_GetError();
        return false;
    }
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        error = std::string("window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(_window, 180, 320);
    _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer) {
        error = std::string("renderer: ") + SDL_GetError();
        return false;
    }
    return InitCommon(error);
}

bool SdlVideo::SetWindowIcon(const std::string& svgPath, std::string& error) {
    constexpr int kIconSize = 128; // pixels; the desktop scales it to what it shows
    if (!_window) {
        error = "no window";
        return false;
    }
    std::ifstream file(svgPath, std::ios::binary);
    if (!file) {
        error = svgPath + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string svg = text.str();
    if (std::string why; !CheckSvgCost(svg, &why)) {
        error = svgPath + ": over what art may cost (" + why + ")";
        return false;
    }
    SDL_RWops* in = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!in) {
        error = svgPath + ": " + SDL_GetError();
        return false;
    }
    SDL_Surface* icon = IMG_LoadSizedSVG_RW(in, kIconSize, kIconSize);
    SDL_RWclose(in);
    if (!icon) {
        error = svgPath + ": " + IMG_GetError();
        return false;
    }
    SDL_SetWindowIcon(_window, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool SdlVideo::OpenImage(int width, int height, std::string& error) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!_surface) {
        error = std::string("image: ") + SDL_GetError();
        return false;
    }
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer) {
        error = std::string("renderer: ") + SDL_GetError();
        return false;
    }
    return InitCommon(error);
}

void SdlVideo::OutputSize(int& w, int& h) const {
    w = h = 0;
    if (_renderer) SDL_GetRendererOutputSize(_renderer, &w, &h);
}

Viewport SdlVideo::viewport() const {
    int w = 0, h = 0;
    OutputSize(w, h);
    return FitViewport(w, h);
}

bool SdlVideo::WindowToView(int x, int y, Vec2& out) const {
    int outW = 0, outH = 0, winW = 0, winH = 0;
    OutputSize(outW, outH);
    if (_window) SDL_GetWindowSize(_window, &winW, &winH);
    else {
        winW = outW;
        winH = outH;
    }
    if (winW <= 0 || winH <= 0) return false;
    const float px = static_cast<float>(x) * static_cast<float>(outW) / static_cast<float>(winW);
    const float py = static_cast<float>(y) * static_cast<float>(outH) / static_cast<float>(winH);
    const Viewport v = viewport();
    if (v.w <= 0 || v.h <= 0) return false;
    out = {(px - static_cast<float>(v.x)) / static_cast<float>(v.w),
           1.0f - (py - static_cast<float>(v.y)) / static_cast<float>(v.h)};
    return out.x >= 0 && out.x <= 1 && out.y >= 0 && out.y <= 1;
}

void SdlVideo::DropTextures() {
    for (auto& [key, r] : _textures) SDL_DestroyTexture(r.texture);
    _textures.clear();
    _lru.clear();
    DropPlain();
}

std::string SdlVideo::RasterRequest::Key() const {
    const bool tinted = Tints(tint);
    std::string key = name + "@" + std::to_string(w) + "x" + std::to_string(h) + (flipH ? "h" : "") +
                      (flipV ? "v" : "") + (look == ui::Look::BlackAndWhite ? "g" : "") +
                      (look == ui::Look::Silhouette ? "s" : "");
    if (tinted) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "t%02x%02x%02x", tint.r, tint.g, tint.b);
        key += suffix;
    }
    return key;
}

namespace {

bool Plain(const SdlVideo::RasterRequest& r) {
    return !r.flipH && !r.flipV && r.look != ui::Look::BlackAndWhite && r.look != ui::Look::Silhouette &&
           !Tints(r.tint);
}

// The art at the request's size as drawn, unmirrored, in its own colours; null when it cannot
// be read. Touches no renderer, so rasters can be made on several threads at once.
SDL_Surface* RasterisePlain(const std::string& svg, const SdlVideo::RasterRequest& r) {
    if (svg.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, r.w, r.h);
    SDL_RWclose(rw);
    FillCutEdge(s);
    return ToSize(s, r.w, r.h);
}

// The plain raster mirrored, in its look and with its tint as the request asks: a new surface
// (null when it cannot be made). As thread-safe as RasterisePlain.
SDL_Surface* Finish(SDL_Surface* plain, const SdlVideo::RasterRequest& r) {
    // Each step makes a new surface from the one before (the plain raster is left as it is), so
    // no step copies the raster only to copy it again.
    SDL_Surface* s = plain;
    auto next = [&s, plain](SDL_Surface* made) {
        if (s != plain) SDL_FreeSurface(s);
        s = made;
    };
    // Mirrored art gets a mirrored raster: a flipped copy is slow on a software renderer.
    if (r.flipH || r.flipV) {
        next(SDL_DuplicateSurface(plain));
        if (s) Mirror(s, r.flipH, r.flipV);
    }
    // The looks are rasters of their own, made once per size and kept like the others.
    if (s && (r.look == ui::Look::BlackAndWhite || r.look == ui::Look::Silhouette))
        next(r.look == ui::Look::BlackAndWhite ? Greyscale(s) : Silhouette(s));
    if (s && Tints(r.tint)) next(Tinted(s, r.tint));
    return s == plain ? SDL_DuplicateSurface(plain) : s;
}

} // namespace

void SdlVideo::Say(const std::string& line) const {
    if (log) log(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

const std::string& SdlVideo::SvgText(const std::string& path) {
    auto text = _svgText.find(path);
    if (text == _svgText.end()) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string svg = ss.str();
        // The rasteriser cannot be stopped once it runs: art over the bounds never reaches it.
        if (std::string why; !CheckSvgCost(svg, &why)) {
            Say("Art: " + path + " is over what art may cost (" + why + "); drawn as a plain shape");
            svg = PlainSvgShape();
        }
        text = _svgText.emplace(path, std::move(svg)).first;
    }
    return text->second;
}

std::string SdlVideo::PlainKey(const RasterRequest& r) {
    return r.path + "@" + std::to_string(r.w) + "x" + std::to_string(r.h);
}

SDL_Surface* SdlVideo::FindPlain(const std::string& key) {
    auto it = _plain.find(key);
    if (it == _plain.end()) return nullptr;
    _plainLru.splice(_plainLru.begin(), _plainLru, it->second.lru);
    return it->second.surface;
}

void SdlVideo::KeepPlain(const std::string& key, SDL_Surface* s) {
    if (!s) return;
    if (_plain.count(key)) {
        SDL_FreeSurface(s);
        return;
    }
    _plainLru.push_front(key);
    _plain[key] = PlainRaster{s, _plainLru.begin()};
    _plainBytes += static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h);
    while (_plainBytes > kPlainBytes && _plainLru.size() > 1) {
        auto old = _plain.find(_plainLru.back());
        _plainBytes -= static_cast<size_t>(old->second.surface->pitch) * static_cast<size_t>(old->second.surface->h);
        SDL_FreeSurface(old->second.surface);
        _aheadAsked.erase(old->first); // asked for again if it is still wanted
        _plain.erase(old);
        _plainLru.pop_back();
    }
}

void SdlVideo::DropPlain() {
    for (auto& [key, p] : _plain) SDL_FreeSurface(p.surface);
    _plain.clear();
    _plainLru.clear();
    _plainBytes = 0;
    _aheadAsked.clear();
}

// ---- art made ahead -------------------------------------------------------------------------

struct SdlVideo::AheadWorker {
    struct Job {
        std::string key;
        std::string svg; // its own copy: a worker left running at the end outlives the video
        RasterRequest raster;
    };
    std::mutex mutex;
    std::condition_variable wake, idle, ended;
    std::deque<Job> todo;
    std::vector<std::pair<std::string, SDL_Surface*>> done;
    bool busy = false, stop = false, finished = false;
    bool abandoned = false; // the video went without it: it frees itself when its drawing ends
    std::function<void()> beforeEach;
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !todo.empty(); });
            if (stop) {
                finished = true;
                ended.notify_all();
                if (abandoned) {
                    lock.unlock();
                    for (auto& [key, s] : done) SDL_FreeSurface(s);
                    delete this; // detached: nobody else holds it now
                }
                return;
            }
            Job job = std::move(todo.front());
            todo.pop_front();
            busy = true;
            lock.unlock();
            if (beforeEach) beforeEach();
            SDL_Surface* s = RasterisePlain(job.svg, job.raster);
            lock.lock();
            busy = false;
            done.emplace_back(std::move(job.key), s);
            if (todo.empty()) idle.notify_all();
        }
    }
};

void SdlVideo::WaitForAhead() {
    if (!_ahead) return;
    {
        std::unique_lock lock(_ahead->mutex);
        _ahead->idle.wait(lock, [this] { return _ahead->todo.empty() && !_ahead->busy; });
    }
    TakeAhead();
}

void SdlVideo::QueueAhead(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v) {
#ifndef __EMSCRIPTEN__ // no threads in the browser: hidden art is made when it shows
    if ((list.uiAhead.empty() && list.itemsAhead.empty()) || v.w <= 0 || v.h <= 0) return;
    std::vector<AheadWorker::Job> jobs;
    auto ask = [&](RasterRequest& r) {
        std::string key = PlainKey(r);
        if (_plain.count(key) || _aheadAsked.count(key) || _textures.count(r.Key())) return;
        _aheadAsked.insert(key);
        jobs.push_back({std::move(key), SvgText(r.path), std::move(r)});
    };
    if (list.uiScreen.x > 0 && list.uiScreen.y > 0) {
        const float sx = static_cast<float>(v.w) / list.uiScreen.x, sy = static_cast<float>(v.h) / list.uiScreen.y;
        for (const UiDrawItem& d : list.uiAhead)
            if (RasterRequest r; UiRaster(d, sprites, sx, sy, r, false)) ask(r);
    }
    // The field's sprites at their own size, as PlaceField asks for them.
    const float ppu = list.viewHeight > 0 ? static_cast<float>(v.h) / list.viewHeight : 0;
    for (const DrawItem& d : list.itemsAhead) {
        const SpriteInfo* info = sprites.Find(d.sprite);
        if (!info || info->path.empty() || d.baseSize.x * ppu < 0.5f || d.baseSize.y * ppu < 0.5f) continue;
        RasterRequest r{d.sprite, info->path, RasterStep(d.baseSize.x * ppu), RasterStep(d.baseSize.y * ppu)};
        ask(r);
    }
    if (jobs.empty()) return;
    if (!_ahead) {
        auto worker = std::make_unique<AheadWorker>();
        worker->beforeEach = beforeDrawingAhead;
        try {
            worker->thread = std::thread([w = worker.get()] { w->Run(); });
        } catch (const std::system_error&) {
            return; // no thread to spare: the art is made when it shows
        }
        _ahead = std::move(worker);
    }
    {
        std::lock_guard lock(_ahead->mutex);
        for (auto& job : jobs) _ahead->todo.push_back(std::move(job));
    }
    _ahead->wake.notify_one();
#else
    (void)list;
    (void)sprites;
    (void)v;
#endif
}

void SdlVideo::TakeAhead() {
    if (!_ahead) return;
    std::vector<std::pair<std::string, SDL_Surface*>> done;
    {
        std::lock_guard lock(_ahead->mutex);
        done.swap(_ahead->done);
    }
    for (auto& [key, s] : done) KeepPlain(key, s);
}

void SdlVideo::StopAhead() {
    if (!_ahead) return;
    bool finished = false;
    {
        std::unique_lock lock(_ahead->mutex);
        _ahead->stop = true;
        _ahead->wake.notify_one();
        // A drawing cannot be called off: one that does not end in time is left to run, so the
        // game's end (its store saved already) is never held by it.
        finished = _ahead->ended.wait_for(lock, kStopAheadWait, [this] { return _ahead->finished; });
        if (!finished) _ahead->abandoned = true;
    }
    if (!finished) {
        Say("Art: a drawing made ahead had not ended after " + std::to_string(kStopAheadWait.count()) +
            " ms; not waited for");
        _ahead->thread.detach();
        (void)_ahead.release(); // the running worker's now: it frees itself if its drawing ever ends
        return;
    }
    _ahead->thread.join();
    for (auto& [key, s] : _ahead->done) SDL_FreeSurface(s);
    _ahead.reset();
}

SDL_Texture* SdlVideo::KeepRaster(const std::string& key, SDL_Surface* s) {
    if (!s) return nullptr;
    const bool opaque = IsOpaque(s);
    SDL_Texture* tex = MakeTexture(s);
    if (!tex) return nullptr;
    // Opaque art (the field's tiles) is copied, not blended: a lot cheaper on a software renderer.
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    Keep(key, tex);
    return tex;
}

SDL_Texture* SdlVideo::MakeTexture(SDL_Surface* s) {
    if (_surface && s->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(s)) {
        SDL_Texture* tex = SDL_CreateTexture(_renderer, s->format->format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        if (tex && SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch) == 0) return tex;
        if (tex) SDL_DestroyTexture(tex);
    }
    return SDL_CreateTextureFromSurface(_renderer, s);
}

void SdlVideo::ViewAndClip(SDL_Rect& view, SDL_Rect& clip) const {
    // What is drawn lands in the viewport, inside the clip when one is set (relative to the viewport).
    SDL_RenderGetViewport(_renderer, &view);
    clip = view;
    if (SDL_RenderIsClipEnabled(_renderer)) {
        SDL_Rect c{};
        SDL_RenderGetClipRect(_renderer, &c);
        c.x += view.x;
        c.y += view.y;
        if (!SDL_IntersectRect(&clip, &c, &clip)) clip = {0, 0, 0, 0};
    }
}

bool SdlVideo::FillBlended(const SDL_FRect& rect, SDL_Color c) {
    if (!ownBlend || !_surface || SDL_GetRenderTarget(_renderer) != nullptr) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetRenderDrawBlendMode(_renderer, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return false;
    // Whole pixels only: how a fractional rectangle is cut to pixels is SDL's to decide.
    const SDL_Rect at{static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w),
                      static_cast<int>(rect.h)};
    if (static_cast<float>(at.x) != rect.x || static_cast<float>(at.y) != rect.y ||
        static_cast<float>(at.w) != rect.w || static_cast<float>(at.h) != rect.h || at.w < 1 || at.h < 1)
        return false;
    SDL_RenderFlush(_renderer); // what was drawn before is in the image
    SDL_Rect view{}, clip{};
    ViewAndClip(view, clip);
    if (!BlendFill(_surface, SDL_Rect{view.x + at.x, view.y + at.y, at.w, at.h}, clip, c)) return false;
    ++_stats.ownBlends;
    return true;
}

bool SdlVideo::CopyBlended(SDL_Texture* tex, const SDL_Rect& at, SDL_Color mod) {
    if (!ownBlend || !_surface || SDL_GetRenderTarget(_renderer) != nullptr) return false;
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_QueryTexture(tex, &format, &access, &w, &h) != 0 || access != SDL_TEXTUREACCESS_STREAMING || w != at.w ||
        h != at.h || SDL_GetTextureBlendMode(tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND)
        return false;
    SDL_RenderFlush(_renderer); // what was drawn before is in the image
    void* pixels = nullptr;
    int pitch = 0;
    // A software texture's lock hands out its own pixels, as they were uploaded.
    if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return false;
    bool done = false;
    if (SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format)) {
        SDL_Rect view{}, clip{};
        ViewAndClip(view, clip);
        done = Modulates(mod) ? BlendModulated(src, _surface, view.x + at.x, view.y + at.y, clip, mod)
                              : BlendCopy(src, _surface, view.x + at.x, view.y + at.y, clip);
        if (done) ++_stats.ownBlends;
        SDL_FreeSurface(src);
    }
    SDL_UnlockTexture(tex);
    return done;
}

bool SdlVideo::CopyStretched(SDL_Texture* tex, const SDL_FRect& dst, SDL_Color mod) {
    // Unmodulated, SDL's own blend of the stretched picture is as quick as ours.
    if (!ownBlend || !_surface || SDL_GetRenderTarget(_renderer) != nullptr || !Modulates(mod)) return false;
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    if (SDL_QueryTexture(tex, &format, &access, &w, &h) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_GetTextureBlendMode(tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND ||
        SDL_GetTextureScaleMode(tex, &scale) != 0 || scale != SDL_ScaleModeLinear)
        return false;
    // Whole pixels as SDL's software renderer takes them from a float rectangle.
    const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                      static_cast<int>(dst.h)};
    if (at.w <= 0 || at.h <= 0 || (at.w == w && at.h == h)) return false;
    SDL_Rect view{}, clip{}, shown{};
    ViewAndClip(view, clip);
    const SDL_Rect placed{view.x + at.x, view.y + at.y, at.w, at.h};
    if (!SDL_IntersectRect(&placed, &clip, &shown) || !SDL_RectEquals(&shown, &placed)) return false;
    SDL_RenderFlush(_renderer); // what was drawn before is in the image
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return false;
    bool done = false;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
    // Made and freed for each copy, as SDL does its own: a picture kept from copy to copy
    // measured slower in the frames after it (the next large raster's memory is fresh then).
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, 32, format);
    if (src && big && SDL_SoftStretchLinear(src, nullptr, big, nullptr) == 0) {
        done = BlendModulated(big, _surface, placed.x, placed.y, clip, mod);
        if (done) ++_stats.ownBlends;
    }
    if (big) SDL_FreeSurface(big);
    if (src) SDL_FreeSurface(src);
    SDL_UnlockTexture(tex);
    return done;
}

SDL_Texture* SdlVideo::FinishAndKeep(const std::string& key, SDL_Surface* plain, const RasterRequest& r) {
    if (!plain) return nullptr;
    if (Plain(r)) return KeepRaster(key, plain);
    SDL_Surface* s = Finish(plain, r);
    SDL_Texture* tex = KeepRaster(key, s);
    if (s) SDL_FreeSurface(s);
    return tex;
}

SDL_Texture* SdlVideo::SpriteTexture(const RasterRequest& r) {
    const std::string key = r.Key();
    if (auto it = _textures.find(key); it != _textures.end()) {
        _lru.splice(_lru.begin(), _lru, it->second.lru);
        return it->second.texture;
    }
    // A tinted, mirrored or grey raster of art already rasterised at this size is made from
    // that raster (a held tint, a fade's end, the sparks' colours), not from the art again.
    const std::string plainKey = PlainKey(r);
    if (!FindPlain(plainKey)) {
        KeepPlain(plainKey, RasterisePlain(SvgText(r.path), r));
        ++_stats.artRasterised;
    }
    return FinishAndKeep(key, FindPlain(plainKey), r);
}

void SdlVideo::MakeRasters(const std::vector<RasterRequest>& wanted) {
    // The art not rasterised yet at the sizes wanted, each once.
    std::vector<std::pair<std::string, const RasterRequest*>> missing;
    for (const RasterRequest& r : wanted) {
        if (_textures.count(r.Key())) continue;
        std::string key = PlainKey(r);
        if (_plain.count(key) ||
            std::any_of(missing.begin(), missing.end(), [&key](const auto& m) { return m.first == key; }))
            continue;
        missing.emplace_back(std::move(key), &r);
    }
    if (missing.size() < 2) return; // one is made where it is drawn
    std::vector<const std::string*> texts;
    for (const auto& m : missing) texts.push_back(&SvgText(m.second->path));
    std::vector<SDL_Surface*> made(missing.size(), nullptr);
    auto make = [&](size_t i) { made[i] = RasterisePlain(*texts[i], *missing[i].second); };
#ifdef __EMSCRIPTEN__
    for (size_t i = 0; i < missing.size(); ++i) make(i);
#else
    // Rasterising is most of what a frame that shows new art costs: the rasters are made side
    // by side, on this thread and a few more, then kept here in order.
    const size_t helpers =
        std::min<size_t>({missing.size() - 1, kRasterHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1});
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < missing.size();) make(i);
    };
    std::vector<std::thread> threads;
    try {
        for (size_t k = 0; k < helpers; ++k) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: this one makes the rest.
    }
    work();
    for (std::thread& t : threads) t.join();
#endif
    for (size_t i = 0; i < missing.size(); ++i) KeepPlain(missing[i].first, made[i]);
    _stats.artRasterised += static_cast<int>(missing.size());
}

void SdlVideo::Keep(const std::string& key, SDL_Texture* tex) {
    ++_stats.rastersMade;
    _lru.push_front(key);
    _textures[key] = Raster{tex, _lru.begin()};
    while (_textures.size() > kMaxTextures) {
        auto old = _textures.find(_lru.back());
        SDL_DestroyTexture(old->second.texture);
        _textures.erase(old);
        _lru.pop_back();
    }
}

TTF_Font* SdlVideo::Font(const std::string& path, int pxHeight) {
    if (path.empty() || pxHeight <= 0) return nullptr;
    TTF_Font*& font = _fonts[{path, pxHeight}];
    if (!font) {
        // Opened close-on-exec ("e"): a font stays open as long as it is used, and no program
        // the game starts (the web page opener) should get it.
        if (std::FILE* f = std::fopen(path.c_str(), "rbe")) {
            if (SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE)) font = TTF_OpenFontRW(rw, 1, pxHeight);
            else std::fclose(f);
        }
    }
    return font;
}

SDL_Texture* SdlVideo::TextTexture(const std::string& text, int pxHeight, int& w, int& h) {
    if (_fontPath.empty() || pxHeight <= 0) return nullptr;
    return LineTexture(_fontPath, std::min(pxHeight, 512), text, w, h);
}

SDL_Texture* SdlVideo::LineTexture(const std::string& fontPath, int pxHeight, const std::string& text, int& w, int& h) {
    if (text.empty()) return nullptr;
    const std::string key = "ui:" + fontPath + ":" + std::to_string(pxHeight) + ":" + text;
    if (auto it = _textures.find(key); it != _textures.end()) {
        _lru.splice(_lru.begin(), _lru, it->second.lru);
        SDL_QueryTexture(it->second.texture, nullptr, nullptr, &w, &h);
        return it->second.texture;
    }
    TTF_Font* font = Font(fontPath, pxHeight);
    if (!font) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Texture* tex = MakeTexture(s);
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    Keep(key, tex);
    SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
    return tex;
}

void SdlVideo::Draw(const DrawList& list, const SpriteCatalog& sprites) {
    if (!_renderer) return;
    const Viewport v = viewport();
    _tintsSeen.swap(_tintsSeenBefore);
    _tintsSeen.clear();
    _bakes.clear();
    TakeAhead();
    QueueAhead(list, sprites, v);
    _stats = {};
    _rollLater = false;
    SDL_RenderSetViewport(_renderer, nullptr);
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    const bool column = v.w != outW || v.h != outH;
    const bool field = list.viewHeight > 0;
    // An opaque curtain hides the field, unless overlays are drawn over the curtain as well.
    const bool overlays = list.firstOverlayItem < list.items.size();
    const int cover = v.w > 0 && v.h > 0 && !overlays ? OpaqueCover(list, v) : -1;
    // Each pixel is cleared at most once, and not at all where something opaque is drawn anyway.
    if (column || (!field && cover < 0)) {
        SDL_SetRenderDrawColor(_renderer, 14, 14, 31, 255); // around the portrait column
        SDL_RenderClear(_renderer);
    }
    if (v.w <= 0 || v.h <= 0) return;
    const SDL_Rect vr{v.x, v.y, v.w, v.h};
    if (column) SDL_RenderSetViewport(_renderer, &vr);
    if (cover >= 0) {
        // A curtain over the whole view: what lies under it is not drawn, and the rasters the
        // field will need are made now, a few a frame, instead of on its first visible frame.
        if (field) PlaceField(list, sprites, v, kCoveredRasterBudget);
        _stats.covered = true;
        const SDL_Color c = UiFillColor(list.ui[static_cast<size_t>(cover)]);
        // Opaque: a plain fill, the same pixels as a blend at full alpha for a fraction of its
        // cost on a software renderer (a blended fill reads and mixes every pixel of the view).
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, 255);
        SDL_RenderFillRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        DrawUi(list, sprites, v, static_cast<size_t>(cover) + 1);
        SDL_RenderSetViewport(_renderer, nullptr);
        return;
    }
    if (!field) { // no camera: only the interface
        DrawUi(list, sprites, v, 0);
        SDL_RenderSetViewport(_renderer, nullptr);
        return;
    }
    // A rolled camera: the field is drawn level into a picture of its own and turned at once.
    // In an image of our own the picture is turned where it lies; a window's goes through two
    // pictures of its own.
    const bool rolled = std::fabs(list.cameraRotation) > 0.001f;
    const bool inPlace = rolled && rollInPlace && _surface && _surface->format->BytesPerPixel == 4;
    _rollLater = rolled && (inPlace || (SDL_RenderTargetSupported(_renderer) && RollTargets(v.w, v.h)));
    if (_rollLater && !inPlace) {
        SDL_SetRenderTarget(_renderer, _rollA);
        SDL_RenderSetViewport(_renderer, nullptr);
    }
    PlaceField(list, sprites, v, -1);
    const SDL_Color bg = ToSdl(list.background);
    if (!TilesCover(v)) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    }

    const float ppu = _rasterScale;
    const float halfW = static_cast<float>(v.w) / 2, halfH = static_cast<float>(v.h) / 2;
    const CameraMap cam(list, _rollLater);
    auto toScreen = [&](Vec2 p) { return cam.ToScreen(p, ppu, halfW, halfH); };

    std::vector<SDL_Vertex> verts;
    size_t placed = 0;
    auto drawItem = [&](const DrawItem& d) {
        switch (d.kind) {
        case DrawItem::Kind::Sprite: {
            const Placed& p = _placed[placed++];
            if (!p.tex) break;
            ++_stats.sprites;
            if (p.turned) ++_stats.turned;
            SDL_SetTextureColorMod(p.tex, p.mod.r, p.mod.g, p.mod.b);
            SDL_SetTextureAlphaMod(p.tex, p.mod.a);
            if (!p.turned) {
                if (p.exact) {
                    // The raster's own size: no scaling.
                    if (!CopyBlended(p.tex, p.exactRect, p.mod)) SDL_RenderCopy(_renderer, p.tex, nullptr, &p.exactRect);
                } else SDL_RenderCopyF(_renderer, p.tex, nullptr, &p.dst);
            } else {
                // A turned copy has transparent corners even when the art is opaque.
                SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
                SDL_GetTextureBlendMode(p.tex, &mode);
                if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(p.tex, SDL_BLENDMODE_BLEND);
                SDL_RenderCopyExF(_renderer, p.tex, nullptr, &p.dst, -p.angle, nullptr, SDL_FLIP_NONE);
                if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(p.tex, mode);
            }
            break;
        }
        case DrawItem::Kind::Trail: {
            verts.clear();
            for (size_t i = 0; i + 1 < d.points.size(); ++i) {
                const Vec2 a = d.points[i], b = d.points[i + 1];
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float len = std::sqrt(dx * dx + dy * dy);
                if (len < kTrailMinSegment) continue;
                const Vec2 n{-dy / len, dx / len};
                const Vec2 a1 = a + n * d.halfWidths[i], a2 = a - n * d.halfWidths[i];
                const Vec2 b1 = b + n * d.halfWidths[i + 1], b2 = b - n * d.halfWidths[i + 1];
                const SDL_Color ca = ToSdl(d.colors[i]), cb = ToSdl(d.colors[i + 1]);
                auto vtx = [&](Vec2 p, SDL_Color c) { verts.push_back(SDL_Vertex{toScreen(p), c, SDL_FPoint{0, 0}}); };
                vtx(a1, ca);
                vtx(a2, ca);
                vtx(b1, cb);
                vtx(a2, ca);
                vtx(b2, cb);
                vtx(b1, cb);
            }
            if (!verts.empty())
                SDL_RenderGeometry(_renderer, nullptr, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
            break;
        }
        case DrawItem::Kind::Text: {
            int tw = 0, th = 0;
            SDL_Texture* tex = TextTexture(d.text, static_cast<int>(std::lround(d.fontSize * ppu)), tw, th);
            if (!tex) break;
            const SDL_Color c = ToSdl(d.color);
            SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(tex, c.a);
            const SDL_FPoint centre = toScreen(d.centre);
            const SDL_FRect dst{centre.x - static_cast<float>(tw) / 2, centre.y - static_cast<float>(th) / 2,
                                static_cast<float>(tw), static_cast<float>(th)};
            SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
            break;
        }
        case DrawItem::Kind::Line: {
            const SDL_Color c = ToSdl(d.color);
            SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
            const SDL_FPoint a = toScreen(d.points[0]), b = toScreen(d.points[1]);
            SDL_RenderDrawLineF(_renderer, a.x, a.y, b.x, b.y);
            break;
        }
        }
    };
    // The scene, then the interface, then the full-screen overlays over both (drawn on the
    // finished picture: a roll of the camera leaves them level).
    const size_t overlay = std::min(list.firstOverlayItem, list.items.size());
    for (size_t i = 0; i < overlay; ++i) drawItem(list.items[i]);
    if (_rollLater && inPlace) RollInPlace(list.cameraRotation, v, bg);
    else if (_rollLater) RollPicture(list.cameraRotation, v, bg, column);
    DrawUi(list, sprites, v, 0);
    for (size_t i = overlay; i < list.items.size(); ++i) drawItem(list.items[i]);
    SDL_RenderSetViewport(_renderer, nullptr);
}

// ---- the field's sprites --------------------------------------------------------------------

SdlVideo::CameraMap::CameraMap(const DrawList& list, bool rollLater)
    : centre(list.cameraCentre) {
    // A turned camera (the death shake) turns the whole picture the other way: either every
    // point and sprite here, or the finished picture at once (RollPicture).
    const float rad = -list.cameraRotation * kPi / 180.0f;
    cr = std::cos(rad);
    sr = std::sin(rad);
    turned = !rollLater && std::fabs(list.cameraRotation) > 0.001f;
    spriteRoll = turned ? list.cameraRotation : 0.0f;
}

bool SdlVideo::RollTargets(int w, int h) {
    auto fits = [w, h](SDL_Texture* t) {
        int tw = 0, th = 0;
        return t && SDL_QueryTexture(t, nullptr, nullptr, &tw, &th) == 0 && tw == w && th == h;
    };
    if (fits(_rollA) && fits(_rollB)) return true;
    for (SDL_Texture** t : {&_rollA, &_rollB}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (*t) SDL_SetTextureBlendMode(*t, SDL_BLENDMODE_NONE);
    }
    return _rollA && _rollB;
}

namespace {

// One band of a shear: rows (or columns) [begin, end) of the picture, moved `shift` whole pixels.
struct ShearBand {
    int begin, end, shift;
};

// A turn by `degrees` (the picture's, clockwise on screen) as three shears: x by kx, y by ky,
// x by kx again.
void ShearFactors(float degrees, float& kx, float& ky) {
    const float a = -degrees * kPi / 180.0f; // the picture turns the other way (counter-clockwise, y up)
    kx = -std::tan(a / 2);
    ky = std::sin(a);
}

// The bands of a shear along one side of the picture, `length` pixels long, each as long as a
// shift of one pixel, with its shift (k times its distance from the middle, towards the start:
// up for rows, left for columns) at most `limit` either way. Rows (y up about the centre) slide
// along x by k * y: Bands(h, w, k) shifts them right. Columns slide along y (up) by k * x:
// Bands(w, h, k) shifts them down.
std::vector<ShearBand> Bands(int length, int limit, float k) {
    std::vector<ShearBand> bands;
    const float half = static_cast<float>(length) / 2;
    const int band = std::clamp(static_cast<int>(1.0f / std::max(std::fabs(k), 1e-6f)), 1, length);
    for (int b0 = 0; b0 < length; b0 += band) {
        const int b1 = std::min(length, b0 + band);
        const float offset = half - static_cast<float>(b0 + b1) / 2;
        bands.push_back({b0, b1, std::clamp(static_cast<int>(std::lround(k * offset)), -limit, limit)});
    }
    return bands;
}

// The shears done on the pixels themselves, in place: a region of 32-bit pixels, `pitch` bytes
// a row, what a shift leaves bare set to `fill`.
void ShearRowsInPlace(Uint8* px, int pitch, int w, const std::vector<ShearBand>& bands, Uint32 fill) {
    for (const ShearBand& b : bands)
        for (int r = b.begin; r < b.end; ++r) {
            auto* row = reinterpret_cast<Uint32*>(px + static_cast<ptrdiff_t>(r) * pitch);
            const int d = b.shift, keep = w - std::abs(d);
            if (d > 0) {
                std::memmove(row + d, row, static_cast<size_t>(keep) * 4);
                std::fill(row, row + d, fill);
            } else if (d < 0) {
                std::memmove(row, row - d, static_cast<size_t>(keep) * 4);
                std::fill(row + keep, row + w, fill);
            }
        }
}

void ShearColumnsInPlace(Uint8* px, int pitch, int h, const std::vector<ShearBand>& bands, Uint32 fill) {
    auto at = [px, pitch](int r, int c) {
        return reinterpret_cast<Uint32*>(px + static_cast<ptrdiff_t>(r) * pitch) + c;
    };
    // Bands moving down are copied from the bottom row up, those moving up from the top down, so
    // that no row is overwritten before it is read; row by row, to walk the memory in order.
    for (int r = h - 1; r >= 0; --r)
        for (const ShearBand& b : bands)
            if (b.shift > 0 && r + b.shift < h) std::copy(at(r, b.begin), at(r, b.end), at(r + b.shift, b.begin));
    for (int r = 0; r < h; ++r)
        for (const ShearBand& b : bands)
            if (b.shift < 0 && r + b.shift >= 0) std::copy(at(r, b.begin), at(r, b.end), at(r + b.shift, b.begin));
    for (const ShearBand& b : bands) {
        const int from = b.shift > 0 ? 0 : h + b.shift, to = b.shift > 0 ? b.shift : h;
        for (int r = from; r < to; ++r) std::fill(at(r, b.begin), at(r, b.end), fill);
    }
}

} // namespace

// A turn as three shears (x, then y, then x again), each a few dozen plain copies of bands of
// the picture moved by whole pixels: exact up to half a pixel a pass, and a handful of
// full-picture copies in all, where turning every sprite on its own costs a software renderer
// a rotated copy of each (tiles included).
void SdlVideo::RollPicture(float degrees, const Viewport& v, SDL_Color bg, bool column) {
    float kx = 0, ky = 0;
    ShearFactors(degrees, kx, ky);
    const int w = v.w, h = v.h;
    // Only what the shifted bands leave bare is filled with the background: a fill of the whole
    // picture under copies that cover it again would be a full-picture pass of its own.
    auto fill = [&](const SDL_Rect& r) {
        if (r.w > 0 && r.h > 0) SDL_RenderFillRect(_renderer, &r);
    };
    auto begin = [&] {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
    };
    auto end = [&] { SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND); };
    auto shearX = [&](SDL_Texture* from, float k) {
        begin();
        for (const ShearBand& b : Bands(h, w, k)) {
            const int dx = b.shift;
            const SDL_Rect src{0, b.begin, w, b.end - b.begin}, dst{dx, b.begin, w, b.end - b.begin};
            SDL_RenderCopy(_renderer, from, &src, &dst);
            fill(dx > 0 ? SDL_Rect{0, b.begin, dx, b.end - b.begin} : SDL_Rect{w + dx, b.begin, -dx, b.end - b.begin});
        }
        end();
    };
    auto shearY = [&](SDL_Texture* from, float k) {
        begin();
        for (const ShearBand& b : Bands(w, h, k)) {
            const int dy = b.shift;
            const SDL_Rect src{b.begin, 0, b.end - b.begin, h}, dst{b.begin, dy, b.end - b.begin, h};
            SDL_RenderCopy(_renderer, from, &src, &dst);
            fill(dy > 0 ? SDL_Rect{b.begin, 0, b.end - b.begin, dy} : SDL_Rect{b.begin, h + dy, b.end - b.begin, -dy});
        }
        end();
    };
    SDL_SetRenderTarget(_renderer, _rollB);
    shearX(_rollA, kx);
    SDL_SetRenderTarget(_renderer, _rollA);
    shearY(_rollB, ky);
    SDL_SetRenderTarget(_renderer, nullptr);
    const SDL_Rect vr{v.x, v.y, v.w, v.h};
    if (column) SDL_RenderSetViewport(_renderer, &vr);
    shearX(_rollA, kx);
}

// The same three shears on the image's own pixels, where the field was drawn level: no
// pictures to make or copy between (each is the whole view, which a software renderer clears
// as it makes it: the better part of a frame).
void SdlVideo::RollInPlace(float degrees, const Viewport& v, SDL_Color bg) {
    SDL_RenderFlush(_renderer); // the field's copies are all in the image
    if (SDL_MUSTLOCK(_surface) && SDL_LockSurface(_surface) != 0) return;
    float kx = 0, ky = 0;
    ShearFactors(degrees, kx, ky);
    Uint8* px = static_cast<Uint8*>(_surface->pixels) + static_cast<ptrdiff_t>(v.y) * _surface->pitch +
                static_cast<ptrdiff_t>(v.x) * 4;
    const Uint32 fill = SDL_MapRGBA(_surface->format, bg.r, bg.g, bg.b, 255);
    const std::vector<ShearBand> rows = Bands(v.h, v.w, kx);
    ShearRowsInPlace(px, _surface->pitch, v.w, rows, fill);
    ShearColumnsInPlace(px, _surface->pitch, v.h, Bands(v.w, v.h, ky), fill);
    ShearRowsInPlace(px, _surface->pitch, v.w, rows, fill);
    if (SDL_MUSTLOCK(_surface)) SDL_UnlockSurface(_surface);
}

SDL_FPoint SdlVideo::CameraMap::ToScreen(Vec2 p, float ppu, float halfW, float halfH) const {
    float x = p.x - centre.x, y = p.y - centre.y;
    if (turned) {
        const float rx = x * cr - y * sr, ry = x * sr + y * cr;
        x = rx;
        y = ry;
    }
    return SDL_FPoint{halfW + x * ppu, halfH - y * ppu};
}

void SdlVideo::PlaceField(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v, double budgetMs) {
    const float ppu = static_cast<float>(v.h) / list.viewHeight; // pixels per world unit
    if (std::fabs(ppu - _rasterScale) > 1e-3f) {
        DropTextures(); // a new window size: rasterise afresh at the new scale
        _rasterScale = ppu;
    }
    const float halfW = static_cast<float>(v.w) / 2, halfH = static_cast<float>(v.h) / 2;
    const CameraMap cam(list, _rollLater);
    const Uint64 start = SDL_GetPerformanceCounter();
    const double msPerTick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    _placed.clear();
    // What every sprite needs, first: the rasters not made yet are made together.
    struct Want {
        const DrawItem* item;
        float w, h; // drawn size in pixels
        RasterRequest raster;
    };
    std::vector<Want> wants;
    for (const DrawItem& d : list.items) {
        if (d.kind != DrawItem::Kind::Sprite) continue;
        Want& want = wants.emplace_back(Want{&d, 0, 0, {}});
        const SpriteInfo* info = sprites.Find(d.sprite);
        if (!info || info->path.empty()) continue;
        const float w = std::fabs(d.size.x) * ppu, h = std::fabs(d.size.y) * ppu;
        if (w < 0.5f || h < 0.5f) continue;
        // Rasterised at the sprite's own size (a scale animation does not rasterise again),
        // or at the drawn size when that is much larger, so enlarged art stays sharp.
        float rw = d.baseSize.x * ppu, rh = d.baseSize.y * ppu;
        if (rw <= 0 || rh <= 0 || w > rw * 1.5f || h > rh * 1.5f || w < rw * 0.5f || h < rh * 0.5f) {
            rw = w;
            rh = h;
        }
        // A tint held from one frame to the next is baked into a raster of its own: a tinted copy
        // is the slowest blit a software renderer has. Tints that change every frame (fades)
        // stay a modulation.
        const SDL_Color tint = HeldTint(d.sprite, RasterStep(rw), RasterStep(rh), ToSdl(d.color));
        want.w = w;
        want.h = h;
        want.raster = {d.sprite,     info->path,   RasterStep(rw),   RasterStep(rh),
                       d.size.x < 0, d.size.y < 0, ui::Look::Normal, tint};
    }
    {
        std::vector<RasterRequest*> tinted;
        for (Want& want : wants) tinted.push_back(&want.raster);
        PaceBakes(tinted);
    }
    if (budgetMs < 0) {
        std::vector<RasterRequest> rasters;
        for (const Want& want : wants)
            if (want.raster.w > 0) rasters.push_back(want.raster);
        MakeRasters(rasters);
    }
    for (const Want& want : wants) {
        const DrawItem& d = *want.item;
        Placed& p = _placed.emplace_back();
        if (budgetMs >= 0 && static_cast<double>(SDL_GetPerformanceCounter() - start) * msPerTick > budgetMs) break;
        if (want.raster.w <= 0) continue;
        const float w = want.w, h = want.h;
        const SDL_Color c = ToSdl(d.color), tint = want.raster.tint;
        p.tex = SpriteTexture(want.raster);
        if (!p.tex) continue;
        const bool baked = Tints(tint);
        p.mod = baked ? SDL_Color{255, 255, 255, c.a} : c;
        const SDL_FPoint centre = cam.ToScreen(d.centre, ppu, halfW, halfH);
        p.dst = {centre.x - w / 2, centre.y - h / 2, w, h};
        int texW = 0, texH = 0;
        SDL_QueryTexture(p.tex, nullptr, nullptr, &texW, &texH);
        p.angle = d.rotation - cam.spriteRoll;
        p.turned = std::fabs(p.angle) >= 0.01f;
        p.exact =
            !p.turned && std::fabs(w - static_cast<float>(texW)) < 1 && std::fabs(h - static_cast<float>(texH)) < 1;
        // Two tiles that meet at a half pixel (the field's two halves at the middle of a view of
        // an odd width) must round their shared edge the same way, or a column between them is
        // left undrawn: a half rounds up (not away from zero, as lround does), and a hair's
        // worth of float error either side of it rounds up too.
        if (p.exact) {
            auto snap = [](float v) { return static_cast<int>(std::floor(v + 0.5f + 1e-3f)); };
            p.exactRect = {snap(p.dst.x), snap(p.dst.y), texW, texH};
        }
        if (p.exact && p.mod.r == 255 && p.mod.g == 255 && p.mod.b == 255 && p.mod.a == 255) {
            SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
            SDL_GetTextureBlendMode(p.tex, &mode);
            p.opaqueCopy = mode == SDL_BLENDMODE_NONE;
        }
    }
}

SDL_Color SdlVideo::HeldTint(const std::string& sprite, int pxW, int pxH, SDL_Color c) {
    if (c.r == 255 && c.g == 255 && c.b == 255) return c;
    const uint64_t seen = (static_cast<uint64_t>(std::hash<std::string>{}(sprite)) << 24) ^
                          (static_cast<uint64_t>(c.r) << 16 | static_cast<uint64_t>(c.g) << 8 | c.b) ^
                          (static_cast<uint64_t>(pxW) << 40) ^ (static_cast<uint64_t>(pxH) << 52);
    _tintsSeen.insert(seen);
    return _tintsSeenBefore.count(seen) ? SDL_Color{c.r, c.g, c.b, 255} : SDL_Color{255, 255, 255, 255};
}

void SdlVideo::PaceBakes(const std::vector<RasterRequest*>& wanted) {
    // The largest first: a large modulated copy costs the most, a small one hardly anything.
    std::vector<std::pair<std::string, int>> fresh;
    for (const RasterRequest* r : wanted) {
        if (!Tints(r->tint)) continue;
        std::string key = r->Key();
        if (_textures.count(key) || _bakes.count(key)) continue;
        fresh.emplace_back(std::move(key), r->w * r->h);
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (auto& f : fresh) {
        if (_bakes.size() >= kBakesPerFrame) break;
        _bakes.insert(std::move(f.first));
    }
    for (RasterRequest* r : wanted) PaceBake(*r);
}

void SdlVideo::PaceBake(RasterRequest& r) const {
    if (!Tints(r.tint)) return;
    const std::string key = r.Key();
    if (!_bakes.count(key) && !_textures.count(key))
        r.tint = {255, 255, 255, 255}; // modulated this time: the same pixels
}

bool SdlVideo::TilesCover(const Viewport& v) const {
    // Rows of opaque copies as wide as the view, stacked from its top to its bottom (the field's
    // tiles), hide whatever was there before.
    std::vector<std::pair<int, int>> rows;
    for (const Placed& p : _placed)
        if (p.opaqueCopy && p.exactRect.x <= 0 && p.exactRect.x + p.exactRect.w >= v.w)
            rows.emplace_back(p.exactRect.y, p.exactRect.y + p.exactRect.h);
    std::sort(rows.begin(), rows.end());
    int covered = 0; // rows [0, covered) are hidden
    for (const auto& [top, bottom] : rows) {
        if (top > covered) return false;
        covered = std::max(covered, bottom);
    }
    return covered >= v.h;
}

// ---- interface ------------------------------------------------------------------------------

void SdlVideo::DrawUi(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v, size_t first) {
    if (list.ui.empty() || !(list.uiScreen.x > 0 && list.uiScreen.y > 0)) return;
    // The list was laid out for a screen of uiScreen pixels; the column may have another size.
    const float sx = static_cast<float>(v.w) / list.uiScreen.x, sy = static_cast<float>(v.h) / list.uiScreen.y;
    // A window that opens brings its art all at once: made together before anything is drawn.
    std::vector<RasterRequest> rasters;
    for (size_t i = first; i < list.ui.size(); ++i)
        if (RasterRequest r; UiRaster(list.ui[i], sprites, sx, sy, r, true, false)) rasters.push_back(std::move(r));
    {
        std::vector<RasterRequest*> tinted;
        for (RasterRequest& r : rasters) tinted.push_back(&r);
        PaceBakes(tinted); // the images below ask again as they are drawn, and get the same
    }
    MakeRasters(rasters);
    bool clipping = false;
    for (size_t i = first; i < list.ui.size(); ++i) {
        const UiDrawItem& d = list.ui[i];
        ++_stats.ui;
        // A mask's clip, in the column's pixels (SDL's clip rect is relative to the viewport).
        if (d.clipped) {
            const int x0 = static_cast<int>(std::floor(d.clip.x * sx)),
                      x1 = static_cast<int>(std::ceil((d.clip.x + d.clip.w) * sx));
            const int y0 = static_cast<int>(std::floor(static_cast<float>(v.h) - (d.clip.y + d.clip.h) * sy));
            const int y1 = static_cast<int>(std::ceil(static_cast<float>(v.h) - d.clip.y * sy));
            const SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
            SDL_RenderSetClipRect(_renderer, &clip);
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(_renderer, nullptr);
            clipping = false;
        }
        if (d.kind == UiDrawItem::Kind::Image) DrawUiImage(d, sprites, sx, sy, static_cast<float>(v.h));
        else DrawUiText(d, sx, sy, static_cast<float>(v.h));
    }
    if (clipping) SDL_RenderSetClipRect(_renderer, nullptr);
}

SDL_Color SdlVideo::UiFillColor(const UiDrawItem& d) {
    SDL_Color c = ToSdl(d.color);
    if (d.look == ui::Look::BlackAndWhite) c.r = c.g = c.b = static_cast<Uint8>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
    return c;
}

int SdlVideo::OpaqueCover(const DrawList& list, const Viewport& v) {
    if (!(list.uiScreen.x > 0 && list.uiScreen.y > 0)) return -1;
    const float sx = static_cast<float>(v.w) / list.uiScreen.x, sy = static_cast<float>(v.h) / list.uiScreen.y;
    for (size_t i = list.ui.size(); i-- > 0;) {
        const UiDrawItem& d = list.ui[i];
        // A plain, unturned, wholly opaque rectangle of colour over the whole view.
        if (d.kind != UiDrawItem::Kind::Image || !d.sprite.empty() || std::fabs(d.rotation) > 0.01f) continue;
        if (!(d.fillMethod == ui::FillMethod::None || d.fillAmount >= 1) || UiFillColor(d).a != 255) continue;
        const float x0 = (d.centre.x - d.size.x / 2) * sx, x1 = (d.centre.x + d.size.x / 2) * sx;
        const float y0 = (d.centre.y - d.size.y / 2) * sy, y1 = (d.centre.y + d.size.y / 2) * sy;
        const float slack = 0.5f; // pixels; a stretch over the screen may come out a hair short
        if (x0 <= slack && y0 <= slack && x1 >= static_cast<float>(v.w) - slack &&
            y1 >= static_cast<float>(v.h) - slack)
            return static_cast<int>(i);
    }
    return -1;
}

bool SdlVideo::UiRaster(const UiDrawItem& d, const SpriteCatalog& sprites, float sx, float sy, RasterRequest& out,
                        bool held, bool paced) {
    const float w = d.size.x * sx, h = d.size.y * sy;
    if (d.kind != UiDrawItem::Kind::Image || d.sprite.empty() || w < 0.5f || h < 0.5f) return false;
    const SpriteInfo* info = sprites.Find(d.sprite);
    if (!info || info->path.empty()) return false;
    const bool whole = d.fillMethod == ui::FillMethod::None || d.fillAmount >= 1;
    const ui::Look rasterLook = d.look == ui::Look::Closed ? ui::Look::Normal : d.look;
    // Rasterised for the laid-out size, so that a press or pop animation does not rasterise
    // again, unless the drawing is much larger or smaller than that.
    float rw = d.baseSize.x * sx, rh = d.baseSize.y * sy;
    if (rw <= 0 || rh <= 0 || w > rw * 1.5f || h > rh * 1.5f || w < rw * 0.5f || h < rh * 0.5f) {
        rw = w;
        rh = h;
    }
    // A whole image's held tint is baked like the field's (a fill's triangles carry it).
    const char* lookKey = rasterLook == ui::Look::BlackAndWhite ? "/g" : rasterLook == ui::Look::Silhouette ? "/s" : "";
    const SDL_Color tint = whole && held ? HeldTint(d.sprite + lookKey, RasterStep(rw), RasterStep(rh), ToSdl(d.color))
                                         : SDL_Color{255, 255, 255, 255};
    out = {d.sprite, info->path, RasterStep(rw), RasterStep(rh), false, false, rasterLook, tint};
    if (paced) PaceBake(out);
    return true;
}

void SdlVideo::DrawUiImage(const UiDrawItem& d, const SpriteCatalog& sprites, float sx, float sy, float viewH) {
    const float w = d.size.x * sx, h = d.size.y * sy;
    if (w < 0.5f || h < 0.5f) return;
    const bool grey = d.look == ui::Look::BlackAndWhite;
    const bool whole = d.fillMethod == ui::FillMethod::None || d.fillAmount >= 1;
    SDL_Color c = ToSdl(d.color);
    SDL_Color tint{255, 255, 255, 255};
    SDL_Texture* tex = nullptr;
    if (!d.sprite.empty()) {
        RasterRequest r;
        if (!UiRaster(d, sprites, sx, sy, r)) return;
        tint = r.tint;
        tex = SpriteTexture(r);
        if (!tex) return;
        if (Tints(tint)) c = {255, 255, 255, c.a};
    }
    if (grey && !tex) c.r = c.g = c.b = static_cast<Uint8>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
    const SDL_FPoint centre{d.centre.x * sx, viewH - d.centre.y * sy};
    const bool turned = std::fabs(d.rotation) > 0.01f;

    if (whole && !tex) {
        if (turned || !FillBlended(SDL_FRect{centre.x - w / 2, centre.y - h / 2, w, h}, c))
            FillTurnedRect(_renderer, centre, w, h, d.rotation, c);
        return;
    }
    // Interface art may be see-through (a dimmed button) even when the raster is opaque.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &mode);
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (whole) {
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
        int texW = 0, texH = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
        if (!turned && !d.mirrored && std::fabs(w - static_cast<float>(texW)) < 1 &&
            std::fabs(h - static_cast<float>(texH)) < 1) {
            // Drawn at the raster's own size: a plain copy to whole pixels, not a scaled one
            // (a size a hair off the raster's would send every pixel through the scaler).
            const SDL_Rect exact{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), texW,
                                 texH};
            if (!CopyBlended(tex, exact, c)) SDL_RenderCopy(_renderer, tex, nullptr, &exact);
        } else if (!turned && !d.mirrored) {
            if (!CopyStretched(tex, dst, c)) SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
        } else
            SDL_RenderCopyExF(_renderer, tex, nullptr, &dst, -d.rotation, nullptr,
                              d.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    } else {
        // A part of the image: the fill's fan of triangles, the same points as texture coordinates.
        const std::vector<Vec2> poly = ui::FillPolygon(d.fillMethod, d.fillAmount, d.fillOrigin, d.fillClockwise);
        if (poly.size() >= 3) {
            const float a = d.rotation * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
            const float mx = d.mirrored ? -1.0f : 1.0f;
            std::vector<SDL_Vertex> verts;
            verts.reserve(poly.size());
            for (const Vec2& p : poly)
                verts.push_back({Around(centre, (p.x - 0.5f) * w * mx, (p.y - 0.5f) * h, cs, sn), c, {p.x, 1 - p.y}});
            std::vector<int> idx;
            for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
            SDL_SetTextureColorMod(tex, 255, 255, 255); // the vertices carry the colour
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_RenderGeometry(_renderer, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                               static_cast<int>(idx.size()));
        }
    }
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(tex, mode);
}

void SdlVideo::DrawUiText(const UiDrawItem& d, float sx, float sy, float viewH) {
    const std::string& path = d.font == "body" ? _bodyFontPath : _fontPath;
    const int px = std::clamp(static_cast<int>(std::lround(d.fontSize * sy)), 1, 512);
    TTF_Font* font = Font(path, px);
    if (!font) return;
    // Lines are rasterised at the laid-out size and the copies scaled, so a pop animation
    // reuses one texture.
    const float kx = d.baseSize.x > 0 ? d.size.x / d.baseSize.x : 1,
                ky = d.baseSize.y > 0 ? d.size.y / d.baseSize.y : 1;
    const float W = d.baseSize.x * sx, H = d.baseSize.y * sy, lineH = d.lineHeight * sy;
    const SDL_FPoint centre{d.centre.x * sx, viewH - d.centre.y * sy};
    const float a = d.rotation * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
    const bool turned = std::fabs(d.rotation) > 0.01f;
    const SDL_Color c = ToSdl(d.color), lc = ToSdl(d.linkColor.WithAlpha(d.linkColor.a * d.color.a));
    for (const ui::TextLine& line : d.lines) {
        int tw = 0, th = 0;
        SDL_Texture* tex = LineTexture(path, px, line.text, tw, th);
        if (!tex) continue;
        const float fw = static_cast<float>(tw), fh = static_cast<float>(th);
        // Aligned by the real width; the breaks are the layout's.
        const float x0 = d.align == ui::TextAlign::Left ? 0 : d.align == ui::TextAlign::Right ? W - fw : (W - fw) / 2;
        const float top = line.top * sy + (lineH - fh) / 2;
        const SDL_FPoint at = Around(centre, (x0 + fw / 2 - W / 2) * kx, (H / 2 - top - fh / 2) * ky, cs, sn);
        const SDL_FRect dst{at.x - fw * kx / 2, at.y - fh * ky / 2, fw * kx, fh * ky};
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        if (turned) SDL_RenderCopyExF(_renderer, tex, nullptr, &dst, -d.rotation, nullptr, SDL_FLIP_NONE);
        else if (!(kx == 1 && ky == 1 &&
                   // whole pixels as SDL's software renderer takes them from a float rect
                   CopyBlended(tex, SDL_Rect{static_cast<int>(dst.x), static_cast<int>(dst.y), tw, th}, c)))
            SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
        // Links: underlined just below the baseline.
        const float thick = std::max(1.0f, static_cast<float>(px) / 14);
        const float under = top + static_cast<float>(TTF_FontAscent(font)) + thick;
        for (const ui::LinkSpan& sp : line.links) {
            int pw = 0, sw = 0;
            if (sp.begin > 0) TTF_SizeUTF8(font, line.text.substr(0, sp.begin).c_str(), &pw, nullptr);
            TTF_SizeUTF8(font, line.text.substr(sp.begin, sp.end - sp.begin).c_str(), &sw, nullptr);
            if (sw <= 0) continue;
            const float ux = x0 + static_cast<float>(pw) + static_cast<float>(sw) / 2 - W / 2;
            const float uy = H / 2 - under - thick / 2;
            FillTurnedRect(_renderer, Around(centre, ux * kx, uy * ky, cs, sn), static_cast<float>(sw) * kx, thick * ky,
                           d.rotation, lc);
        }
    }
}

void SdlVideo::Present() {
    if (_renderer) SDL_RenderPresent(_renderer);
}

bool SdlVideo::SavePng(const std::string& path, std::string& error) const {
    if (!_surface) {
        error = "no image to save";
        return false;
    }
    if (IMG_SavePNG(_surface, path.c_str()) != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool SdlVideo::SaveWindowPng(const std::string& path, std::string& error) const {
    if (!_renderer) {
        error = "no window to read";
        return false;
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = std::string("no picture: ") + SDL_GetError();
        return false;
    }
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!shot) {
        error = std::string("no picture: ") + SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, shot->pixels, shot->pitch) == 0;
    if (!ok) error = std::string("cannot read the window: ") + SDL_GetError();
    if (ok && IMG_SavePNG(shot, path.c_str()) != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        ok = false;
    }
    SDL_FreeSurface(shot);
    return ok;
}

bool SdlVideo::ReadPixels(std::vector<unsigned char>& rgba, int& w, int& h) const {
    w = h = 0;
    if (!_renderer || SDL_GetRendererOutputSize(_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

void SdlVideo::ToggleFullscreen() {
    if (!_window) return;
    const bool full = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace engine::sdl
