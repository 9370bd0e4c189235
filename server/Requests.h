// The bodies the score server reads, parsed and checked at the border: every field's presence,
// type, size and form. A refusal says which field and why; nothing past here sees raw JSON.
//
// What a client signs is given here too, so the two sides build the same bytes: each message is
// the request's kind and its fields, one a line, and a submission's covers the replay by its
// SHA-256. Register, rename and delete sign a fresh challenge from the server, so a captured
// request cannot be sent again; a submission is used once by its run number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

constexpr std::size_t kMaxReplayBytes = 256 * 1024; // a 60-s run is a few kilobytes

struct KeyedRequest {
    std::string key;       // the player's public key, 32 raw bytes
    std::string challenge; // hex, as the server gave it
    std::string signature; // 64 raw bytes
    std::string name;      // rename only
};

enum class RunMode { Endless, Daily };

struct RunSubmission {
    std::string key;       // 32 raw bytes
    RunMode mode = RunMode::Endless;
    std::uint64_t run = 0; // the player's run counter (the endless seed is derived from it)
    std::string day;       // daily only: the challenge's UTC date, "YYYY-MM-DD"
    std::int64_t score = 0;
    std::string replay;    // the replay's bytes, base64 in the body
    std::string signature; // 64 raw bytes
};

// Each returns an empty string on success, else the reason ("field 'score': ...").
std::string ParseRegister(std::string_view body, KeyedRequest& out);
std::string ParseRename(std::string_view body, KeyedRequest& out);
std::string ParseDelete(std::string_view body, KeyedRequest& out);
std::string ParseSubmission(std::string_view body, RunSubmission& out);

const char* ModeName(RunMode mode);
bool ValidDay(std::string_view day); // a real calendar date written YYYY-MM-DD

std::string RegisterMessage(std::string_view challengeHex);
std::string RenameMessage(std::string_view challengeHex, std::string_view name);
std::string DeleteMessage(std::string_view challengeHex);
std::string RunMessage(const RunSubmission& s); // over ToHex(key) and Sha256Hex(replay)

} // namespace scores
