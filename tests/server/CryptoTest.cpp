/*
 * Checks the byte-level conventions the score server shares with the game: text forms of keys and
 * hashes, Ed25519 signatures and course seeds. Encoders are tried against their decoders, then the
 * decoders against malformed text. The signature test makes fresh key pairs with libsodium and so
 * asks for CryptoReady first; the seed and hash tests end on fixed values.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "Crypto.h"

namespace {

using namespace scores;

TEST(ScoresCrypto, HexAndBase64ReadOnlyWhatTheyWrite) {
    // The length is given because a plain C string would end at the leading zero byte and leave
    // nothing to encode.
    const std::string bytes("\x00\x01\xfe\xff\x7f", 5);
    EXPECT_EQ(ToHex(bytes), "0001feff7f");
    EXPECT_EQ(FromHex("0001FEFF7F", 5), bytes);
    EXPECT_EQ(FromBase64(ToBase64(bytes)), bytes);
    struct Case {
        const char* text;
        std::size_t bytes;
    };
    // Each text breaks one rule: an odd digit count, a letter outside hex, six bytes where five
    // are asked, nothing where one is asked, a prefix, a space.
    for (const Case& c : {Case{"0001feff7", 5}, Case{"0001feff7fzz", 6}, Case{"0001feff7f00", 5}, Case{"", 1},
                          Case{"0x01", 2}, Case{" 001", 2}})
        EXPECT_FALSE(FromHex(c.text, c.bytes).has_value()) << c.text;
    // Missing padding, data after padding, a foreign character and a trailing newline.
    for (const char* bad : {"AAE", "AA==AA==", "A!==", "AAE=\n"}) EXPECT_FALSE(FromBase64(bad).has_value()) << bad;
}

TEST(ScoresCrypto, ASignatureHoldsOnlyForItsKeyAndMessage) {
    ASSERT_TRUE(CryptoReady());
    unsigned char pk[32], sk[64], pk2[32], sk2[64];
    crypto_sign_keypair(pk, sk);
    crypto_sign_keypair(pk2, sk2);
    const std::string message = "tumbolunex run\n42";
    unsigned char sig[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    const std::string key(reinterpret_cast<char*>(pk), 32), other(reinterpret_cast<char*>(pk2), 32);
    const std::string signature(reinterpret_cast<char*>(sig), 64);
    EXPECT_TRUE(SignatureValid(key, message, signature));
    EXPECT_FALSE(SignatureValid(other, message, signature));
    EXPECT_FALSE(SignatureValid(key, message + "3", signature));
    std::string flipped = signature;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(SignatureValid(key, message, flipped));
    // A 31-byte key and a 63-byte signature: libsodium takes bare pointers and reads 32 and 64
    // bytes, so lengths must be refused beforehand.
    EXPECT_FALSE(SignatureValid(key.substr(1), message, signature));
    EXPECT_FALSE(SignatureValid(key, message, signature.substr(1)));
}

TEST(ScoresCrypto, SeedsBelongToTheirKeyCounterAndDay) {
    const std::string a(32, 'a'), b(32, 'b');
    EXPECT_EQ(EndlessSeed(a, 1), EndlessSeed(a, 1));
    EXPECT_NE(EndlessSeed(a, 1), EndlessSeed(a, 2));
    EXPECT_NE(EndlessSeed(a, 1), EndlessSeed(b, 1));
    EXPECT_NE(DailySeed("2027-01-02"), DailySeed("2027-01-03"));
    EXPECT_NE(DailySeed("2027-01-02"), EndlessSeed(a, 0));
    // The game derives the same numbers, so they are pinned: the first eight bytes, little-endian,
    // of BLAKE2b-256 over the labelled message (worked out apart from libsodium).
    EXPECT_EQ(EndlessSeed(a, 1), 16595003340640831517ull);
    EXPECT_EQ(DailySeed("2027-01-02"), 17307756564757304782ull);
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
