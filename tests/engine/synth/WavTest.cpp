// In-memory WAV files: a standard header with the right sizes, and samples that survive the trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/synth/Wav.h"

using engine::synth::EncodeWav16;
using engine::synth::Pcm;

namespace {

// Encodes short clips with EncodeWav16 and checks the bytes directly, then feeds whole and damaged
// files to IsWav16. The small readers here assemble little-endian fields at a byte offset, so the
// header checks don't depend on the machine's byte order. In this one the top byte is widened to
// unsigned before its shift, since 0x80 or more shifted by 24 doesn't fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Reading the 16 bits as signed brings negative samples back: 0x8001 becomes -32767.
int16_t S16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }
std::string Tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

} // namespace

TEST(Wav, HeaderDescribesSixteenBitMonoPcm) {
    const Pcm pcm{22050, std::vector<float>(3, 0.0f)};
    const auto wav = EncodeWav16(pcm);
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field: 50 bytes in all give 42.
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(Tag(wav, 8), "WAVE");
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    EXPECT_EQ(U32(wav, 16), 16u);    // fmt chunk size
    EXPECT_EQ(U16(wav, 20), 1u);     // integer PCM
    EXPECT_EQ(U16(wav, 22), 1u);     // mono
    EXPECT_EQ(U32(wav, 24), 22050u); // sample rate
    EXPECT_EQ(U32(wav, 28), 44100u); // bytes per second
    EXPECT_EQ(U16(wav, 32), 2u);     // bytes per frame
    EXPECT_EQ(U16(wav, 34), 16u);    // bits per sample
    EXPECT_EQ(Tag(wav, 36), "data");
    EXPECT_EQ(U32(wav, 40), 6u);

    // No samples still gives a complete header.
    EXPECT_EQ(EncodeWav16(Pcm{}).size(), 44u);
}

TEST(Wav, SamplesRoundTripWithinOneStepAndClamp) {
    // The last three inputs are out of range or not a number: 2 and -3 clamp to full scale, and
    // NaN becomes silence.
    const std::vector<float> in = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.123456f, 2.0f, -3.0f, NAN};
    const std::vector<float> expected = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.123456f, 1.0f, -1.0f, 0.0f};
    const auto wav = EncodeWav16(Pcm{44100, in});
    ASSERT_EQ(wav.size(), 44u + 2 * in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Full scale is 32767 on both sides, so -1 must be stored as -32767; -32768 would be a
        // whole step off. Half a step leaves room for rounding only: 0.123456 scales to about
        // 4045.28, so 4045 passes and 4046 does not.
        EXPECT_NEAR(S16(wav, 44 + 2 * i) / 32767.0f, expected[i], 0.5f / 32767.0f) << "sample " << i;
    }
}

TEST(Wav, OnlyAWholeFileOfOursReadsAsAClip) {
    const auto wav = EncodeWav16(Pcm{44100, {0.5f, -0.5f, 0.25f}});
    EXPECT_TRUE(engine::synth::IsWav16(wav, 44100));
    EXPECT_TRUE(engine::synth::IsWav16(EncodeWav16(Pcm{22050, {}}), 22050));
    // A whole, consistent file at another rate is not the clip asked for.
    EXPECT_FALSE(engine::synth::IsWav16(EncodeWav16(Pcm{22050, {0.5f}}), 44100));
    EXPECT_FALSE(engine::synth::IsWav16(EncodeWav16(Pcm{1, {0.5f}}), 44100));
    EXPECT_FALSE(engine::synth::IsWav16(wav, 0));
    const struct {
        const char* what;
        size_t at; // byte changed (or the new length when `cut`)
        bool cut;
    } bad[] = {
        {"cut short", wav.size() - 1, true},
        {"only a header part", 20, true},
        {"RIFF tag", 0, false},
        {"RIFF size", 4, false},
        {"format", 20, false},
        {"channels", 22, false},
        {"byte rate", 28, false},
        {"bits", 34, false},
        {"data size", 40, false},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        // A fresh copy for each case keeps the damage to a single field or cut.
        auto broken = wav;
        if (b.cut) broken.resize(b.at);
        else broken[b.at] ^= 0x01;
        // Flipping the lowest bit makes the smallest change a field can have, such as channels 1
        // to 0 or data size 6 to 7, and it must still be noticed.
        EXPECT_FALSE(engine::synth::IsWav16(broken, 44100));
    }
    auto longer = wav;
    // The header is intact here; only the file's length disagrees with the sizes it states.
    longer.push_back(0);
    EXPECT_FALSE(engine::synth::IsWav16(longer, 44100));
}
