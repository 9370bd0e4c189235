// Where the game keeps its files (preferences, key, saves): a folder given on the command line,
// else the XDG data folder of the user.
#pragma once

#include <string>

namespace engine {

// The override when not empty, else $XDG_DATA_HOME/tumbolunex, else
// $HOME/.local/share/tumbolunex (the home folder comes from the user database when $HOME is
// unset). A relative $XDG_DATA_HOME is ignored, as the XDG rules ask. "" when no home folder
// is known at all.
std::string ResolveDataFolder(const std::string& overrideDir);

// Where files that can be made again are kept (sounds made at the first start): the override
// when not empty, else $XDG_CACHE_HOME/tumbolunex, else $HOME/.cache/tumbolunex; "" when no
// home folder is known.
std::string ResolveCacheFolder(const std::string& overrideDir);

// Creates the folder and any missing parents, each with mode 0700; existing folders are left as
// they are. False with `error` naming the folder that could not be made.
bool EnsureFolder(const std::string& path, std::string* error);

} // namespace engine
