// The game's sounds for the desktop mixer: every clip made by the synthesiser as a WAV image,
// kept in the user's cache folder so that later starts only read it.
#pragma once

#include <string>
#include <vector>

#include "engine/ClipMaker.h"

namespace app {

// Clips through a cache in `folder` ("" keeps none).
engine::ClipMaker::Provider CachedClips(const std::string& folder);
// Every clip the game plays, in the order they are made: effects first, the music last.
const std::vector<std::string>& ClipNames();

} // namespace app
