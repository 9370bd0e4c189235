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
// The same in parts, for a caller that spreads the work: the header for `samples` samples,
// then the samples appended a run at a time. Together they give EncodeWav16's bytes.
std::vector<uint8_t> Wav16Header(int sampleRate, size_t samples);
void AppendWav16Samples(std::vector<uint8_t>& out, const float* samples, size_t count);

// Whether `bytes` is a whole file as EncodeWav16 writes it at `sampleRate`: the header's fields
// (PCM, one channel, 16 bits, that rate) and both chunk sizes agree with the length. A file cut
// short, written over by something else or at another rate reads as false: a clip read at a
// rate it was not made for would be stretched (a rate of 1 makes a 3 MB clip ask a mixer for
// gigabytes when it is brought to the device's rate).
bool IsWav16(const std::vector<uint8_t>& bytes, int sampleRate);

} // namespace engine::synth
