// The demo run: a throwaway player in a temporary folder, one endless run with a bot at the
// controls, and a short report of what happened.
//
// The bot looks ahead: every frame it predicts where the character goes if it keeps running
// and if it turns now (bouncing at the gates as the game does), moves every enemy on along the
// path it has been seen taking, and taps when turning keeps the character clear for longer.
#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/Physics2D.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "gameplay/PongEnemyController.h"

namespace app {

namespace {

struct Box {
    float cx, cy, hw, hh;
};

Box BoxOf(const engine::Collider2D& c) {
    engine::Vec2 lo, hi;
    c.WorldBounds(lo, hi);
    return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2};
}

class Bot {
public:
    void operator()(Session& s) {
        engine::Engine& e = s.engine();
        const content::GameScene& scene = s.scene();
        if (scene.sp->gameState != GameState::GameRunning || scene.character->isDead()) return;
        CharController& ch = *scene.character;
        auto* charCol = ch.gameObject().GetComponent<engine::Collider2D>();
        if (!charCol) return;
        const Box me = BoxOf(*charCol);

        struct Enemy {
            Box box;
            float vx;
        };
        std::vector<Enemy> enemies;
        std::map<const void*, float> seen;
        for (auto* p : e.FindObjectsOfType<PongEnemyController>()) {
            auto* col = p->gameObject().GetComponent<engine::Collider2D>();
            if (!col || p->leaving()) continue;
            const Box b = BoxOf(*col);
            float vx = 0;
            if (auto it = _lastX.find(p); it != _lastX.end() && e.time.deltaTime > 0)
                vx = (b.cx - it->second) / e.time.deltaTime;
            seen[p] = b.cx;
            enemies.push_back({b, vx});
        }
        _lastX = std::move(seen);

        const float keep = ClearTime(me, ch.movingDirection(), ch.moveSpeed, enemies);
        if (keep >= kHorizon) return;
        const float turn = ClearTime(me, -ch.movingDirection(), ch.moveSpeed, enemies);
        if (turn > keep) {
            s.Tap(0.5f, 0.5f);
            ++taps;
        }
    }

    int taps = 0;

private:
    static constexpr float kHorizon = 0.5f; // seconds looked ahead
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kMargin = 0.15f; // world units kept clear around the character

    template <class Enemies>
    static float ClearTime(const Box& me, int dir, float speed, const Enemies& enemies) {
        float y = me.cy;
        float v = static_cast<float>(dir) * speed;
        for (float t = 0; t < kHorizon; t += kStep) {
            y += v * kStep;
            // The gates turn the character round.
            if (y > kTurnTop) {
                y = 2 * kTurnTop - y;
                v = -v;
            } else if (y < kTurnBottom) {
                y = 2 * kTurnBottom - y;
                v = -v;
            }
            for (const auto& en : enemies) {
                const float ex = en.box.cx + en.vx * t;
                if (std::fabs(ex - me.cx) < en.box.hw + me.hw + kMargin &&
                    std::fabs(en.box.cy - y) < en.box.hh + me.hh + kMargin)
                    return t;
            }
        }
        return kHorizon;
    }

    static constexpr float kTurnTop = 7.0f;
    static constexpr float kTurnBottom = -7.3f;
    std::map<const void*, float> _lastX;
};

} // namespace

std::function<void(Session&)> DemoBot() {
    auto bot = std::make_shared<Bot>();
    return [bot](Session& s) { (*bot)(s); };
}

int RunDemo(const Options& given) {
    if (sodium_init() < 0) {
        std::fprintf(stderr, "tumbolunex: the crypto library did not start\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    char pattern[] = "tumbolunex-demo-XXXXXX";
    std::string templ = (dir / pattern).string();
    if (!mkdtemp(templ.data())) {
        std::fprintf(stderr, "tumbolunex: cannot make a temporary folder in %s\n", dir.c_str());
        return 1;
    }
    const std::string folder = templ;

    Options o = given;
    o.headless = true;
    o.dataDir = folder;
    o.start = "pong";
    o.echoLog = false;
    if (!given.runForGiven) o.runFor = 120; // seconds, unless asked otherwise
    // A key that lives only as long as the demo.
    unsigned char key[32];
    randombytes_buf(key, sizeof key);
    static const char* hex = "0123456789abcdef";
    o.prefsKeyHex.clear();
    for (unsigned char b : key) {
        o.prefsKeyHex += hex[b >> 4];
        o.prefsKeyHex += hex[b & 15];
    }
    sodium_memzero(key, sizeof key);

    int code = 0;
    {
        Session session;
        code = session.Setup(o);
        if (code == 0) {
            session.scene().sp->SetTutorialFinished(true);
            Bot bot;
            session.beforeFrame = [&bot](Session& s) { bot(s); };
            engine::Engine& e = session.engine();
            while (!session.finished() && e.time.unscaledTime < o.runFor &&
                   session.scene().sp->gameState != GameState::GameDead) {
                session.Frame();
            }
            const content::GameScene& sc = session.scene();
            const bool died = sc.sp->gameState == GameState::GameDead;
            std::printf("TumboLunex demo: endless run, seed %llu\n", static_cast<unsigned long long>(session.seed()));
            std::printf("  played   %.1f s\n", e.time.unscaledTime);
            std::printf("  taps     %d\n", bot.taps);
            std::printf("  score    %d\n", sc.gm->currentScore);
            std::printf("  coins    %d\n", sc.sp->TotalCoins());
            std::printf("  ended    %s\n", died ? "the character hit an enemy" : "the time was up, still running");
            session.Shutdown();
        }
    }
    std::filesystem::remove_all(folder, ec);
    return code;
}

} // namespace app
