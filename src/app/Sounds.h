// The game's sounds for the desktop mixer: every clip made by the synthesiser, as WAV images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

std::vector<uint8_t> MakeClip(const std::string& name);
std::vector<std::string> EffectClipNames();
std::vector<std::string> MusicClipNames();

} // namespace app
