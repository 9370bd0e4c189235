// The one random source of the game. Every draw of every component goes through it, so a
// headless run is reproducible from its seed and its input script.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1)
        : _gen(seed) {}

    void Seed(uint64_t seed) { _gen.seed(seed); }

    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(_gen);
    }

    // Real number in [minInclusive, maxInclusive]; both bounds can be drawn.
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        // 24 bits of mantissa, mapped onto the closed interval so that both ends are reachable.
        const uint32_t bits = static_cast<uint32_t>(_gen() >> 40); // 0 .. 2^24-1
        const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
        return minInclusive + (maxInclusive - minInclusive) * t;
    }

    // Real number in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 _gen;
};

} // namespace engine
