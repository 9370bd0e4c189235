/*
 * Runs the score server traffic as polled state. One main chain (challenge, register, submit)
 * works through `_step`, `_slot` and the stored queue with one request out at a time; board reads,
 * replay fetches and renames run beside it on slots of their own. A reply handler only fills its
 * slot under the slot's lock, and Pump later takes the result and does the parsing, store writes
 * and callbacks. The store holds what must outlast a launch: key seed, run counter, queue, best
 * scores, registration and name. A link whose constructor returned early has no server address,
 * and its network calls do nothing or answer at once.
 */
#include "services/ScoresLink.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/storage/PrefsStore.h"

namespace {

using nlohmann::json;

// sodium_bin2hex also writes a terminating zero, so the buffer is one longer than the digits and
// the zero is popped after. Two bytes need a buffer of 5 and give 4 lowercase digits.
std::string Hex(const std::string& bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.pop_back();
    return out;
}

// Succeeds only when the whole text is hex and gives exactly `bytes` bytes. Because an end pointer
// is passed, sodium_hex2bin stops at a foreign character without failing, so the check of `end` is
// what turns away trailing text; the check of `got` turns away text that is too short.
std::optional<std::string> Unhex(const std::string& hex, std::size_t bytes) {
    std::string out(bytes, '\0');
    size_t got = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(), nullptr, &got,
                       &end) != 0 ||
        got != bytes || end != hex.data() + hex.size())
        return std::nullopt;
    return out;
}

std::string Base64(const std::string& bytes) {
    // The length macro counts the terminating zero: 3 bytes give 4 characters and a buffer of 5.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating zero
    return out;
}

std::optional<std::string> Unbase64(const std::string& text) {
    // Decoded bytes are never more than the characters they came from, so the text's own length is
    // room enough; the surplus is cut once `got` is known. "AQID" starts with 4 bytes of room and
    // ends as 3.
    std::string out(text.size(), '\0');
    size_t got = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &got, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(got);
    return out;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return Hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Hashes the message with BLAKE2b and reads the first 8 digest bytes as a little-endian number,
// whatever the machine's byte order. A digest starting 01 02 followed by six zero bytes gives
// 0x0201, which is 513. A change here changes the course of each seeded run.
uint64_t SeedOf(const std::string& message) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    uint64_t seed = 0;
    for (int i = 7; i >= 0; --i) seed = (seed << 8) | digest[i];
    return seed;
}

// The queue in the store: a JSON array of runs, each {"run", "day", "score", "replay" (base64)}.
json ReadQueue(const engine::PrefsStore& prefs) {
    // With exceptions turned off, text that does not parse gives a discarded value, which is no
    // array, so a damaged queue reads as an empty one.
    json q = json::parse(prefs.GetString(ScoresLink::kQueuePref, "[]"), nullptr, false);
    if (!q.is_array()) return json::array();
    // Entries of the wrong shape are left out, and vanish from the store at the next write of the
    // queue. Pump and Apply read these four fields with unchecked get calls and rely on this
    // filter. A missing field reads as null, which fails its type test instead of throwing.
    json kept = json::array();
    for (auto& e : q)
        if (e.is_object() && e.value("replay", json()).is_string() && e.value("score", json()).is_number_integer() &&
            e.value("run", json()).is_number_unsigned() && e.value("day", json()).is_string())
            kept.push_back(e);
    return kept;
}

} // namespace

// Uses gmtime_r, which fills the caller's struct and not a shared one, and UTC, so the day does
// not depend on the machine's time zone. 86399 is still 1970-01-01, and 86400 is 1970-01-02.
std::string UtcDayOf(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// The counter is appended as 8 raw bytes, lowest first: 258 becomes 02 01 and six zeros. The label
// before it keeps endless messages apart from daily ones. Both must stay byte for byte as they
// are, or the seeds no longer match those the server derives.
uint64_t ScoresEndlessSeed(const std::string& publicKey, uint64_t runCounter) {
    std::string message = "tumbolunex endless\n" + publicKey;
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((runCounter >> (8 * i)) & 0xff));
    return SeedOf(message);
}

uint64_t ScoresDailySeed(const std::string& utcDay) { return SeedOf("tumbolunex daily\n" + utcDay); }

