// Load for the score server's figures (scripts/scores-bench.sh runs it; not a test):
//
//   tumbolunex-scores-load fill --db URL --players N     N players with an endless best each,
//                                                         a tenth of them on today's daily board
//   tumbolunex-scores-load reads --port P --players N --seconds S --threads T
//                                                         top 100, ten around a player, the daily
//   tumbolunex-scores-load make-replays --dir DIR --count N
//                                                         N minutes of the demo's bot on a new key's
//                                                         own courses, for `submits`
//   tumbolunex-scores-load submits --port P --replays DIR --seconds S --threads T
//                                                         registers the key, submits its replays
//
// It prints requests per second and the latency percentiles of what it sent.
#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Boards.h"
#include "Crypto.h"
#include "Db.h"
#include "Requests.h"
#include "Store.h"

int MakeReplays(const std::string& dir, int count); // Record.cpp

namespace {

using Clock = std::chrono::steady_clock;

// Looks for the name and returns the word after it. The first match wins, and the bound i + 1
// keeps a name that stands last, with no value after it, from reading past the end: it gives the
// fallback.
std::string Arg(const std::vector<std::string>& args, const std::string& name, const std::string& fallback) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

// Writes the rows with plain SQL instead of registering players one by one. The store is opened
// and closed first because the inserts below need its tables to exist.
int Fill(const std::string& url, long players) {
    { scores::Store store(url, 1); } // the schema
    auto db = scores::OpenDb(url);
    const bool pg = db->Kind() == "postgresql";
    const std::string n = std::to_string(players);
    const std::string day = scores::UtcDay(std::time(nullptr));
    // Counts from 1 to n inside the database, so one statement makes all the players without a
    // round trip for each. The first row comes before the test on n, so n = 0 still yields one
    // player.
    const std::string series = "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") ";
    // The player's number as 64 hex digits, 255 being 62 zeros and then ff. Reads builds its keys
    // in the same form, so the two must change together.
    const std::string key = pg ? "lpad(to_hex(i), 64, '0')" : "printf('%064x', i)";
    const auto t0 = Clock::now();
    db->Query(db->BeginWrite());
    // Names run from 1000 to 9999 and repeat every 9000 players.
    db->Query(series + "INSERT INTO players (pubkey, name, created) SELECT " + key +
              ", 'Lunex-' || (1000 + i % 9000), 0 FROM s");
    // Scores spread over 0..19999 with many ties, as a game's are.
    db->Query("INSERT INTO best (board, player, score, run, at, flagged) SELECT 'endless', id, (id * 7919) % 20000, 0, "
              "id, 0 FROM players");
    // Every tenth id gets a daily score from 0 to 2999: id 10 gives 1047290 % 3000 = 290.
    db->Query("INSERT INTO best (board, player, score, run, at, flagged) SELECT 'daily:" + day +
              "', id, (id * 104729) % 3000, 0, id, 0 FROM players WHERE id % 10 = 0");
    // The counts are derived from best, so both boards must be filled before this runs.
    db->Query("INSERT INTO score_counts (board, score, n) SELECT board, score, COUNT(*) FROM best GROUP BY board, score");
    // A bucket spans 64 scores: 130 >> 6 is 2, the bucket for 128 to 191.
    db->Query("INSERT INTO bucket_counts (board, bucket, n) SELECT board, score >> 6, COUNT(*) FROM best GROUP BY "
              "board, score >> 6");
    db->Query("COMMIT");
    // Refreshes PostgreSQL's planner statistics, which would otherwise not yet reflect the bulk
    // load.
    if (pg) db->Query("ANALYZE");
    std::printf("fill: %ld players in %.1f s (%s)\n", players,
                std::chrono::duration<double>(Clock::now() - t0).count(), std::string(db->Kind()).c_str());
    return 0;
}

// One per thread, so the workers record without a lock. A failed request has its time in ms as
// well as its count in failed.
struct Result {
    std::vector<double> ms;
    long failed = 0;
};

void Report(const char* what, std::vector<Result>& results, double seconds) {
    std::vector<double> all;
    long failed = 0;
    for (auto& r : results) {
        all.insert(all.end(), r.ms.begin(), r.ms.end());
        failed += r.failed;
    }
    std::sort(all.begin(), all.end());
    // Takes the sample at index p * size, rounded down: of 50 samples, p99 is index 49, the
    // slowest. The empty case is tested first because size() - 1 would wrap round.
    const auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))]; };
    std::printf("%s: %.0f requests/s over %.0f s, p50 %.2f ms, p99 %.2f ms, max %.2f ms, %ld failed\n", what,
                static_cast<double>(all.size()) / seconds, seconds, pct(0.5), pct(0.99), all.empty() ? 0.0 : all.back(),
                failed);
}

// Each thread sends its next request only when the last one has returned, so the thread count sets
// how many are in flight at once.
int Reads(int port, long players, double seconds, int threads) {
    // Sized before any thread starts, since the workers hold references into it.
    std::vector<Result> results(static_cast<std::size_t>(threads));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            // Seeded with the thread's index, so each run asks for the same sequence of players.
            std::mt19937 rng(static_cast<unsigned>(t));
            Result& r = results[static_cast<std::size_t>(t)];
            for (long k = 0; Clock::now() < end; ++k) {
                std::string path;
                switch (k % 3) {
                case 0: path = "/v1/boards/endless?top=100"; break;
                case 1: {
                    char key[65];
                    // Picks a player from 1 to players, which must be at least 1 and no more than
                    // Fill inserted. The buffer holds 64 digits and the closing zero.
                    std::snprintf(key, sizeof key, "%064lx", 1 + static_cast<long>(rng() % static_cast<unsigned long>(players)));
                    path = std::string("/v1/boards/endless?top=0&key=") + key;
                    break;
                }
                default: path = "/v1/boards/daily?top=100"; break;
                }
                const auto t0 = Clock::now();
                auto res = c.Get(path.c_str());
                r.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!res || res->status != 200) ++r.failed;
            }
        });
    // Report reads every thread's results, so all must have finished.
    for (auto& t : ts) t.join();
    Report("reads", results, seconds);
    return 0;
}

