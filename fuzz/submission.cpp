// The score server's request bodies: whatever arrives is either read whole, with every field in
// its form and size, or refused with the field named; never a crash, a hang or an exception.
// What is read, written back as a body, reads again the same.
#include <nlohmann/json.hpp>

#include "Boards.h"
#include "Crypto.h"
#include "FuzzTarget.h"
#include "Requests.h"

TL_FUZZ_TARGET {
    const std::string body(fuzz::Text(data, size));
    scores::RunSubmission s;
    const std::string error = scores::ParseSubmission(body, s);
    if (error.empty()) {
        fuzz::Check(s.key.size() == scores::kPublicKeyBytes, "a key of 32 bytes");
        fuzz::Check(s.signature.size() == scores::kSignatureBytes, "a signature of 64 bytes");
        fuzz::Check(!s.replay.empty() && s.replay.size() <= scores::kMaxReplayBytes + 2, "a replay within the cap");
        fuzz::Check(s.score >= 0, "no negative score");
        fuzz::Check(s.mode == scores::RunMode::Endless ? s.day.empty() : scores::ValidDay(s.day), "a daily run's date");
        nlohmann::json again = {{"key", scores::ToHex(s.key)},
                                {"mode", scores::ModeName(s.mode)},
                                {"run", s.run},
                                {"score", s.score},
                                {"replay", scores::ToBase64(s.replay)},
                                {"signature", scores::ToHex(s.signature)}};
        if (!s.day.empty()) again["day"] = s.day;
        scores::RunSubmission t;
        fuzz::Check(scores::ParseSubmission(again.dump(), t).empty(), "what was read reads again");
        fuzz::Check(t.key == s.key && t.run == s.run && t.score == s.score && t.replay == s.replay &&
                        t.day == s.day && t.signature == s.signature,
                    "the same fields");
        scores::RunMessage(s);
    } else {
        fuzz::Check(error.rfind("field '", 0) == 0 || error.rfind("the body", 0) == 0, "a refusal names the field");
    }
    scores::KeyedRequest k;
    scores::ParseRegister(body, k);
    scores::ParseRename(body, k);
    scores::ParseDelete(body, k);
    scores::BoardFromPath(body, 1798891200);
    return 0;
}