// The meeting point of two threads: the reply handler writes `result` and the main thread takes
// it, both under `lock`. An empty `result` means that no reply has come yet. It is held by
// shared_ptr, so the handler can still write when the link no longer needs the answer.
struct ScoresLink::Slot {
    std::mutex lock;
    std::optional<platform::HttpResult> result;
};

// One ReadBoards call. The two replies may come in either order, so each has a slot, and the read
// is finished only when both are filled.
struct ScoresLink::BoardRead {
    std::string day;
    std::function<void(std::optional<std::vector<ScoresBoard>>)> done;
    std::shared_ptr<Slot> endless = std::make_shared<Slot>();
    std::shared_ptr<Slot> daily = std::make_shared<Slot>();
};

// One FetchRun call; `run` is kept so that the answer can be checked to be about the run asked
// for.
struct ScoresLink::RunFetch {
    int64_t run = 0;
    std::function<void(Fetched)> done;
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};

// One Rename call, which takes two requests in turn through the same slot: first for a challenge,
// then the signed name. `posted` tells which of the two a reply belongs to.
struct ScoresLink::NameChange {
    std::string name;
    std::function<void(Renamed)> done;
    bool posted = false; // the challenge came and the signed request went
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};

// Two checks in turn: the scheme here, then the platform's own rule, whose reason is passed on.
// `why` may be null and is written only when the answer is false.
bool ScoresLink::UsableServer(const std::string& url, std::string* why) {
    // The same rule in every build. The browser would also fetch a bare path from the page's
    // own server; the score server is always named whole.
    std::string scheme = url.substr(0, url.find("://") == std::string::npos ? 0 : url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "https" && scheme != "http") {
        if (why) *why = "not an http(s) address";
        return false;
    }
    std::string reason;
    if (!platform::IsFetchableUrl(url, &reason)) {
        if (why) *why = reason;
        return false;
    }
    return true;
}

// Trailing slashes are cut because the paths put after the address begin with one, and because the
// address is compared as text with the one stored at registration. Each early return leaves
// `_server` empty, which makes Active() false.
ScoresLink::ScoresLink(engine::PrefsStore& prefs, std::string server, Sender send, LogFn log)
    : _prefs(prefs), _send(std::move(send)), _log(std::move(log)) {
    while (!server.empty() && server.back() == '/') server.pop_back();
    if (server.empty()) return;
    std::string why;
    if (!UsableServer(server, &why)) {
        if (_log) _log("Scores: the score server " + server + " is not used: " + why);
        return;
    }
    // sodium_init must come before the other libsodium calls. It returns 1 when the library was
    // already started, so only a negative result is a failure.
    if (sodium_init() < 0) {
        if (_log) _log("Scores: the crypto library cannot start; no scores are shared");
        return;
    }
    _server = std::move(server);
    LoadOrMakeKey();
    if (_publicKey.empty()) _server.clear();
}

// Requests still waiting are dropped without their `done` being called, since that happens only in
// Pump. A reply that comes later touches just the slot its handler shares, not this object.
ScoresLink::~ScoresLink() {
    if (!_secret.empty()) sodium_memzero(_secret.data(), _secret.size());
}

// Only the 32-byte seed is stored; the same seed gives the same key pair at each start, so the
// public key and the 64-byte signing key are worked out anew. The temporary seed buffers and the
// local signing key are wiped once used.
void ScoresLink::LoadOrMakeKey() {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char seed[crypto_sign_SEEDBYTES];
    const std::string kept = _prefs.GetString(kKeyPref, "");
    auto raw = Unhex(kept, crypto_sign_SEEDBYTES);
    if (!raw) {
        // First start with a server, or a key that no longer reads: a new player. Runs queued
        // under another key could not be signed, so they go with it.
        if (!kept.empty() && _log) _log("Scores: the kept key does not read; a new key is made");
        randombytes_buf(seed, sizeof seed);
        std::string hex(sizeof seed * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), seed, sizeof seed);
        hex.pop_back();
        _prefs.SetString(kKeyPref, hex);
        sodium_memzero(hex.data(), hex.size());
        // What belonged to the old key goes with it: the server does not know the new one, its run
        // numbers start again at 1, and old best scores would keep the new player's lower ones out
        // of the queue.
        _prefs.DeleteKey(kRegisteredPref);
        _prefs.DeleteKey(kQueuePref);
        _prefs.DeleteKey(kRunCounterPref);
        _prefs.DeleteKey(kBestPref);
        if (onStoreChanged) onStoreChanged();
    } else {
        std::copy(raw->begin(), raw->end(), seed);
        sodium_memzero(raw->data(), raw->size());
    }
    crypto_sign_seed_keypair(pk, sk, seed);
    sodium_memzero(seed, sizeof seed);
    _publicKey.assign(reinterpret_cast<const char*>(pk), sizeof pk);
    _secret.assign(reinterpret_cast<const char*>(sk), sizeof sk);
    sodium_memzero(sk, sizeof sk);
}

