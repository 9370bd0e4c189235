// Test players: an Ed25519 key pair, and the signed bodies a game would send.
#pragma once

#include <sodium.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Crypto.h"
#include "Requests.h"

namespace scores_test {

// Each body holds the key in hex and a signature over the message that the matching scores::
// function builds. Register, rename and delete also sign a challenge; a run has none and signs its
// own fields.
struct TestPlayer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    TestPlayer() {
        // Comes first because libsodium has to be initialised before it is used.
        scores::CryptoReady();
        crypto_sign_keypair(pk, sk);
    }
    // The raw key may contain zero bytes, so its length is passed along.
    std::string Key() const { return std::string(reinterpret_cast<const char*>(pk), sizeof pk); }
    std::string KeyHex() const { return scores::ToHex(Key()); }
    std::string Sign(const std::string& message) const {
        unsigned char sig[crypto_sign_BYTES];
        // The signature is detached, always 64 bytes, so no length is asked for and the hex has
        // 128 characters.
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
        return scores::ToHex(std::string(reinterpret_cast<const char*>(sig), sizeof sig));
    }
    std::string RegisterBody(const std::string& challenge) const {
        return nlohmann::json{{"key", KeyHex()}, {"challenge", challenge}, {"signature", Sign(scores::RegisterMessage(challenge))}}
            .dump();
    }
    std::string RenameBody(const std::string& challenge, const std::string& name) const {
        return nlohmann::json{{"key", KeyHex()},
                              {"challenge", challenge},
                              {"name", name},
                              {"signature", Sign(scores::RenameMessage(challenge, name))}}
            .dump();
    }
    std::string DeleteBody(const std::string& challenge) const {
        return nlohmann::json{{"key", KeyHex()}, {"challenge", challenge}, {"signature", Sign(scores::DeleteMessage(challenge))}}
            .dump();
    }
    // A submission of `replay` claiming `score`, signed by `signer` (this player unless given).
    std::string RunBody(const std::string& replay, std::int64_t score, std::uint64_t run, const std::string& day = "",
                        const TestPlayer* signer = nullptr) const {
        // Only the signed message is made from this struct; the body repeats the same values by
        // hand, so a new field belongs in both. The replay is raw here and base64 in the body.
        scores::RunSubmission s;
        s.key = Key();
        s.mode = day.empty() ? scores::RunMode::Endless : scores::RunMode::Daily;
        s.run = run;
        s.day = day;
        s.score = score;
        s.replay = replay;
        // The key stays this player's even when another signer is given, which makes a submission
        // whose signature does not fit its key.
        nlohmann::json body = {{"key", KeyHex()},
                               {"mode", day.empty() ? "endless" : "daily"},
                               {"run", run},
                               {"score", score},
                               {"replay", scores::ToBase64(replay)},
                               {"signature", (signer ? signer : this)->Sign(scores::RunMessage(s))}};
        // An empty day means an endless run and is left out; "2027-01-02" makes the run daily and
        // is sent.
        if (!day.empty()) body["day"] = day;
        return body.dump();
    }
};

} // namespace scores_test
