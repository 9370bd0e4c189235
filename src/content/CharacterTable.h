#pragma once

#include <vector>

#include "core/GameTypes.h"

namespace content {

// The character table, in shop order. The first row is open from the start and plain, so a
// random pick always has an answer; the last row plays as a random open character.
std::vector<CharInfo> BuildCharacterTable();

} // namespace content
