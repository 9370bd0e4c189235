/*
 * Answers the score server's requests: strings and a time go in, a Reply with a status, a JSON
 * body and sometimes a retry delay comes out. Registering, renaming and deleting pass through
 * CheckKeyed(), which spends a challenge issued earlier by Challenge(). A submitted run goes
 * through a ladder of checks instead, with the verifier replaying it, and is stored only when the
 * replay bears out the claim. Players, challenges and runs live in the store, while the rate
 * limits are held in this object. AddressAllowed() is not called by the other methods here, so
 * that limit applies only where a caller asks.
 */
#include "ScoresService.h"

#include <cstdio>

#include "Boards.h"
#include "Crypto.h"
#include "Requests.h"

namespace scores {

// The limits read _config, not the parameter, which has been moved from by then; so _config has to
// be declared before them in the class. An empty list of versions or settings is filled with the
// verifier's own, which makes a server without that configuration accept just what it plays
// itself.
ScoresService::ScoresService(Store& store, Verifier& verifier, ServiceConfig config)
    : _store(store), _verifier(verifier), _config(std::move(config)),
      _perAddress(_config.addressBurst, _config.addressPerSecond), _perKey(_config.keyBurst, _config.keyPerSecond) {
    const SimulationInfo sim = _verifier.Simulation();
    if (_config.simVersions.empty()) _config.simVersions.insert(sim.simVersion);
    _packHash = sim.packHash;
    _simVersion = sim.simVersion;
    if (_config.settings.empty()) _config.settings.push_back(sim.settings);
}

Reply ScoresService::Refuse(int status, const std::string& why) {
    Reply r;
    r.status = status;
    r.body = {{"error", why}};
    return r;
}

bool ScoresService::AddressAllowed(const std::string& address, Reply& reply) {
    int wait = 1;
    if (_perAddress.Take(address, &wait)) return true;
    reply = Refuse(429, "too many requests from this address");
    reply.retryAfter = wait;
    return false;
}

// The bucket is found by the key's raw bytes, as the parsers leave them, so the hex case a client
// writes makes no difference.
bool ScoresService::KeyAllowed(const std::string& key, Reply& reply) {
    int wait = 1;
    if (_perKey.Take(key, &wait)) return true;
    reply = Refuse(429, "too many requests for this player");
    reply.retryAfter = wait;
    return false;
}

// The version was kept by the constructor, so a health check does not disturb the verifier.
Reply ScoresService::Health() const {
    Reply r;
    r.body = {{"ok", true}, {"simulation", _simVersion}};
    return r;
}

// The client is told the same expiry as the store: with 60 challenge seconds, one issued at 1000
// expires at 1060.
Reply ScoresService::Challenge(std::time_t now) {
    const std::string c = RandomChallenge();
    _store.AddChallenge(c, static_cast<std::int64_t>(now) + _config.challengeSeconds);
    Reply r;
    r.body = {{"challenge", c}, {"expires", static_cast<std::int64_t>(now) + _config.challengeSeconds}};
    return r;
}

// On false, `reply` holds the refusal and the caller returns it as it is; on true it is untouched,
// ready for a body. The challenge stays spent even if the caller refuses afterwards, so the client
// then needs a new one.
bool ScoresService::CheckKeyed(const std::string& message, const std::string& key, const std::string& challenge,
                               const std::string& signature, std::time_t now, Reply& reply) {
    if (!KeyAllowed(key, reply)) return false;
    // The signature first: a challenge is only used up by its key's holder.
    if (!SignatureValid(key, message, signature)) {
        reply = Refuse(403, "the signature does not match the key");
        return false;
    }
    if (!_store.TakeChallenge(challenge, now)) {
        reply = Refuse(403, "the challenge is unknown, used or expired: ask for a new one");
        return false;
    }
    return true;
}

Reply ScoresService::Register(const std::string& body, const std::string&, std::time_t now) {
    KeyedRequest req;
    if (auto e = ParseRegister(body, req); !e.empty()) return Refuse(400, e);
    Reply reply;
    if (!CheckKeyed(RegisterMessage(req.challenge), req.key, req.challenge, req.signature, now, reply)) return reply;
    // The reply gives the name in the player record the store returns, which is the one that
    // counts, rather than the name generated here.
    const Player p = _store.Register(req.key, GeneratedName(), now);
    reply.body = {{"name", p.name}};
    return reply;
}

Reply ScoresService::Rename(const std::string& body, const std::string&, std::time_t now) {
    KeyedRequest req;
    if (auto e = ParseRename(body, req); !e.empty()) return Refuse(400, e);
    // Checked before CheckKeyed(), so a refused name costs neither a token nor the challenge:
    // after a 422 for "ab" the player can sign another name with the same challenge.
    if (auto e = _config.names.Check(req.name); !e.empty()) return Refuse(422, e);
    Reply reply;
    if (!CheckKeyed(RenameMessage(req.challenge, req.name), req.key, req.challenge, req.signature, now, reply))
        return reply;
    const auto p = _store.FindPlayer(req.key);
    if (!p) return Refuse(404, "this key is not registered");
    _store.Rename(p->id, req.name);
    reply.body = {{"name", req.name}};
    return reply;
}

Reply ScoresService::Delete(const std::string& body, const std::string&, std::time_t now) {
    KeyedRequest req;
    if (auto e = ParseDelete(body, req); !e.empty()) return Refuse(400, e);
    Reply reply;
    if (!CheckKeyed(DeleteMessage(req.challenge), req.key, req.challenge, req.signature, now, reply)) return reply;
    // Looked up only after the signature has been proved, so the 404 goes to the holder of the
    // key.
    const auto p = _store.FindPlayer(req.key);
    if (!p) return Refuse(404, "this key is not registered");
    _store.DeletePlayer(p->id);
    reply.body = {{"deleted", true}};
    return reply;
}

// Cheap checks come before the replay, the costly step. 400 means a malformed request or replay,
// 403 an unknown key or wrong signature, 409 a run number already used, 422 a readable run that is
// not accepted; 429 and 503 mean try again later and carry a delay.
Reply ScoresService::Submit(const std::string& body, const std::string&, std::time_t now) {
    RunSubmission s;
    if (auto e = ParseSubmission(body, s); !e.empty()) return Refuse(400, e);
    Reply reply;
    if (!KeyAllowed(s.key, reply)) return reply;
    const auto player = _store.FindPlayer(s.key);
    if (!player) return Refuse(403, "this key is not registered");
    if (!SignatureValid(s.key, RunMessage(s), s.signature))
        return Refuse(403, "the signature does not match the key and the run");
    const std::string mode = ModeName(s.mode);
    // Five minutes into a Monday, UTC, Monday's and Sunday's challenges are open and Saturday's is
    // closed.
    if (s.mode == RunMode::Daily) {
        // A run begun just before midnight may arrive after it: yesterday's challenge is taken too.
        if (s.day != UtcDay(now) && s.day != UtcDay(now - 86400))
            return Refuse(422, "the daily challenge of " + s.day + " is closed");
    }
    // Spares the verifier a run that could not be stored anyway. It does not settle the matter:
    // the same run may be stored by another request while this one is verified, so AddRun() can
    // still answer RunUsed.
    if (_store.RunUsed(player->id, mode, static_cast<std::int64_t>(s.run)))
        return Refuse(409, "run " + std::to_string(s.run) + " was already submitted");

    const Verdict v = _verifier.Verify(s.replay);
    // Nothing has been stored at this point, so the client can send the same run number again
    // after the delay.
    if (v.kind == Verdict::Kind::Busy) {
        reply = Refuse(429, v.error);
        reply.retryAfter = 5;
        return reply;
    }
    if (v.kind == Verdict::Kind::Failed) return Refuse(422, "refused: " + v.error);
    // A replay of another simulation version reads whole and yet does not play here. During a
    // roll-out the servers list both versions: one that another server plays is sent back to
    // be tried again (the load balancer takes it elsewhere), one that no server lists is refused.
    if (v.simVersion != 0 && v.simVersion != _simVersion) {
        // If this server plays version 7 and lists 7 and 8, a replay of 8 gets 503 and one of 9
        // gets 422. This has to precede the test of v.ok, which would call such a replay invalid.
        // Version 0 skips the block.
        if (!_config.simVersions.count(v.simVersion))
            return Refuse(422, "refused: simulation version " + std::to_string(v.simVersion) + " is not accepted here");
        reply = Refuse(503, "simulation version " + std::to_string(v.simVersion) + " is played by other servers");
        reply.retryAfter = 30;
        return reply;
    }
    if (!v.ok) return Refuse(400, "the replay is not valid: " + v.error);
    // Only this server's own version or 0 gets this far, so this matters when the configured list
    // leaves that version out.
    if (!_config.simVersions.count(v.simVersion))
        return Refuse(422, "refused: simulation version " + std::to_string(v.simVersion) + " is not accepted here");
    if (v.mode != "pong") return Refuse(422, "refused: level runs stay on the local boards");
    if (v.packHash != _packHash) return Refuse(422, "refused: the run was not played on the game's own levels");
    // Matching one accepted set in full is enough; values mixed from two sets do not pass.
    bool settingsAccepted = false;
    for (const auto& set : _config.settings) settingsAccepted = settingsAccepted || set == v.settings;
    if (!settingsAccepted) return Refuse(422, "refused: the run's remote settings are not accepted here");
    // The expected seed is worked out from the signed fields and compared with the replay's. A
    // daily seed depends on the day alone, so everyone shares a course; an endless one depends on
    // the key and the run number, which ties the replay to this player and this run.
    const std::uint64_t seed =
        s.mode == RunMode::Daily ? DailySeed(s.day) : EndlessSeed(s.key, s.run);
    if (v.seed != seed) return Refuse(422, "refused: the run was not played on this player's course");
    if (v.steps > _config.maxSteps) return Refuse(422, "refused: the run is longer than the server replays");
    if (v.score != s.score)
        return Refuse(422, "refused: the replay gives a score of " + std::to_string(v.score) + ", not " +
                               std::to_string(s.score));

    // Filled from values that are signed, replayed or both. A run judged inhuman is stored with
    // its flag, not refused.
    NewRun run;
    run.player = player->id;
    run.mode = mode;
    run.run = static_cast<std::int64_t>(s.run);
    run.day = s.day;
    run.score = s.score;
    run.steps = v.steps;
    run.simVersion = v.simVersion;
    run.replayHash = Sha256Hex(s.replay);
    // When the verifier gives no hash of the inputs, the hash of the whole replay takes its place,
    // so the field is not left empty.
    run.inputsHash = v.inputsHash.empty() ? run.replayHash : v.inputsHash;
    run.flagged = v.inhuman;
    run.at = static_cast<std::int64_t>(now);
    run.replay = s.replay;
    // An endless run counts on two boards, and its week is that of its arrival, `now`, since the
    // submission states no time of play.
    if (s.mode == RunMode::Daily)
        run.boards = {DailyBoard(s.day)};
    else
        run.boards = {EndlessBoard(), WeekBoard(now)};
    switch (_store.AddRun(run)) {
    case Store::Added::RunUsed: return Refuse(409, "run " + std::to_string(s.run) + " was already submitted");
    case Store::Added::Copy: return Refuse(422, "refused: these inputs are already on the daily board");
    case Store::Added::Yes: break;
    }
    // Read after AddRun(), so the ranks take the new run into account. The score shown is that of
    // the player's line on the board; a board without such a line is left out.
    nlohmann::json boards = nlohmann::json::object();
    for (const std::string& b : run.boards)
        if (const auto line = _store.LineOf(b, player->id))
            boards[b] = {{"rank", line->rank}, {"score", line->score}, {"entries", _store.Entries(b)}};
    reply.body = {{"accepted", true}, {"score", s.score}, {"flagged", v.inhuman}, {"boards", boards}};
    return reply;
}

// Keys are compared as text, so ownKeyHex must be spelled as ToHex() writes it, which Board() sees
// to. When it is empty, no line is marked as "you".
nlohmann::json ScoresService::Line(const BoardLine& line, const std::string& ownKeyHex) const {
    return {{"rank", line.rank}, {"name", line.name},       {"score", line.score},
            {"run", line.run},   {"flagged", line.flagged}, {"you", !ownKeyHex.empty() && line.key == ownKeyHex}};
}

Reply ScoresService::Board(const std::string& path, const std::string& keyHex, int top, std::time_t now) {
    const std::string board = BoardFromPath(path, now);
    if (board.empty()) return Refuse(404, "no board '" + path + "'");
    std::string ownKey;
    if (!keyHex.empty()) {
        auto raw = FromHex(keyHex, kPublicKeyBytes);
        if (!raw) return Refuse(400, "parameter 'key': not hex of a public key");
        // Decoded and encoded again, so a key given in upper-case hex still matches the lines.
        ownKey = ToHex(*raw);
    }
    // With a topCount of 100, -5 becomes 0 and 500 becomes 100. std::clamp needs topCount to be 0
    // or more.
    top = std::clamp(top, 0, _config.topCount);
    Reply reply;
    nlohmann::json lines = nlohmann::json::array();
    for (const BoardLine& l : _store.Top(board, top)) lines.push_back(Line(l, ownKey));
    reply.body = {{"board", board}, {"entries", _store.Entries(board)}, {"top", lines}};
    // "around" appears whenever a key was given, and is an empty array if that key is not
    // registered; without a key the field is absent. The second decoding cannot fail, as ownKey
    // was encoded from bytes of the right length.
    if (!ownKey.empty()) {
        nlohmann::json around = nlohmann::json::array();
        if (const auto p = _store.FindPlayer(*FromHex(ownKey, kPublicKeyBytes))) {
            for (const BoardLine& l : _store.Around(board, p->id, _config.aroundEach)) around.push_back(Line(l, ownKey));
        }
        reply.body["around"] = around;
    }
    return reply;
}

// Needs no key or signature. The bytes go out as base64, the form they arrived in, because a JSON
// string cannot hold arbitrary bytes.
Reply ScoresService::Replay(std::int64_t runId) {
    const auto bytes = _store.Replay(runId);
    if (!bytes) return Refuse(404, "no run " + std::to_string(runId));
    Reply reply;
    reply.body = {{"run", runId}, {"replay", ToBase64(*bytes)}};
    return reply;
}

} // namespace scores
