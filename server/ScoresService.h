// The score server's rules, apart from HTTP: what each request must carry, what is checked and
// in which order, and what is answered. A submission is accepted only when it is well formed,
// comes from a registered and signing key, names a run number not used before, and its replay,
// played by the game's simulation, gives the claimed score on the player's own course (the
// endless seed from the key and the run number, the daily seed from the date), on an accepted
// simulation version and set of remote settings. Every refusal says which check
// failed.
#pragma once

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Names.h"
#include "RateLimit.h"
#include "Store.h"
#include "Verifier.h"

namespace scores {

struct ServiceConfig {
    std::set<std::int64_t> simVersions;         // accepted (the workers' own, and during a roll-out the other); empty: the workers' own
    std::vector<nlohmann::json> settings;       // accepted sets of play-changing remote settings; empty: the game's defaults
    std::int64_t maxSteps = 30 * 60 * 60;       // longest run replayed (30 minutes)
    int challengeSeconds = 300;                 // a challenge's life
    double addressBurst = 120, addressPerSecond = 4;    // every request, per address
    double keyBurst = 20, keyPerSecond = 0.2;           // submissions and changes, per key
    NameRules names;
    int topCount = 100;                          // most lines of a board's top
    int aroundEach = 5;                          // lines above and below the player's
};

struct Reply {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();
    int retryAfter = 0; // seconds, with 429 and 503
};

class ScoresService {
public:
    ScoresService(Store& store, Verifier& verifier, ServiceConfig config);

    Reply Health() const; // for a load balancer's checks: up, and the simulation version it plays
    Reply Challenge(std::time_t now);
    Reply Register(const std::string& body, const std::string& address, std::time_t now);
    Reply Submit(const std::string& body, const std::string& address, std::time_t now);
    Reply Rename(const std::string& body, const std::string& address, std::time_t now);
    Reply Delete(const std::string& body, const std::string& address, std::time_t now);
    // `board` as in the path ("endless", "week", "daily/2027-01-02"); `keyHex` may be empty.
    Reply Board(const std::string& board, const std::string& keyHex, int top, std::time_t now);
    Reply Replay(std::int64_t runId);
    // Every request passes here first: false and `reply` filled when the address is over its limit.
    bool AddressAllowed(const std::string& address, Reply& reply);

private:
    Reply Refuse(int status, const std::string& why);
    bool KeyAllowed(const std::string& key, Reply& reply);
    bool CheckKeyed(const std::string& message, const std::string& key, const std::string& challenge,
                    const std::string& signature, std::time_t now, Reply& reply);
    nlohmann::json Line(const BoardLine& line, const std::string& ownKeyHex) const;

    Store& _store;
    Verifier& _verifier;
    ServiceConfig _config;
    std::string _packHash;       // what an endless run's replay names as its pack
    std::int64_t _simVersion = 0; // the one the workers play
    RateLimit _perAddress;
    RateLimit _perKey;
};

} // namespace scores