struct Keys {
    unsigned char pk[32], sk[64];
    // The length is given because a raw key may contain zero bytes.
    std::string Key() const { return std::string(reinterpret_cast<const char*>(pk), 32); }
    std::string Sign(const std::string& m) const {
        unsigned char sig[64];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(m.data()), m.size(), sk);
        return scores::ToHex(std::string(reinterpret_cast<const char*>(sig), 64));
    }
};

// Replays in DIR are named RUN-SCORE.tlr, recorded for the key in DIR/key (the 64-byte
// secret key, hex): the load registers that key and sends each replay once.
int Submits(int port, const std::string& dir, double seconds, int threads) {
    scores::CryptoReady();
    std::ifstream kf(dir + "/key");
    std::string skHex;
    kf >> skHex;
    auto sk = scores::FromHex(skHex, 64);
    if (!sk) {
        std::fprintf(stderr, "submits: %s/key: not a secret key\n", dir.c_str());
        return 1;
    }
    Keys keys;
    std::memcpy(keys.sk, sk->data(), 64);
    // The key file holds only the secret key, and the public half is taken from it.
    crypto_sign_ed25519_sk_to_pk(keys.pk, keys.sk);
    struct Run {
        std::uint64_t run;
        std::int64_t score;
        std::string bytes;
    };
    std::vector<Run> runs;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".tlr") continue;
        unsigned long long run = 0;
        long long score = 0;
        // A stem of 12-3400 is run 12 with score 3400; other names are skipped.
        if (std::sscanf(e.path().stem().c_str(), "%llu-%lld", &run, &score) != 2) continue;
        std::ifstream in(e.path(), std::ios::binary);
        // Replays are read into memory before the clock starts, so disk time stays out of the
        // figures.
        runs.push_back({run, score, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    httplib::Client c0("127.0.0.1", port);
    auto ch = c0.Get("/v1/challenge");
    if (!ch) return 1;
    // A body that is not JSON throws, and main reports it.
    const std::string challenge = nlohmann::json::parse(ch->body)["challenge"];
    auto reg = c0.Post("/v1/register",
                       nlohmann::json{{"key", scores::ToHex(keys.Key())}, {"challenge", challenge},
                                      {"signature", keys.Sign(scores::RegisterMessage(challenge))}}
                           .dump(),
                       "application/json");
    if (!reg || reg->status != 200) return 1;
    std::vector<Result> results(static_cast<std::size_t>(threads));
    // Each next++ hands out a different index, so no two threads send the same replay.
    std::atomic<std::size_t> next{0};
    std::atomic<long> refused{0};
    const auto t0all = Clock::now();
    const auto end = t0all + std::chrono::duration<double>(seconds);
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
        ts.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            Result& r = results[static_cast<std::size_t>(t)];
            for (std::size_t i = next++; i < runs.size() && Clock::now() < end; i = next++) {
                // The signature covers this struct, so the JSON fields must carry the same values;
                // key and replay are raw here and encoded only in the body.
                scores::RunSubmission s;
                s.key = keys.Key();
                s.run = runs[i].run;
                s.score = runs[i].score;
                s.replay = runs[i].bytes;
                const std::string body = nlohmann::json{{"key", scores::ToHex(s.key)}, {"mode", "endless"}, {"run", s.run},
                                                        {"score", s.score}, {"replay", scores::ToBase64(s.replay)},
                                                        {"signature", keys.Sign(scores::RunMessage(s))}}
                                             .dump();
                // Signing and encoding are already done, so only the request is timed.
                const auto t0 = Clock::now();
                auto res = c.Post("/v1/runs", body, "application/json");
                r.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!res) ++r.failed;
                else if (res->status != 200) {
                    // The increment returns the old value, so just one thread sees 0 and prints.
                    if (refused++ == 0) std::fprintf(stderr, "submits: refused: %d %s\n", res->status, res->body.c_str());
                    ++r.failed;
                }
            }
        });
    for (auto& t : ts) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - t0all).count();
    // The replays may run out early: 300 sent in 2 s of an allowed 10 is reported as 150
    // requests/s, not 30.
    Report("submits", results, std::min(seconds, took));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr, "usage: tumbolunex-scores-load fill|reads|submits ...\n");
        return 2;
    }
    // Catches what std::stoi and its kin throw on a malformed number, as well as errors from the
    // commands on this thread.
    try {
        const std::string& what = args[0];
        if (what == "make-replays") return MakeReplays(Arg(args, "--dir", ""), std::stoi(Arg(args, "--count", "200")));
        if (what == "fill") return Fill(Arg(args, "--db", ""), std::stol(Arg(args, "--players", "1000000")));
        // Read only after the two commands that need no server have been handled.
        const int port = std::stoi(Arg(args, "--port", "8787"));
        const double seconds = std::stod(Arg(args, "--seconds", "10"));
        const int threads = std::stoi(Arg(args, "--threads", "8"));
        if (what == "reads") return Reads(port, std::stol(Arg(args, "--players", "1000000")), seconds, threads);
        if (what == "submits") return Submits(port, Arg(args, "--replays", ""), seconds, threads);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumbolunex-scores-load: %s\n", e.what());
        return 1;
    }
    // An unknown command ends here with the same code as a missing one.
    return 2;
}
