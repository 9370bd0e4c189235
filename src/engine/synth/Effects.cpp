/*
 * Edits and combines sample buffers, mostly in place: mixing, gain, echo, limiting, fades,
 * trimming and resampling. Mixing resamples a source whose rate differs from the target's. The
 * echo is a resumable pass that lengthens the buffer when constructed and then works through it in
 * chunks, keeping its delay line and filter state between calls, so each call needs that same
 * buffer.
 */
#include "engine/synth/Effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/synth/Filter.h"

namespace engine::synth {

void MixInto(Pcm& dst, const Pcm& src, float gain, float atSeconds) {
    if (src.samples.empty()) return;
    // An empty target takes the source's rate, so the first sound mixed in is not resampled.
    if (dst.samples.empty()) dst.sampleRate = src.sampleRate;
    if (src.sampleRate != dst.sampleRate && src.sampleRate > 0 && dst.sampleRate > 0) {
        // Going from 22050 to 44100 gives a pitch of 0.5, which doubles the sample count and keeps
        // the duration. Resample keeps the source's rate label, so it is corrected next; otherwise
        // the recursive call would convert again.
        Pcm converted = Resample(src, static_cast<float>(src.sampleRate) / static_cast<float>(dst.sampleRate));
        converted.sampleRate = dst.sampleRate;
        MixInto(dst, converted, gain, atSeconds);
        return;
    }
    const size_t start = static_cast<size_t>(SamplesFor(atSeconds, dst.sampleRate));
    if (dst.samples.size() < start + src.samples.size()) dst.samples.resize(start + src.samples.size(), 0.0f);
    for (size_t i = 0; i < src.samples.size(); ++i) dst.samples[start + i] += gain * src.samples[i];
}

void Gain(Pcm& pcm, float gain) {
    for (float& s : pcm.samples) s *= gain;
}

void Normalize(Pcm& pcm, float peak) {
    const float current = Peak(pcm);
    // A silent buffer has no peak to scale from and stays as it is, which also avoids dividing by
    // zero.
    if (current > 0) Gain(pcm, peak / current);
}

void Echo(Pcm& pcm, float delaySeconds, float feedback, float wet, float damping) {
    EchoPass pass(pcm, delaySeconds, feedback, wet, damping);
    // The size is read after the constructor has added the tail, so this single call covers the
    // tail too.
    pass.Run(pcm, pcm.samples.size());
}

EchoPass::EchoPass(Pcm& pcm, float delaySeconds, float feedback, float wet, float damping) {
    const int delay = SamplesFor(delaySeconds, pcm.sampleRate);
    if (delay <= 0 || pcm.samples.empty() || wet == 0) {
        _done = true;
        return;
    }
    _feedback = std::clamp(feedback, 0.0f, 0.95f);
    _wet = wet;
    // Repeats needed to fall below -60 dB, counting the first at full `wet`.
    const float repeats = _feedback > 0 ? std::ceil(std::log(0.001f) / std::log(_feedback)) : 1.0f;
    const int maxTail = SamplesFor(4.0f, pcm.sampleRate);
    // With feedback 0.5 the repeats come to 10 (6.91 / 0.693, rounded up), so a delay of 11025
    // samples adds 110250. The cap of four seconds bounds long delays with strong feedback.
    _tail = static_cast<size_t>(std::min(static_cast<int>(repeats) * delay, maxTail));
    _dryLength = pcm.samples.size();
    pcm.samples.resize(_dryLength + _tail, 0.0f);
    // The delay line carries the echo signal alone; each pass through it is damped once.
    _line.assign(static_cast<size_t>(delay), 0.0f);
    // Damping 0 gives a cutoff of 20000, 0.5 gives 11000 and 1 gives 2000.
    _damp.SetCutoff(20000.0f * (1.0f - 0.9f * std::clamp(damping, 0.0f, 1.0f)), pcm.sampleRate);
}

bool EchoPass::Run(Pcm& pcm, size_t samples) {
    if (_done) return true;
    const size_t end = std::min(pcm.samples.size(), _at + samples);
    for (; _at < end; ++_at) {
        const float dry = _at < _dryLength ? pcm.samples[_at] : 0.0f;
        // The slot at _head was written one full delay ago. It must be read before the next line
        // overwrites it with the new input plus feedback.
        const float echoed = _line[_head];
        _line[_head] = _damp.LowPass(dry + _feedback * echoed);
        pcm.samples[_at] = dry + _wet * echoed;
        _head = (_head + 1) % _line.size();
    }
    if (_at < pcm.samples.size()) return false;
    // The cut at the end of the tail is far below hearing, but make it exactly silent.
    FadeOut(pcm, std::min(0.05f, static_cast<float>(_tail) / static_cast<float>(pcm.sampleRate)));
    _done = true;
    return true;
}

void SoftLimit(Pcm& pcm, float threshold) { SoftLimit(std::span<float>(pcm.samples), threshold); }

void SoftLimit(std::span<float> samples, float threshold) {
    // Keeping the threshold at or below 0.99 leaves room of at least 0.01, so the division below
    // never meets zero.
    threshold = std::clamp(threshold, 0.0f, 0.99f);
    const float room = 1.0f - threshold;
    for (float& s : samples) {
        const float a = std::fabs(s);
        if (a <= threshold) continue;
        // tanh has slope 1 at 0, so the bend joins the straight part without a corner.
        const float bent = threshold + room * std::tanh((a - threshold) / room);
        // With threshold 0.8, a sample of -1.2 bends to 0.8 + 0.2 * tanh(2), about 0.993, and gets
        // its minus sign back here.
        s = std::copysign(std::min(bent, 0.999f), s);
    }
}

void FadeIn(Pcm& pcm, float seconds) {
    const size_t n = std::min(pcm.samples.size(), static_cast<size_t>(SamplesFor(seconds, pcm.sampleRate)));
    for (size_t i = 0; i < n; ++i) {
        pcm.samples[i] *= std::sin(0.5f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n));
    }
}