// Signs with the key held in `_secret`, so LoadOrMakeKey must have run. An Ed25519 signature has a
// fixed 64 bytes, so no length is asked for and the result is 128 hex digits. Callers start each
// message with a label of its own, so a signature for one purpose does not fit another.
std::string ScoresLink::Sign(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(_secret.data()));
    return Hex(std::string(reinterpret_cast<const char*>(sig), sizeof sig));
}

// Compares the stored address with the present one, so a changed server address makes the player
// register again there.
bool ScoresLink::Registered() const { return Active() && _prefs.GetString(kRegisteredPref, "") == _server; }
std::string ScoresLink::Name() const { return Registered() ? _prefs.GetString(kNamePref, "") : std::string(); }
std::size_t ScoresLink::Queued() const { return ReadQueue(_prefs).size(); }

// Works on an idle link too: the public key is then empty and the seed depends on the counter
// alone. With 4 in the store, the run gets number 5 and 5 is written back, so the next call gives
// 6. A negative stored value counts as 0.
uint64_t ScoresLink::TakeEndlessSeed(uint64_t& run) {
    const int counter = std::max(0, _prefs.GetInt(kRunCounterPref, 0));
    run = static_cast<uint64_t>(counter) + 1; // run numbers start at 1
    _prefs.SetInt(kRunCounterPref, counter == INT32_MAX ? counter : counter + 1);
    return ScoresEndlessSeed(_publicKey, run);
}

// The best score for each board is kept apart from the queue, so a run already sent still sets the
// mark. With an endless best of 500, another 500 is turned away and 501 is queued. An empty `day`
// means the endless board.
bool ScoresLink::Offer(uint64_t run, const std::string& day, int64_t score, const std::string& replayBytes) {
    if (!Active() || score <= 0) return false;
    // Only a run that beats the best already queued for its board is worth the server's replay.
    json best = json::parse(_prefs.GetString(kBestPref, "{}"), nullptr, false);
    if (!best.is_object()) best = json::object();
    const std::string board = day.empty() ? "endless" : "daily/" + day;
    if (best.value(board, json()).is_number_integer() && best[board].get<int64_t>() >= score) return false;
    if (!day.empty()) { // only the current day's best is remembered
        // Other days' entries go and the endless one stays. With {"endless": 500, "daily/A": 90},
        // a score of 40 for day B has no mark to beat and leaves {"endless": 500, "daily/B": 40}.
        // erase returns the next valid iterator, so the loop steps on only when nothing was
        // erased.
        for (auto it = best.begin(); it != best.end();)
            it = it.key().rfind("daily/", 0) == 0 ? best.erase(it) : std::next(it);
    }
    best[board] = score;
    json q = ReadQueue(_prefs);
    q.push_back({{"run", run}, {"day", day}, {"score", score}, {"replay", Base64(replayBytes)}});
    // The new run is already in, so a 17th entry pushes out the one at the front, which has waited
    // longest.
    while (q.size() > kMaxQueued) {
        if (_log) _log("Scores: the queue is full; the oldest run waiting is dropped");
        q.erase(q.begin());
    }
    _prefs.SetString(kBestPref, best.dump());
    _prefs.SetString(kQueuePref, q.dump());
    return true;
}

std::string ScoresLink::Url(const std::string& path) const { return _server + path; }

// Starts a request of the main chain; the caller sees to it that no other is under way. Each
// request gets a new slot, so a late reply to an earlier one cannot be taken for this one's. The
// step and slot are set before sending, so even a reply given at once finds them in place.
void ScoresLink::Start(Step step, platform::HttpRequest request) {
    _step = step;
    auto slot = std::make_shared<Slot>();
    _slot = slot;
    request.timeoutMs = 10000;
    request.maxBytes = 1u << 20;
    _send(std::move(request), [slot](platform::HttpResult r) {
        std::lock_guard<std::mutex> g(slot->lock);
        slot->result = std::move(r);
    });
}

