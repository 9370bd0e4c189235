// The score server's few cryptographic operations, all on libsodium: the players' Ed25519 keys
// and signatures, the hash a submission signs, the seeds of the courses, and random challenges.
//
// The seeds are the contract with the game: the game derives an endless run's seed from its own
// public key and its run counter, and the daily challenge's from the UTC date, in exactly these
// ways, so a replay copied from the boards (made with another player's seed) fails here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scores {

constexpr std::size_t kPublicKeyBytes = 32; // Ed25519 public key
constexpr std::size_t kSignatureBytes = 64; // Ed25519 detached signature

// Initialises libsodium once; false when the library cannot start (no entropy source).
bool CryptoReady();

std::string ToHex(std::string_view bytes);
// Lower- or upper-case hex of exactly `bytes` bytes; nothing for anything else.
std::optional<std::string> FromHex(std::string_view hex, std::size_t bytes);
std::string ToBase64(std::string_view bytes);
// Standard base64 with padding; nothing for any other text.
std::optional<std::string> FromBase64(std::string_view text);

// SHA-256 of `bytes`, as lower-case hex: what a submission's signature covers.
std::string Sha256Hex(std::string_view bytes);

// Whether `signature` (64 bytes) is `publicKey`'s (32 bytes) over `message`.
bool SignatureValid(std::string_view publicKey, std::string_view message, std::string_view signature);

// A fresh random challenge, as hex of 32 bytes.
std::string RandomChallenge();

// The seed of a player's endless run number `runCounter`.
std::uint64_t EndlessSeed(std::string_view publicKey, std::uint64_t runCounter);
// The seed of the daily challenge of `utcDay` ("YYYY-MM-DD").
std::uint64_t DailySeed(std::string_view utcDay);

} // namespace scores