void FadeOut(Pcm& pcm, float seconds) {
    const size_t total = pcm.samples.size();
    const size_t n = std::min(total, static_cast<size_t>(SamplesFor(seconds, pcm.sampleRate)));
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        // i counts back from the last sample, which gets a gain of exactly 0.
        const float share = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        // For n = 5 the gains, counted back from the end, are 0, 0.38, 0.71, 0.92 and 1.
        pcm.samples[total - 1 - i] *= std::sin(0.5f * std::numbers::pi_v<float> * share);
    }
}

// Stops at the last sample that reaches the threshold, so quiet stretches before it survive. A
// buffer that is quiet throughout ends up empty.
void TrimTail(Pcm& pcm, float threshold) {
    size_t keep = pcm.samples.size();
    while (keep > 0 && std::fabs(pcm.samples[keep - 1]) < threshold) --keep;
    pcm.samples.resize(keep);
}

Pcm Resample(const Pcm& in, float pitch) {
    // Written as a negated test so that NaN is caught along with zero and negative pitches; the
    // input comes back unchanged.
    if (!(pitch > 0) || !std::isfinite(pitch)) return in;
    Pcm out;
    out.sampleRate = in.sampleRate;
    const size_t n = in.samples.size();
    if (n == 0) return out;
    const size_t length = static_cast<size_t>(std::floor(static_cast<double>(n) / pitch));
    out.samples.resize(length);
    for (size_t i = 0; i < length; ++i) {
        const double pos = static_cast<double>(i) * pitch;
        const size_t j = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(j));
        const float a = in.samples[std::min(j, n - 1)];
        // Near the end j + 1 can pass the last sample, which is then repeated: with 4 samples at
        // pitch 0.5, output 7 reads position 3.5 and blends sample 3 with itself.
        const float b = in.samples[std::min(j + 1, n - 1)];
        out.samples[i] = a + (b - a) * frac;
    }
    return out;
}

} // namespace engine::synth
