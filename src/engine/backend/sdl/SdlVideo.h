// Drawing the engine's draw list with SDL2's 2D renderer: into a window on the desktop, or into
// an image in memory for screenshots (a software renderer, no display needed).
//
// Art is SVG, rasterised by SDL2_image at the pixel size the frame needs, so it stays sharp at
// any window size. Rasters are kept per sprite and size step and dropped when the window's
// scale changes.
//
// The interface is drawn after the field, over the same portrait column: images as sprite
// copies stretched over their rects (fills cut with triangle fans, the black-and-white look
// from a greyscale raster, the silhouette from a dark one), texts line by line with SDL2_ttf in the display face (League
// Spartan) or the body face (Quicksand). Line textures are white and kept by face, size and
// text; the colour is a modulation, so a text that changes colour costs nothing.
#pragma once

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Math.h"
#include "engine/ui/UiTypes.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {
class SpriteCatalog;
}

namespace engine::sdl {

// The game is drawn into a portrait rectangle of the window: the whole window when it is 9:16
// or narrower, else a 9:16 column centred in it.
struct Viewport {
    int x = 0, y = 0, w = 0, h = 0; // pixels
    float aspect() const { return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 0; }
};
Viewport FitViewport(int windowW, int windowH, float widestAspect = 9.0f / 16.0f);

class SdlVideo {
public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Told, with a line for the log, of art drawn as a plain shape because it is over what art
    // may cost (engine/SvgCheck.h), and of a worker left running at the end; unset: stderr.
    std::function<void(const std::string&)> log;
    // Runs on the worker before each drawing made ahead (tests hold a drawing up with it).
    std::function<void()> beforeDrawingAhead;

    // A resizable, high-DPI aware window with a vsynced renderer.
    bool OpenWindow(const std::string& title, int width, int height, std::string& error);
    // The window's icon from an SVG file; false with `error` when it cannot be drawn.
    bool SetWindowIcon(const std::string& svgPath, std::string& error);
    // An image of the given size in memory, drawn by the software renderer.
    bool OpenImage(int width, int height, std::string& error);

    // Pixels of the drawing surface (larger than the window's size on high-DPI screens).
    void OutputSize(int& w, int& h) const;
    Viewport viewport() const;
    // A window point (in window coordinates, as events give them) as a normalised point of
    // the game's view (0..1 from the bottom left); false when it lies outside the view.
    bool WindowToView(int x, int y, Vec2& out) const;

    void Draw(const DrawList& list, const SpriteCatalog& sprites);
    // For a frame that is not drawn (its picture is on the screen already): what it asks for
    // ahead is still made, and what the workers made is still taken in.
    void DrawAheadOnly(const DrawList& list, const SpriteCatalog& sprites) {
        TakeAhead();
        QueueAhead(list, sprites, viewport());
    }
    void Present();
    // Writes the image (screenshot mode) as PNG.
    bool SavePng(const std::string& path, std::string& error) const;
    // Reads what has been drawn into the window since the last Present and writes it as PNG
    // (call it before Present).
    bool SaveWindowPng(const std::string& path, std::string& error) const;
    // What has been drawn since the last Present, as RGBA bytes row by row from the top.
    bool ReadPixels(std::vector<unsigned char>& rgba, int& w, int& h) const;
    void ToggleFullscreen();
    SDL_Window* window() const { return _window; }

    size_t cachedTextures() const { return _textures.size(); }

    // Image mode: a rolled camera's picture is turned in the image itself (true), or through
    // two pictures of the view's size, as in a window (false: for comparing the two).
    bool rollInPlace = true;
    // Image mode: blended copies at their raster's own size, modulated or not, and translucent
    // fills on whole pixels, are blended by our own loops (true), or by SDL's (false: for
    // comparing the two).
    bool ownBlend = true;

    // What the last Draw did.
    struct DrawStats {
        int sprites = 0;       // sprite copies of the field
        int turned = 0;        // of those, turned copies
        int ui = 0;            // interface items drawn
        int rastersMade = 0;   // rasters and text lines made
        int artRasterised = 0; // of those, art rasterised from its file in this frame (not made ahead or kept)
        bool covered = false;  // an opaque curtain hid the field
        int ownBlends = 0;     // copies and fills blended by our own loops (image mode)
    };
    const DrawStats& lastDraw() const { return _stats; }
    // Waits until the art asked for ahead (DrawList::uiAhead) is made and kept.
    void WaitForAhead();

