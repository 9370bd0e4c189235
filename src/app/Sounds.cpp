#include "app/Sounds.h"

#include "content/SoundBank.h"
#include "engine/synth/Wav.h"

namespace app {

std::vector<uint8_t> MakeClip(const std::string& name) {
    const engine::synth::Pcm pcm = content::SynthesizeClip(name);
    if (pcm.samples.empty()) return {};
    return engine::synth::EncodeWav16(pcm);
}

std::vector<std::string> EffectClipNames() {
    std::vector<std::string> out;
    for (const auto& n : content::SoundClipNames())
        if (!content::IsMusicClip(n)) out.push_back(n);
    return out;
}

std::vector<std::string> MusicClipNames() {
    std::vector<std::string> out;
    for (const auto& n : content::SoundClipNames())
        if (content::IsMusicClip(n)) out.push_back(n);
    return out;
}

} // namespace app
