// The game in a browser page (the WebAssembly build).
#pragma once

#include "app/Options.h"

namespace app {

// Starts the game in the page's canvas and returns at once: the browser drives it from then on.
int RunBrowser(const Options& options);

} // namespace app
