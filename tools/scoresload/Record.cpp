// Replays for the submissions load: the demo's bot plays endless runs on a test key's own
// courses (the seed of run N derived from the key as the server derives it), each cut at a
// minute as the verification benchmark's is, and checked once so that the claimed score is the
// one the simulation gives.
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Crypto.h"
#include "app/Options.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "gameplay/MainGameManager.h"
#include "replay/Verify.h"

namespace {

constexpr std::uint32_t kMinute = 60 * 60; // steps

std::optional<replay::Replay> PlayMinute(std::uint64_t seed, int run) {
    std::string dir = (std::filesystem::temp_directory_path() / "tl-scores-load-XXXXXX").string();
    if (!mkdtemp(dir.data())) return std::nullopt;
    std::optional<replay::Recorded> got;
    {
        app::Options o;
        o.headless = true;
        o.seed = static_cast<std::uint64_t>(run);
        o.dataDir = dir;
        o.start = "pong";
        o.echoLog = false;
        o.prefsKeyHex = std::string(64, 'a');
        app::Session s;
        if (s.Setup(o) != 0) return std::nullopt;
        s.scene().sp->SetTutorialFinished(true);
        s.scene().gm->nextRunSeed = seed;
        s.beforeFrame = app::DemoBot();
        s.onRunRecorded = [&got](const replay::Recorded& r) { got = r; };
        while (!got && s.engine().time.unscaledTime < 70) {
            s.Frame();
            if (s.recorder()->current() && s.engine().time.unscaledTime > 62) s.recorder()->Abandon();
        }
        s.Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!got) return std::nullopt;
    replay::Replay r = got->replay;
    if (r.steps > kMinute) {
        r.steps = kMinute;
        std::erase_if(r.inputs, [](const replay::Input& in) { return in.step > kMinute; });
    }
    return r;
}

} // namespace

int MakeReplays(const std::string& dir, int count) {
    scores::CryptoReady();
    std::filesystem::create_directories(dir);
    unsigned char pk[32], sk[64];
    crypto_sign_keypair(pk, sk);
    std::ofstream(dir + "/key") << scores::ToHex(std::string(reinterpret_cast<char*>(sk), 64)) << "\n";
    const std::string key(reinterpret_cast<char*>(pk), 32);
    long steps = 0;
    int made = 0;
    for (int run = 1; run <= count; ++run) {
        const auto r = PlayMinute(scores::EndlessSeed(key, static_cast<std::uint64_t>(run)), run);
        if (!r) continue;
        const std::string bytes = replay::Serialize(*r);
        const replay::Outcome o = replay::Verify(bytes, {});
        if (!o.ok) {
            std::fprintf(stderr, "make-replays: run %d does not verify: %s\n", run, o.error.c_str());
            continue;
        }
        std::ofstream(dir + "/" + std::to_string(run) + "-" + std::to_string(o.score) + ".tlr", std::ios::binary) << bytes;
        steps += o.steps;
        ++made;
    }
    std::printf("make-replays: %d replays in %s, %.1f s played on average\n", made, dir.c_str(),
                made ? static_cast<double>(steps) / made / 60.0 : 0.0);
    return made > 0 ? 0 : 1;
}
