// Clips as in-memory WAV files, the one format every audio backend can load from a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/synth/Pcm.h"

namespace engine::synth {

inline constexpr size_t kWavHeaderBytes = 44; // RIFF header, "fmt " chunk and "data" chunk header

// A RIFF/WAVE file, PCM 16-bit mono, little-endian. Samples are clamped to [-1, 1] and rounded
// to the nearest step of 1/32767.
std::vector<uint8_t> EncodeWav16(const Pcm& pcm);

} // namespace engine::synth
