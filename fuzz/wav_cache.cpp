// A clip file of the sound cache as anyone could leave it there: the check never reads past the
// bytes, and what it passes is exactly a clip as the game writes it at the cache's rate (so a
// mixer never stretches it to gigabytes).
#include <vector>

#include "FuzzTarget.h"
#include "engine/synth/Wav.h"

TL_FUZZ_TARGET {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const int rate = engine::synth::kDefaultSampleRate;
    if (!engine::synth::IsWav16(bytes, rate)) return 0;
    fuzz::Check(size >= engine::synth::kWavHeaderBytes, "a clip holds its header");
    const std::uint32_t read = std::uint32_t{data[24]} | std::uint32_t{data[25]} << 8 | std::uint32_t{data[26]} << 16 |
                               std::uint32_t{data[27]} << 24;
    fuzz::Check(read == static_cast<std::uint32_t>(rate), "a passed clip is at the cache's rate");
    const std::uint32_t dataBytes = std::uint32_t{data[40]} | std::uint32_t{data[41]} << 8 |
                                    std::uint32_t{data[42]} << 16 | std::uint32_t{data[43]} << 24;
    fuzz::Check(size == engine::synth::kWavHeaderBytes + dataBytes, "a passed clip is exactly its samples long");
    return 0;
}
