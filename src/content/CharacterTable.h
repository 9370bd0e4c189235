#pragma once

#include <vector>

#include "core/GameTypes.h"

namespace content {

// The character table, in shop order. The first row is open from the start and plain, so a
// random pick always has an answer; the last row plays as a random open character. Every row
// has its look on the field ("char_NAME"), its shop and big pictures ("char_NAME_shop",
// "char_NAME_big", drawn by tools/art/make_cast.py) and its voice ("voice_NAME"). Rows keep
// their places: the played character is stored as a row number.
std::vector<CharInfo> BuildCharacterTable();

} // namespace content
