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

} // namespace

std::vector<uint8_t> EncodeWav16(const Pcm& pcm) {
    constexpr uint16_t kChannels = 1;
    constexpr uint16_t kBitsPerSample = 16;
    constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    const uint32_t rate = static_cast<uint32_t>(std::max(pcm.sampleRate, 1));
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size()) * kBlockAlign;

    std::vector<uint8_t> out;
    out.reserve(kWavHeaderBytes + dataBytes);
    PutTag(out, "RIFF");
    Put32(out, 36 + dataBytes); // everything after this field
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);             // size of the fmt chunk for plain PCM
    Put16(out, 1);              // format: integer PCM
    Put16(out, kChannels);
    Put32(out, rate);
    Put32(out, rate * kBlockAlign); // bytes per second
    Put16(out, kBlockAlign);
    Put16(out, kBitsPerSample);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : pcm.samples) {
        const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        const auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        Put16(out, static_cast<uint16_t>(value));
    }
    return out;
}

} // namespace engine::synth