    // A raster of a sprite's art: its size in pixels, mirrored, in a look, with a tint baked in.
    struct RasterRequest {
        std::string name, path;
        int w = 0, h = 0;
        bool flipH = false, flipV = false;
        ui::Look look = ui::Look::Normal;
        SDL_Color tint{255, 255, 255, 255};
        std::string Key() const; // what the raster is kept under
    };

private:
    static constexpr size_t kRasterHelpers = 3; // threads that help make a frame's new rasters
    // Plain rasters kept. At 1080x1920 the interface asked for ahead (the menu, the chest, the
    // revive offer, the splash) and the chaser come to some 27 MB: a smaller budget drops what
    // was made ahead for the field's art before it is ever shown, and makes it again and again.
    static constexpr size_t kPlainBytes = 48u << 20;
    struct PlainRaster {
        SDL_Surface* surface = nullptr;
        std::list<std::string>::iterator lru;
    };
    static constexpr double kCoveredRasterBudget = 6; // milliseconds a covered frame spends making rasters
    static constexpr size_t kBakesPerFrame = 2;       // tinted rasters a frame makes at most
    struct Raster {
        SDL_Texture* texture = nullptr;
        std::list<std::string>::iterator lru;
    };
    // A sprite of the field as it will be copied this frame.
    struct Placed {
        SDL_Texture* tex = nullptr; // null: nothing to draw
        SDL_FRect dst{};
        SDL_Rect exactRect{}; // when `exact`: the raster's own size, whole pixels
        float angle = 0;      // degrees the copy is turned
        bool turned = false;
        bool exact = false;
        bool opaqueCopy = false;           // an exact, unmodulated copy of opaque art: hides what is under it
        SDL_Color mod{255, 255, 255, 255}; // colour and alpha modulation
    };
    // Where the camera puts world points in the view, and the roll sprites are drawn with.
    // With `rollLater` the field is drawn level and the whole picture is turned afterwards.
    struct CameraMap {
        CameraMap(const DrawList& list, bool rollLater);
        SDL_FPoint ToScreen(Vec2 p, float ppu, float halfW, float halfH) const;
        Vec2 centre;
        float cr = 1, sr = 0;
        bool turned = false;
        float spriteRoll = 0;
    };
    // The picture of the field, drawn level in _rollA, turned into the view by `degrees`.
    bool RollTargets(int w, int h);
    void RollPicture(float degrees, const Viewport& v, SDL_Color background, bool column);
    // The same for the field drawn level in the image itself (image mode), turned where it lies.
    void RollInPlace(float degrees, const Viewport& v, SDL_Color background);
    SDL_Texture* SpriteTexture(const RasterRequest& r);
    // A texture of `s` (which stays the caller's). In image mode its pixels can be read back
    // (a streaming texture: for CopyBlended), elsewhere it is what SDL makes of the surface.
    SDL_Texture* MakeTexture(SDL_Surface* s);
    // `tex` copied at its own size to `at` (in the viewport's pixels) with the modulation `mod`
    // (white: none), blended as SDL blends it, into the image itself: false, drawing nothing, when
    // that cannot be done here (no image of our own, a picture as the target, a texture not
    // blended, not readable or, unmodulated, of another format than the image, or ownBlend off).
    // The caller then asks SDL.
    bool CopyBlended(SDL_Texture* tex, const SDL_Rect& at, SDL_Color mod);
    // `tex` stretched to `dst` (in the viewport's pixels), as SDL's software renderer stretches a
    // linearly filtered texture with a modulation and blending: first scaled by SDL's own linear
    // stretch into a picture the size drawn, then that blended by our own loop. False, drawing
    // nothing, as for CopyBlended, or when the copy is not modulated (SDL's blend is as quick
    // then), the texture is not linearly filtered, the copy is not stretched or it does not lie
    // wholly inside where the renderer draws (SDL then picks its source pixels from the part
    // that shows).
    bool CopyStretched(SDL_Texture* tex, const SDL_FRect& dst, SDL_Color mod);
    // `rect` (in the viewport's pixels) filled with `c`, blended as SDL blends a fill, into the
    // image itself: false, drawing nothing, when that cannot be done here (as for CopyBlended,
    // or a rectangle not on whole pixels, or a draw blend mode other than blending).
    bool FillBlended(const SDL_FRect& rect, SDL_Color c);
    // The renderer's viewport and where it draws (the viewport, cut by the clip when one is set),
    // in the image's pixels.
    void ViewAndClip(SDL_Rect& view, SDL_Rect& clip) const;
    // Rasterises the art of `wanted` not rasterised yet, several at once (the textures are
    // made as they are drawn).
    void MakeRasters(const std::vector<RasterRequest>& wanted);
    void Say(const std::string& line) const;
    const std::string& SvgText(const std::string& path);
    // A texture of `s` kept under `key`; null when it cannot be made. `s` stays the caller's.
    SDL_Texture* KeepRaster(const std::string& key, SDL_Surface* s);
    // The texture for `r` made from its plain raster and kept under `key`.
    SDL_Texture* FinishAndKeep(const std::string& key, SDL_Surface* plain, const RasterRequest& r);
    // Plain rasters (the art at a size, before mirroring, looks and tints) of late, kept up to
    // kPlainBytes so that the other rasters of the same art and size need no rasterising.
    static std::string PlainKey(const RasterRequest& r);
    SDL_Surface* FindPlain(const std::string& key);
    void KeepPlain(const std::string& key, SDL_Surface* s); // takes `s`
    void DropPlain();
    SDL_Texture* TextTexture(const std::string& text, int pxHeight, int& w, int& h);
    SDL_Texture* LineTexture(const std::string& fontPath, int pxHeight, const std::string& text, int& w, int& h);
    TTF_Font* Font(const std::string& path, int pxHeight);
    void Keep(const std::string& key, SDL_Texture* tex);
    // Finds each field sprite's raster (making those not made yet, within `budgetMs` when not
    // negative) and where it goes, into _placed.
    void PlaceField(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v, double budgetMs);
    bool TilesCover(const Viewport& v) const;
    // The tint to bake into a raster of `sprite` at this size: `c` itself when the same tint was
    // drawn the frame before (it is held), else white (a fade changes every frame: modulated).
    SDL_Color HeldTint(const std::string& sprite, int pxW, int pxH, SDL_Color c);
    // A tint baked anew costs a copy of its raster or two: a frame bakes a few (the window or
    // menu that has just come up has a dozen), the largest first, and the rest of its held tints
    // stay a modulation, the same pixels, until a later frame bakes them. PaceBakes chooses
    // among a frame's rasters and turns white those not chosen; PaceBake turns `r` white unless
    // it was chosen (or is made already).
    void PaceBakes(const std::vector<RasterRequest*>& wanted);
    void PaceBake(RasterRequest& r) const;
    // The topmost interface item that hides the whole view, or -1.
    static int OpaqueCover(const DrawList& list, const Viewport& v);
    static SDL_Color UiFillColor(const UiDrawItem& d);
    void DrawUi(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v, size_t first);
    // The raster an interface image is drawn from; false when it has none (a plain colour, no art).
    // With `held` false the tint is left out (and not noted as seen): the plain raster. With
    // `paced` false a held tint is kept even when this frame bakes no more (see PaceBakes).
    bool UiRaster(const UiDrawItem& d, const SpriteCatalog& sprites, float sx, float sy, RasterRequest& out,
                  bool held = true, bool paced = true);
    // The interface that may show soon (DrawList::uiAhead): the plain rasters of its art are
    // made on a worker thread, and kept as they come in.
    struct AheadWorker;
    void QueueAhead(const DrawList& list, const SpriteCatalog& sprites, const Viewport& v);
    void TakeAhead();
    void StopAhead();
    void DrawUiImage(const UiDrawItem& d, const SpriteCatalog& sprites, float sx, float sy, float viewH);
    void DrawUiText(const UiDrawItem& d, float sx, float sy, float viewH);
    void DropTextures();
    bool InitCommon(std::string& error);

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Surface* _surface = nullptr; // image mode
    std::unordered_map<std::string, Raster> _textures;
    std::list<std::string> _lru;                         // most recently used first
    bool _fontLibraryHeld = false;                       // this video has its own TTF_Init to give back
    std::map<std::string, std::string> _svgText;         // file contents by path
    std::unordered_map<std::string, PlainRaster> _plain; // by PlainKey
    std::list<std::string> _plainLru;                    // most recently used first
    size_t _plainBytes = 0;
    std::unique_ptr<AheadWorker> _ahead;                     // started when there is art to make ahead
    std::unordered_set<std::string> _aheadAsked;             // plain keys asked of it and not dropped since
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts; // by file and pixel height
    std::string _fontPath;                                   // the display face (also the field's labels)
    std::string _bodyFontPath;                               // the body face of the interface
    float _rasterScale = 0;                                  // pixels per world unit the rasters were made for
    std::vector<Placed> _placed;
    SDL_Texture* _rollA = nullptr; // the level picture during a roll, and the pass between shears
    SDL_Texture* _rollB = nullptr;
    bool _rollLater = false; // this frame's field is drawn level, then turned
    DrawStats _stats;
    std::unordered_set<uint64_t> _tintsSeen, _tintsSeenBefore; // tinted rasters drawn this frame and the one before
    std::unordered_set<std::string> _bakes;                    // tinted rasters this frame may make (PaceBake)
};

} // namespace engine::sdl