// The pause used is the present `_wait`, which is doubled afterwards for the next failure: 2, 4, 8
// and so on to 256, then 300 each time. A successful registration, or an answer that settles the
// run sent, sets it back to 2.
void ScoresLink::Failed(double now, const std::string& why) {
    if (_log) _log("Scores: " + why + "; tried again in " + std::to_string(static_cast<int>(_wait)) + " s");
    _notBefore = now + _wait;
    _wait = std::min(_wait * 2, kLongestWait);
    _step = Step::Idle;
}

namespace {
// Takes the server's own "error" text first, then the client's error, and last the bare status, so
// the result has something to show even for a reply whose body is not JSON.
std::string ErrorOf(const platform::HttpResult& r) {
    const json j = json::parse(r.body, nullptr, false);
    if (j.is_object() && j.value("error", json()).is_string()) return j["error"].get<std::string>();
    return r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error;
}

// Absent fields keep their defaults, but a field of the wrong type makes value() throw. BoardFrom
// catches that and gives up the whole board, so call this only where json exceptions are caught.
ScoresLine LineFrom(const json& j) {
    ScoresLine l;
    if (!j.is_object()) return l;
    l.rank = j.value("rank", int64_t{0});
    l.name = j.value("name", std::string());
    l.score = j.value("score", int64_t{0});
    l.you = j.value("you", false);
    l.flagged = j.value("flagged", false);
    l.run = j.value("run", int64_t{0});
    return l;
}

// A board's reply: {"top": [...], "around": [...], "rank": N} or parts of it.
std::optional<ScoresBoard> BoardFrom(const platform::HttpResult& r, const std::string& title) {
    if (!r.ok) return std::nullopt;
    const json j = json::parse(r.body, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    ScoresBoard b;
    b.title = title;
    try {
        for (const auto& l : j.value("top", json::array())) b.top.push_back(LineFrom(l));
        for (const auto& l : j.value("around", json::array())) b.around.push_back(LineFrom(l));
    } catch (const json::exception&) {
        return std::nullopt;
    }
    // The player's line among `around` decides the rank; the one in `top` is used only when
    // `around` has none. With `around` empty and the player third in `top`, the rank is 3.
    for (const auto& l : b.around)
        if (l.you) b.rank = l.rank;
    for (const auto& l : b.top)
        if (l.you && !b.rank) b.rank = l.rank;
    return b;
}
} // namespace

// Settles one reply of the main chain. `_step` is set to Idle first, so each return leaves the
// chain free for a later Pump, unless the challenge case starts the next request.
void ScoresLink::Apply(const platform::HttpResult& r, double now) {
    const Step step = std::exchange(_step, Step::Idle);
    // No answer, too many requests or a server error says nothing about the request itself, so
    // nothing stored is changed. A run stays in the queue, and a registration begins again with a
    // new challenge.
    const bool gone = r.status == 0 || r.status == 429 || r.status >= 500;
    if (gone) {
        Failed(now, "the score server cannot be reached (" + ErrorOf(r) + ")");
        return;
    }
    switch (step) {
    case Step::Challenge: {
        const json j = json::parse(r.body, nullptr, false);
        if (!r.ok || !j.is_object() || !j.value("challenge", json()).is_string()) {
            Failed(now, "no challenge from the score server (" + ErrorOf(r) + ")");
            return;
        }
        // The challenge is signed as it came and the answer goes out at once, without waiting for
        // another Pump.
        const std::string challenge = j["challenge"].get<std::string>();
        platform::HttpRequest req;
        req.url = Url("/v1/register");
        req.postBody = json{{"key", Hex(_publicKey)}, {"challenge", challenge},
                            {"signature", Sign("tumbolunex register\n" + challenge)}}
                           .dump();
        Start(Step::Register, std::move(req));
        return;
    }
    case Step::Register: {
        const json j = json::parse(r.body, nullptr, false);
        if (!r.ok) {
            Failed(now, "registering was refused (" + ErrorOf(r) + ")");
            return;
        }
        // Registration is stored as the server's address, which is what Registered() compares.
        // From the next Pump on, the queue is sent.
        _prefs.SetString(kRegisteredPref, _server);
        if (j.is_object() && j.value("name", json()).is_string()) _prefs.SetString(kNamePref, j["name"].get<std::string>());
        if (_log) _log("Scores: registered with " + _server);
        _wait = kFirstWait;
        if (onStoreChanged) onStoreChanged();
        return;
    }
    case Step::Submit: {
        json q = ReadQueue(_prefs);
        if (q.empty()) return;
        // A copy, because the entry is erased from `q` while its score and number are still needed
        // for the log and for onAccepted.
        const json sent = q.front();
        // Only this refusal keeps the run: with the registration deleted, the next Pump asks for a
        // challenge and the run is sent again afterwards. A 403 with another text falls through
        // and is settled like the other refusals.
        if (r.status == 403 && ErrorOf(r).find("not registered") != std::string::npos) {
            // The server forgot the player (a new database, a deleted player): register again.
            _prefs.DeleteKey(kRegisteredPref);
            if (onStoreChanged) onStoreChanged();
            return;
        }
        q.erase(q.begin());
        _prefs.SetString(kQueuePref, q.dump());
        _wait = kFirstWait;
        if (r.ok) {
            std::optional<int64_t> rank;
            const json j = json::parse(r.body, nullptr, false);
            if (j.is_object() && j.value("boards", json()).is_object())
                for (const auto& [name, b] : j["boards"].items())
                    if (b.is_object() && (name == "endless" || name.rfind("daily", 0) == 0) &&
                        b.value("rank", json()).is_number_integer())
                        rank = b["rank"].get<int64_t>();
            if (_log) _log("Scores: run " + sent["run"].dump() + " taken, score " + sent["score"].dump());
            if (onAccepted) onAccepted(sent["score"].get<int64_t>(), rank);
        } else if (r.status == 409) {
            // Taken before, its answer lost (the game closed while it was on the way).
            if (_log) _log("Scores: run " + sent["run"].dump() + " was already taken");
        } else if (_log) {
            // Refused for good (its replay, its signature, a run number used): sending it again
            // cannot change the answer.
            _log("Scores: run " + sent["run"].dump() + " refused: " + ErrorOf(r));
        }
        if (onStoreChanged) onStoreChanged();
        return;
    }
    case Step::Idle: return;
    }
}

// Fetches and renames come first, then board reads, then the main chain, which does at most one
// thing a call: apply a reply or start a request. The pause after a failure holds back only new
// requests of the main chain. `now` must come from one steady count of seconds, as it is compared
// with `_notBefore`.
void ScoresLink::Pump(double now) {
    if (!Active()) return;
    PumpSide();
    for (auto it = _reads.begin(); it != _reads.end();) {
        auto& read = **it;
        std::optional<platform::HttpResult> e, d;
        {
            std::lock_guard<std::mutex> g1(read.endless->lock);
            std::lock_guard<std::mutex> g2(read.daily->lock);
            // Both results are looked at under both locks, and neither is taken until both are
            // there, so a read with one reply stays whole for a later call.
            if (!read.endless->result || !read.daily->result) {
                ++it;
                continue;
            }
            e = std::move(read.endless->result);
            d = std::move(read.daily->result);
        }
        auto endless = BoardFrom(*e, "GLOBAL BEST");
        auto daily = BoardFrom(*d, "DAILY " + read.day);
        auto done = std::move(read.done);
        it = _reads.erase(it);
        // The two boards are given together or not at all. When both failed, the log tells the
        // endless one's error.
        if (endless && daily) {
            if (_log)
                _log("Scores: the boards read" +
                     (endless->rank ? "; the player is #" + std::to_string(*endless->rank) + " on the global board"
                                    : std::string("; the player is not on the global board")));
            done(std::vector<ScoresBoard>{std::move(*endless), std::move(*daily)});
        } else {
            if (_log) _log("Scores: the boards cannot be read (" + ErrorOf(endless ? *d : *e) + ")");
            done(std::nullopt);
        }
    }
    if (_step != Step::Idle) {
        std::optional<platform::HttpResult> r;
        {
            std::lock_guard<std::mutex> g(_slot->lock);
            r = std::move(_slot->result);
            // A moved-from optional still counts as holding a value, so it is emptied here.
            _slot->result.reset();
        }
        if (r) Apply(*r, now);
        return;
    }
    if (now < _notBefore) return;
    if (!Registered()) {
        platform::HttpRequest req;
        req.url = Url("/v1/challenge");
        Start(Step::Challenge, std::move(req));
        return;
    }
    const json q = ReadQueue(_prefs);
    if (q.empty()) return;
    // The oldest run goes first and stays in the queue while its request is out; Apply removes it
    // once the server has settled it. If the game closes in between, the run is sent again at the
    // next start.
    const json& run = q.front();
    const auto replay = Unbase64(run["replay"].get<std::string>());
    const std::string day = run["day"].get<std::string>();
    const uint64_t number = run["run"].get<uint64_t>();
    const int64_t score = run["score"].get<int64_t>();
    const std::string mode = day.empty() ? "endless" : "daily";
    // The signed text has seven parts, each on its own line. The day's line is there but blank for
    // an endless run, and the replay enters as the SHA-256 of its decoded bytes, while the body
    // carries the stored base64. The values in the body must agree with those signed here.
    const std::string message = "tumbolunex run\n" + Hex(_publicKey) + "\n" + mode + "\n" + std::to_string(number) +
                                "\n" + day + "\n" + std::to_string(score) + "\n" + Sha256Hex(replay.value_or(""));
    json body = {{"key", Hex(_publicKey)}, {"mode", mode},     {"run", number},
                 {"score", score},         {"replay", run["replay"]}, {"signature", Sign(message)}};
    if (!day.empty()) body["day"] = day;
    platform::HttpRequest req;
    req.url = Url("/v1/runs");
    req.postBody = body.dump();
    Start(Step::Submit, std::move(req));
}

void ScoresLink::ReadBoards(const std::string& day,
                            std::function<void(std::optional<std::vector<ScoresBoard>>)> done) {
    // An idle link calls `done` at once, inside this call and not from Pump, so the caller must be
    // ready for that.
    if (!Active()) {
        done(std::nullopt);
        return;
    }
    auto read = std::make_shared<BoardRead>();
    read->day = day;
    read->done = std::move(done);
    _reads.push_back(read);
    const std::string key = "&key=" + Hex(_publicKey);
    // The handler passed to the sender holds only the slot; `this` is used just while the requests
    // are being started.
    auto ask = [this](const std::string& url, std::shared_ptr<Slot> slot) {
        platform::HttpRequest req;
        req.url = url;
        req.timeoutMs = 8000;
        _send(std::move(req), [slot](platform::HttpResult r) {
            std::lock_guard<std::mutex> g(slot->lock);
            slot->result = std::move(r);
        });
    };
    ask(Url("/v1/boards/endless?top=10" + key), read->endless);
    ask(Url("/v1/boards/daily/" + day + "?top=10" + key), read->daily);
}

// Sends a request beside the main chain, leaving `_step` and the retry pause alone; a failure here
// is reported to the caller and not retried. The slot must be empty, or PumpSide would take an old
// reply for the new one.
void ScoresLink::Ask(platform::HttpRequest request, std::shared_ptr<Slot> slot) {
    request.timeoutMs = 8000;
    request.maxBytes = 1u << 20;
    _send(std::move(request), [slot](platform::HttpResult r) {
        std::lock_guard<std::mutex> g(slot->lock);
        slot->result = std::move(r);
    });
}

namespace {
// Takes the slot's two members and not the slot, whose type is private to ScoresLink. The slot is
// left empty, which lets Rename use it again for its second request.
std::optional<platform::HttpResult> TakeResult(std::mutex& lock, std::optional<platform::HttpResult>& result) {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(result, std::nullopt);
}
// The same test as `gone` in Apply; the two should change together.
bool Unreachable(const platform::HttpResult& r) { return r.status == 0 || r.status == 429 || r.status >= 500; }
} // namespace

// A missing server and a run number of 0 or less are answered at once, inside this call. Only the
// first counts as unreachable, since a line without a run stays without one however often it is
// asked.
void ScoresLink::FetchRun(int64_t run, std::function<void(Fetched)> done) {
    if (!Active() || run <= 0) {
        done(Fetched{std::nullopt, !Active(), Active() ? "the line names no run" : "no score server"});
        return;
    }
    auto fetch = std::make_shared<RunFetch>();
    fetch->run = run;
    fetch->done = std::move(done);
    _fetches.push_back(fetch);
    platform::HttpRequest req;
    req.url = Url("/v1/runs/" + std::to_string(run) + "/replay");
    Ask(std::move(req), fetch->slot);
}

// Only the challenge is asked for here; PumpSide signs and posts the name when it comes. Without a
// registration `done` is called at once, and `unreachable` is then set only when there is no
// server at all.
void ScoresLink::Rename(const std::string& name, std::function<void(Renamed)> done) {
    if (!Registered()) {
        done(Renamed{false, !Active(), {}, Active() ? "not registered with the score server yet" : "no score server"});
        return;
    }
    auto change = std::make_shared<NameChange>();
    change->name = name;
    change->done = std::move(done);
    _renames.push_back(change);
    platform::HttpRequest req;
    req.url = Url("/v1/challenge");
    Ask(std::move(req), change->slot);
}

void ScoresLink::PumpSide() {
    // The callbacks may start new requests: each list is swept before any is called.
    std::vector<std::pair<std::function<void(Fetched)>, Fetched>> fetched;
    for (auto it = _fetches.begin(); it != _fetches.end();) {
        auto r = TakeResult((*it)->slot->lock, (*it)->slot->result);
        if (!r) {
            ++it;
            continue;
        }
        Fetched f;
        if (Unreachable(*r)) {
            f.unreachable = true;
            f.why = "the score server cannot be reached (" + ErrorOf(*r) + ")";
        } else if (!r->ok) {
            f.why = ErrorOf(*r);
        } else {
            const json j = json::parse(r->body, nullptr, false);
            std::optional<std::string> bytes;
            // The answer must name the run that was asked for. Another run, a missing replay or
            // base64 that does not decode all leave `bytes` empty and end in the same message.
            if (j.is_object() && j.value("run", json()).is_number_integer() && j["run"].get<int64_t>() == (*it)->run &&
                j.value("replay", json()).is_string())
                bytes = Unbase64(j["replay"].get<std::string>());
            if (bytes) f.replay = std::move(bytes);
            else f.why = "the server's answer holds no replay of run " + std::to_string((*it)->run);
        }
        if (!f.replay && _log) _log("Scores: run " + std::to_string((*it)->run) + " not fetched: " + f.why);
        fetched.emplace_back(std::move((*it)->done), std::move(f));
        it = _fetches.erase(it);
    }
    std::vector<std::pair<std::function<void(Renamed)>, Renamed>> renamed;
    for (auto it = _renames.begin(); it != _renames.end();) {
        NameChange& c = **it;
        auto r = TakeResult(c.slot->lock, c.slot->result);
        if (!r) {
            ++it;
            continue;
        }
        Renamed out;
        if (Unreachable(*r)) {
            out.unreachable = true;
            out.why = "the score server cannot be reached (" + ErrorOf(*r) + ")";
        } else if (!c.posted) {
            const json j = json::parse(r->body, nullptr, false);
            if (r->ok && j.is_object() && j.value("challenge", json()).is_string()) {
                const std::string challenge = j["challenge"].get<std::string>();
                platform::HttpRequest req;
                req.url = Url("/v1/name");
                req.postBody = json{{"key", Hex(_publicKey)},
                                    {"challenge", challenge},
                                    {"name", c.name},
                                    {"signature", Sign("tumbolunex name\n" + challenge + "\n" + c.name)}}
                                   .dump();
                // The change stays in the list with its slot emptied by TakeResult, so the next
                // reply found there is the answer to the signed request.
                c.posted = true;
                Ask(std::move(req), c.slot);
                ++it;
                continue;
            }
            out.why = "no challenge from the score server (" + ErrorOf(*r) + ")";
        } else if (r->ok) {
            const json j = json::parse(r->body, nullptr, false);
            out.ok = true;
            // The server's form of the name is kept when it sends one; otherwise the name that was
            // asked for is.
            out.name = j.is_object() && j.value("name", json()).is_string() ? j["name"].get<std::string>() : c.name;
            _prefs.SetString(kNamePref, out.name);
            if (_log) _log("Scores: the player is called " + out.name + " now");
            if (onStoreChanged) onStoreChanged();
        } else {
            out.why = ErrorOf(*r);
            if (_log) _log("Scores: the name '" + c.name + "' was refused: " + out.why);
        }
        renamed.emplace_back(std::move(c.done), std::move(out));
        it = _renames.erase(it);
    }
    // By now the finished entries have left both lists, so a request started by a callback is
    // first looked at in a later Pump. Replay callbacks run before those of renames.
    for (auto& [done, f] : fetched) done(std::move(f));
    for (auto& [done, r] : renamed) done(std::move(r));
}
