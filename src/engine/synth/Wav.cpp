/*
 * Turns float samples into the bytes of a 16-bit mono WAV and checks such bytes on the way back
 * in. EncodeWav16 is the header followed by one append of all samples, so a caller working in runs
 * gets the same bytes if it announces the full sample count up front. Values are put together byte
 * by byte, so the result does not depend on the machine's byte order.
 */
#include "engine/synth/Wav.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// Walks from the last byte to the first because the lowest comes first: 44 AC 00 00 reads as
// 0xAC44, which is 44100. There is no bounds check here, so the caller must know the range exists.
uint32_t Get(const std::vector<uint8_t>& in, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | in[at + static_cast<size_t>(i)];
    return v;
}

bool TagAt(const std::vector<uint8_t>& in, size_t at, const char (&tag)[5]) {
    return std::equal(tag, tag + 4, in.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

std::vector<uint8_t> Wav16Header(int sampleRate, size_t samples) {
    constexpr uint16_t kChannels = 1;
    constexpr uint16_t kBitsPerSample = 16;
    constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    const uint32_t rate = static_cast<uint32_t>(std::max(sampleRate, 1));
    const uint32_t dataBytes = static_cast<uint32_t>(samples) * kBlockAlign;

    std::vector<uint8_t> out;
    // Reserves room for the samples as well, so appending them later does not move the buffer.
    out.reserve(kWavHeaderBytes + dataBytes);
    PutTag(out, "RIFF");
    Put32(out, 36 + dataBytes); // everything after this field
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16); // size of the fmt chunk for plain PCM
    Put16(out, 1);  // format: integer PCM
    Put16(out, kChannels);
    Put32(out, rate);
    Put32(out, rate * kBlockAlign); // bytes per second
    Put16(out, kBlockAlign);
    Put16(out, kBitsPerSample);
    PutTag(out, "data");
    Put32(out, dataBytes);
    return out;
}

void AppendWav16Samples(std::vector<uint8_t>& out, const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        // NaN passes through clamp unchanged and has no integer value, so it becomes silence.
        // Scaling by 32767 keeps both sides even: -1 gives -32767, and 0.5 gives 16383.5, rounded
        // to 16384.
        const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        const auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        Put16(out, static_cast<uint16_t>(value));
    }
}

std::vector<uint8_t> EncodeWav16(const Pcm& pcm) {
    std::vector<uint8_t> out = Wav16Header(pcm.sampleRate, pcm.samples.size());
    AppendWav16Samples(out, pcm.samples.data(), pcm.samples.size());
    return out;
}

bool IsWav16(const std::vector<uint8_t>& in, int sampleRate) {
    // Must come first: the reads below use fixed offsets up to byte 43.
    if (in.size() < kWavHeaderBytes || sampleRate <= 0) return false;
    const uint32_t dataBytes = Get(in, 40, 4);
    return TagAt(in, 0, "RIFF") && TagAt(in, 8, "WAVE") && TagAt(in, 12, "fmt ") && TagAt(in, 36, "data") &&
           Get(in, 16, 4) == 16 && Get(in, 20, 2) == 1 && Get(in, 22, 2) == 1 && Get(in, 34, 2) == 16 &&
           Get(in, 24, 4) == static_cast<uint32_t>(sampleRate) && Get(in, 32, 2) == 2 &&
           Get(in, 28, 4) == Get(in, 24, 4) * 2 && Get(in, 4, 4) == 36 + dataBytes &&
           in.size() == kWavHeaderBytes + static_cast<size_t>(dataBytes);
}

} // namespace engine::synth
