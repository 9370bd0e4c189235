#include "engine/backend/sdl/SdlVideo.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/Sprites.h"
#include "engine/ui/ImageFill.h"

namespace engine::sdl {

namespace {

constexpr size_t kMaxTextures = 400;
constexpr int kMaxRaster = 4096; // pixels on a side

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
    if (px >= 64) return std::min(kMaxRaster, static_cast<int>(std::lround(px))); // big art is rarely animated: exact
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
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    bool opaque = true;
    for (int y = 0; y < rgba->h && opaque; ++y) {
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 255) {
                opaque = false;
                break;
            }
    }
    SDL_FreeSurface(rgba);
    return opaque;
}

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

// The surface in shades of grey (perceived brightness), alpha kept; null when it cannot be read.
SDL_Surface* Greyscale(SDL_Surface* s) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            Uint8* p = row + x * 4;
            const int l = (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
            p[0] = p[1] = p[2] = static_cast<Uint8>(l);
        }
    }
    return rgba;
}

SDL_Color ToSdl(Color c) { return SDL_Color{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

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

SdlVideo::SdlVideo() = default;

SdlVideo::~SdlVideo() {
    DropTextures();
    for (auto& [size, font] : _fonts) TTF_CloseFont(font);
    _fonts.clear();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    if (_surface) SDL_FreeSurface(_surface);
    if (TTF_WasInit()) TTF_Quit();
}

bool SdlVideo::InitCommon(std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("fonts: ") + TTF_GetError();
        return false;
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
    SDL_RWops* in = SDL_RWFromFile(svgPath.c_str(), "rb");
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
    out = {(px - static_cast<float>(v.x)) / static_cast<float>(v.w), 1.0f - (py - static_cast<float>(v.y)) / static_cast<float>(v.h)};
    return out.x >= 0 && out.x <= 1 && out.y >= 0 && out.y <= 1;
}

void SdlVideo::DropTextures() {
    for (auto& [key, r] : _textures) SDL_DestroyTexture(r.texture);
    _textures.clear();
    _lru.clear();
}

SDL_Texture* SdlVideo::SpriteTexture(const std::string& name, const std::string& path, int pxW, int pxH, bool flipH,
                                     bool flipV, bool grey) {
    const std::string key = name + "@" + std::to_string(pxW) + "x" + std::to_string(pxH) + (flipH ? "h" : "") +
                            (flipV ? "v" : "") + (grey ? "g" : "");
    if (auto it = _textures.find(key); it != _textures.end()) {
        _lru.splice(_lru.begin(), _lru, it->second.lru);
        return it->second.texture;
    }
    auto text = _svgText.find(path);
    if (text == _svgText.end()) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        text = _svgText.emplace(path, ss.str()).first;
    }
    SDL_Texture* tex = nullptr;
    if (!text->second.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(text->second.data(), static_cast<int>(text->second.size()));
        bool opaque = false;
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, pxW, pxH);
        // Mirrored art gets a mirrored raster: a flipped copy is slow on a software renderer.
        if (s && (flipH || flipV)) Mirror(s, flipH, flipV);
        if (s && grey) {
            SDL_Surface* g = Greyscale(s);
            SDL_FreeSurface(s);
            s = g;
        }
        if (s) {
            opaque = IsOpaque(s);
            tex = SDL_CreateTextureFromSurface(_renderer, s);
            SDL_FreeSurface(s);
        }
        SDL_RWclose(rw);
        // Opaque art (the field's tiles) is copied, not blended: a lot cheaper on a software renderer.
        if (tex) SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    if (!tex) return nullptr;
    Keep(key, tex);
    return tex;
}

void SdlVideo::Keep(const std::string& key, SDL_Texture* tex) {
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
    if (!font) font = TTF_OpenFont(path.c_str(), pxHeight);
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
    SDL_Texture* tex = SDL_CreateTextureFromSurface(_renderer, s);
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
    SDL_RenderSetViewport(_renderer, nullptr);
    SDL_SetRenderDrawColor(_renderer, 14, 14, 31, 255); // around the portrait column
    SDL_RenderClear(_renderer);
    if (v.w <= 0 || v.h <= 0) return;
    const SDL_Rect vr{v.x, v.y, v.w, v.h};
    if (list.viewHeight <= 0) { // no camera: only the interface
        SDL_RenderSetViewport(_renderer, &vr);
        DrawUi(list, sprites, v);
        SDL_RenderSetViewport(_renderer, nullptr);
        return;
    }
    const SDL_Color bg = ToSdl(list.background);
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    if (v.w == outW && v.h == outH) {
        SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(_renderer); // the game fills the window: one clear, no second fill
    }
    const bool column = v.w != outW || v.h != outH;
    if (column) SDL_RenderSetViewport(_renderer, &vr);
    if (column) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    }

    const float ppu = static_cast<float>(v.h) / list.viewHeight; // pixels per world unit
    if (std::fabs(ppu - _rasterScale) > 1e-3f) {
        DropTextures(); // a new window size: rasterise afresh at the new scale
        _rasterScale = ppu;
    }
    const float halfW = static_cast<float>(v.w) / 2, halfH = static_cast<float>(v.h) / 2;
    // A turned camera (the death shake) turns the whole picture the other way.
    const float camRad = -list.cameraRotation * kPi / 180.0f;
    const float cr = std::cos(camRad), sr = std::sin(camRad);
    const bool camTurned = std::fabs(list.cameraRotation) > 0.001f;
    auto toScreen = [&](Vec2 p) {
        float x = p.x - list.cameraCentre.x, y = p.y - list.cameraCentre.y;
        if (camTurned) {
            const float rx = x * cr - y * sr, ry = x * sr + y * cr;
            x = rx;
            y = ry;
        }
        return SDL_FPoint{halfW + x * ppu, halfH - y * ppu};
    };

    std::vector<SDL_Vertex> verts;
    for (const DrawItem& d : list.items) {
        switch (d.kind) {
        case DrawItem::Kind::Sprite: {
            const SpriteInfo* info = sprites.Find(d.sprite);
            if (!info || info->path.empty()) break;
            const float w = std::fabs(d.size.x) * ppu, h = std::fabs(d.size.y) * ppu;
            if (w < 0.5f || h < 0.5f) break;
            // Rasterised at the sprite's own size (a scale animation does not rasterise again),
            // or at the drawn size when that is much larger, so enlarged art stays sharp.
            float rw = d.baseSize.x * ppu, rh = d.baseSize.y * ppu;
            if (rw <= 0 || rh <= 0 || w > rw * 1.5f || h > rh * 1.5f || w < rw * 0.5f || h < rh * 0.5f) {
                rw = w;
                rh = h;
            }
            const bool flipH = d.size.x < 0, flipV = d.size.y < 0;
            SDL_Texture* tex = SpriteTexture(d.sprite, info->path, RasterStep(rw), RasterStep(rh), flipH, flipV);
            if (!tex) break;
            const SDL_Color c = ToSdl(d.color);
            SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(tex, c.a);
            const SDL_FPoint centre = toScreen(d.centre);
            const SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
            int texW = 0, texH = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
            const float angle = d.rotation - list.cameraRotation;
            if (std::fabs(angle) < 0.01f) {
                if (std::fabs(w - static_cast<float>(texW)) < 1 && std::fabs(h - static_cast<float>(texH)) < 1) {
                    // Drawn at the raster's own size: a plain copy, no scaling.
                    const SDL_Rect exact{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), texW, texH};
                    SDL_RenderCopy(_renderer, tex, nullptr, &exact);
                } else {
                    SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
                }
            } else {
                // A turned copy has transparent corners even when the art is opaque.
                SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
                SDL_GetTextureBlendMode(tex, &mode);
                if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                SDL_RenderCopyExF(_renderer, tex, nullptr, &dst, -angle, nullptr, SDL_FLIP_NONE);
                if (mode != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(tex, mode);
            }
            break;
        }
        case DrawItem::Kind::Trail: {
            verts.clear();
            for (size_t i = 0; i + 1 < d.points.size(); ++i) {
                const Vec2 a = d.points[i], b = d.points[i + 1];
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float len = std::sqrt(dx * dx + dy * dy);
                if (len < 1e-5f) continue;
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
    }
    DrawUi(list, sprites, v);
    SDL_RenderSetViewport(_renderer, nullptr);
}

// ---- interface ------------------------------------------------------------------------------

void SdlVideo::DrawUi(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v) {
    if (list.ui.empty() || !(list.uiScreen.x > 0 && list.uiScreen.y > 0)) return;
    // The list was laid out for a screen of uiScreen pixels; the column may have another size.
    const float sx = static_cast<float>(v.w) / list.uiScreen.x, sy = static_cast<float>(v.h) / list.uiScreen.y;
    for (const UiDrawItem& d : list.ui) {
        if (d.kind == UiDrawItem::Kind::Image) DrawUiImage(d, sprites, sx, sy, static_cast<float>(v.h));
        else DrawUiText(d, sx, sy, static_cast<float>(v.h));
    }
}

void SdlVideo::DrawUiImage(const UiDrawItem& d, const SpriteCatalog& sprites, float sx, float sy, float viewH) {
    const float w = d.size.x * sx, h = d.size.y * sy;
    if (w < 0.5f || h < 0.5f) return;
    const bool grey = d.look == ui::Look::BlackAndWhite;
    SDL_Texture* tex = nullptr;
    if (!d.sprite.empty()) {
        const SpriteInfo* info = sprites.Find(d.sprite);
        if (!info || info->path.empty()) return;
        // Rasterised for the laid-out size, so that a press or pop animation does not rasterise
        // again, unless the drawing is much larger or smaller than that.
        float rw = d.baseSize.x * sx, rh = d.baseSize.y * sy;
        if (rw <= 0 || rh <= 0 || w > rw * 1.5f || h > rh * 1.5f || w < rw * 0.5f || h < rh * 0.5f) {
            rw = w;
            rh = h;
        }
        tex = SpriteTexture(d.sprite, info->path, RasterStep(rw), RasterStep(rh), false, false, grey);
        if (!tex) return;
    }
    SDL_Color c = ToSdl(d.color);
    if (grey && !tex) c.r = c.g = c.b = static_cast<Uint8>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
    const SDL_FPoint centre{d.centre.x * sx, viewH - d.centre.y * sy};
    const bool turned = std::fabs(d.rotation) > 0.01f;
    const bool whole = d.fillMethod == ui::FillMethod::None || d.fillAmount >= 1;

    if (whole && !tex) {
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
        if (!turned && !d.mirrored) SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
        else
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
    const float kx = d.baseSize.x > 0 ? d.size.x / d.baseSize.x : 1, ky = d.baseSize.y > 0 ? d.size.y / d.baseSize.y : 1;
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
        else SDL_RenderCopyF(_renderer, tex, nullptr, &dst);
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

void SdlVideo::ToggleFullscreen() {
    if (!_window) return;
    const bool full = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace engine::sdl
