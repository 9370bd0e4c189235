/*
 * Measures a clip and turns a time into a sample count without changing the clip; empty clips and
 * rates of zero or less give 0.
 */
#include "engine/synth/Pcm.h"

#include <cmath>

namespace engine::synth {

float DurationSeconds(const Pcm& pcm) {
    if (pcm.sampleRate <= 0) return 0;
    return static_cast<float>(pcm.samples.size()) / static_cast<float>(pcm.sampleRate);
}

float Peak(const Pcm& pcm) {
    float peak = 0;
    for (float s : pcm.samples) {
        const float a = std::fabs(s);
        // Once peak is NaN no later sample compares greater, so it stays NaN.
        if (a > peak || std::isnan(a)) peak = a; // a NaN shows up as the peak rather than hiding
    }
    return peak;
}

float Rms(const Pcm& pcm) {
    if (pcm.samples.empty()) return 0;
    double sum = 0;
    for (float s : pcm.samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(pcm.samples.size())));
}

int SamplesFor(float seconds, int sampleRate) {
    // Negated so that a NaN time also gives 0.
    if (!(seconds > 0) || sampleRate <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate));
}

} // namespace engine::synth
