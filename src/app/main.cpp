// The game binary. Without arguments it plays the demo run; --headless runs the game from a
// script for tests and tools; --dump-state prints a player's saved state.
#include <cstdio>
#include <string>

#include "app/Options.h"
#include "app/Session.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tumbolunex: %s\n%s", error.c_str(), app::UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    if (options->dumpState) return app::DumpState(*options);
    if (!options->headless) return app::RunDemo(*options);

    app::Session session;
    if (int code = session.Setup(*options); code != 0) return code;
    session.RunHeadless();
    session.Shutdown();
    return 0;
}
