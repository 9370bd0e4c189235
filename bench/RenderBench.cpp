// One whole frame of the endless mode at 1080x1920 (the step and the drawing, ten enemies on
// the field) against a bare SDL2 loop that draws the same sprites at the same sizes through the
// same renderer. The ratio of the two is what the game's own drawing costs on top of SDL's.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/GameScene.h"
#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/SdlVideo.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"
#include "frontend/StartUIController.h"
#include "gameplay/MainGameManager.h"

namespace {

constexpr int kW = 1080, kH = 1920;

struct Field {
    std::string dir;
    std::unique_ptr<engine::Engine> e;
    content::GameScene scene;

    Field() {
        dir = (std::filesystem::temp_directory_path() / "tl-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) dir.clear();
        e = std::make_unique<engine::Engine>();
        e->log.echoToStderr = false;
        e->random.Seed(1);
        e->prefs().Open(dir + "/prefs.dat", engine::PrefsKey::Random());
        e->sprites().LoadFolder(std::string(TL_BENCH_ASSETS) + "/art");
        scene = content::BuildGameScene(*e, nullptr);
        scene.sp->SetTutorialFinished(true);
        e->Step(1.0f / 60);
        MainGameManager& gm = *scene.gm;
        gm._minSpeedTime = gm._maxSpeedTime = 5;
        gm._minSpawnTime = gm._maxSpawnTime = 0.05f;
        for (auto& t : gm._enemyTemplates)
            t = [inner = t](engine::Engine& en) {
                engine::GameObject* g = inner(en);
                g->SetTag("Harmless"); // touching it kills nobody
                return g;
            };
        scene.ui->PongButtonPressed(); // as the endless-mode button does: the menu goes away
        for (int i = 0; i < 60 * 6; ++i) e->Step(1.0f / 60);
    }
    ~Field() {
        e.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// The game's renderer drawing into a 1080x1920 image, the field's camera fitted to it.
bool OpenVideo(Field& f, engine::sdl::SdlVideo& video, benchmark::State& state) {
    std::string error;
    if (!video.OpenImage(kW, kH, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    f.e->mainCamera()->aspect = video.viewport().aspect();
    return true;
}

void BM_GameFrame1080(benchmark::State& state) {
    Field f;
    engine::sdl::SdlVideo video;
    if (!OpenVideo(f, video, state)) return;
    size_t items = 0;
    for (auto _ : state) {
        f.e->Step(1.0f / 60);
        const engine::DrawList list = engine::CollectDrawList(*f.e);
        items = list.items.size();
        video.Draw(list, f.e->sprites());
        video.Present();
    }
    state.counters["draw_items"] = static_cast<double>(items);
}
BENCHMARK(BM_GameFrame1080)->Unit(benchmark::kMillisecond);

// The same sprites, rasterised once at their drawn sizes and blended by a plain SDL loop: one
// clear, one copy per sprite at its own size, with the sprites' tints (colour modulation) or
// without them.
class BareLoop {
public:
    BareLoop(const engine::DrawList& list, const engine::SpriteCatalog& sprites, bool tints) {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        _r = SDL_CreateSoftwareRenderer(_surface);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        const float ppu = kH / list.viewHeight;
        for (const auto& d : list.items) {
            if (d.kind != engine::DrawItem::Kind::Sprite) continue;
            const engine::SpriteInfo* info = sprites.Find(d.sprite);
            if (!info) continue;
            std::ifstream in(info->path, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string svg = ss.str();
            const float w = std::fabs(d.size.x) * ppu, h = std::fabs(d.size.y) * ppu;
            const int pw = static_cast<int>(std::lround(w)), ph = static_cast<int>(std::lround(h));
            SDL_Surface* s = IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())), pw, ph);
            if (!s) continue;
            SDL_Texture* t = SDL_CreateTextureFromSurface(_r, s);
            SDL_FreeSurface(s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            if (tints) {
                SDL_SetTextureColorMod(t, byte(d.color.r), byte(d.color.g), byte(d.color.b));
                SDL_SetTextureAlphaMod(t, byte(d.color.a));
            }
            const float cx = kW / 2.0f + (d.centre.x - list.cameraCentre.x) * ppu;
            const float cy = kH / 2.0f - (d.centre.y - list.cameraCentre.y) * ppu;
            _items.push_back(
                {t, {static_cast<int>(std::lround(cx - w / 2)), static_cast<int>(std::lround(cy - h / 2)), pw, ph}});
        }
    }
    ~BareLoop() {
        for (auto& it : _items) SDL_DestroyTexture(it.tex);
        SDL_DestroyRenderer(_r);
        SDL_FreeSurface(_surface);
    }
    void Frame() {
        SDL_SetRenderDrawColor(_r, 34, 34, 74, 255);
        SDL_RenderClear(_r);
        for (const auto& it : _items) SDL_RenderCopy(_r, it.tex, nullptr, &it.dst);
        SDL_RenderPresent(_r);
    }
    size_t sprites() const { return _items.size(); }

private:
    struct Item {
        SDL_Texture* tex;
        SDL_Rect dst;
    };
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _r = nullptr;
    std::vector<Item> _items;
};

void BM_BareSdlSprites1080(benchmark::State& state) {
    Field f;
    f.e->mainCamera()->aspect = 9.0f / 16.0f;
    BareLoop bare(engine::CollectDrawList(*f.e), f.e->sprites(), false);
    for (auto _ : state) bare.Frame();
    state.counters["sprites"] = static_cast<double>(bare.sprites());
}
BENCHMARK(BM_BareSdlSprites1080)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The game's whole frame against the two bare loops, in turns: twenty frames of each a round,
// the ratios taken round by round and their median reported, so a busy machine slows all three
// alike.
void BM_GameFrameVsBare1080(benchmark::State& state) {
    Field f;
    engine::sdl::SdlVideo video;
    if (!OpenVideo(f, video, state)) return;
    const engine::DrawList first = engine::CollectDrawList(*f.e);
    BareLoop tinted(first, f.e->sprites(), true), plain(first, f.e->sprites(), false);
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& frame) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) frame();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 20;
    };
    std::vector<double> game, withTints, without, toTinted, toPlain;
    for (auto _ : state) {
        const double g = timed([&] {
            f.e->Step(1.0f / 60);
            video.Draw(engine::CollectDrawList(*f.e), f.e->sprites());
            video.Present();
        });
        const double t = timed([&] { tinted.Frame(); });
        const double p = timed([&] { plain.Frame(); });
        game.push_back(g);
        withTints.push_back(t);
        without.push_back(p);
        toTinted.push_back(g / t);
        toPlain.push_back(g / p);
    }
    state.counters["game_ms"] = Median(game);
    state.counters["bare_tinted_ms"] = Median(withTints);
    state.counters["bare_ms"] = Median(without);
    state.counters["ratio_to_bare_tinted"] = Median(toTinted);
    state.counters["ratio_to_bare"] = Median(toPlain);
}
BENCHMARK(BM_GameFrameVsBare1080)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
