/*
 * Wraps libsodium so that callers handle keys, digests and signatures as strings of raw bytes, hex
 * or base64. The decoders give nothing unless the whole text was used up. Both course seeds are
 * hashes of a labelled message, reduced to a number by SeedOf.
 */
#include "Crypto.h"

#include <sodium.h>

#include <cstring>

namespace scores {

bool CryptoReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ToHex(std::string_view bytes) {
    // One character more than the digits, for the NUL sodium_bin2hex writes and pop_back drops: 2
    // bytes take a buffer of 5 and leave 4.
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.pop_back();
    return out;
}

std::optional<std::string> FromHex(std::string_view hex, std::size_t bytes) {
    if (hex.size() != bytes * 2) return std::nullopt;
    std::string out(bytes, '\0');
    std::size_t got = 0;
    const char* end = nullptr;
    // Given a place to report the end, libsodium stops at the first character that is not hex and
    // still returns 0, so the count and the end are checked as well.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(), nullptr,
                       &got, &end) != 0 ||
        got != bytes || end != hex.data() + hex.size())
        return std::nullopt;
    return out;
}

std::string ToBase64(std::string_view bytes) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    // The reserved length counts the closing NUL, so the string is cut there: 3 bytes reserve 5
    // characters and keep 4.
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
    // Four characters hold three bytes, and the extra 3 covers the rounding down: 8 characters get
    // room for 9 bytes and decode to at most 6.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t got = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &got, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(got);
    return out;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool SignatureValid(std::string_view publicKey, std::string_view message, std::string_view signature) {
    // libsodium reads fixed lengths from the bare pointers, so a short key or signature must be
    // turned away before the call.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes || !CryptoReady()) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::string RandomChallenge() {
    CryptoReady();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return ToHex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

namespace {
// The first eight bytes of a BLAKE2b hash, little-endian: the same on every machine.
std::uint64_t SeedOf(std::string_view message) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    std::uint64_t seed = 0;
    // The highest byte goes in first, so digest[0] ends up lowest: bytes 01 02 followed by zeros
    // give 0x0201.
    for (int i = 7; i >= 0; --i) seed = (seed << 8) | digest[i];
    return seed;
}
} // namespace

std::uint64_t EndlessSeed(std::string_view publicKey, std::uint64_t runCounter) {
    std::string message = "tumbolunex endless\n";
    message.append(publicKey);
    // The counter is always eight bytes, lowest first: 258 is appended as 02 01 and six zeros.
    for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((runCounter >> (8 * i)) & 0xff));
    return SeedOf(message);
}

std::uint64_t DailySeed(std::string_view utcDay) {
    std::string message = "tumbolunex daily\n";
    message.append(utcDay);
    return SeedOf(message);
}

} // namespace scores
