// The game binary. Without arguments it opens the game's window; --demo plays a run with a bot
// at the controls and prints what happened; --headless runs the game from a script for tests
// and tools; --dump-state prints a player's saved state.
#include <cstdio>
#include <string>

#include "app/Desktop.h"
#include "app/Options.h"
#include "app/SdlInput.h"
#include "app/Session.h"
#include "engine/backend/sdl/SdlVideo.h"
#ifdef __EMSCRIPTEN__
#include "app/Web.h"
#endif

int main(int argc, char** argv) {
    std::string error;
    auto options = app::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tumbolunex: %s\n%s", error.c_str(), app::UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(app::UsageText(), stdout);
        std::fputs("\n", stdout);
        std::fputs(app::HelpText(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(app::VersionText(), stdout);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The page passes its own options (its address's query); the browser runs the game.
    if (!options->headless) return app::RunBrowser(*options);
#endif
    if (options->dumpState) return app::DumpState(*options);
    if (options->demo) return app::RunDemo(*options);
    if (!options->headless) return app::RunDesktop(*options);

    app::Session session;
    session.screenshotWriter = app::WriteScreenshot;
    if (int code = session.Setup(*options); code != 0) return code;
    // A headless run plays in the shape of its picture, as a window of that size does: what is
    // laid out in world units while it plays (the video player, the boards) and where a
    // script's taps land are those of the view the picture shows.
    app::FitView(session.engine(), engine::sdl::FitViewport(options->width, options->height));
    if (!options->frameStatsPath.empty())
        session.drawFrame = app::ImageDrawer(options->width, options->height, &session.engine());
    const int code = session.RunHeadless();
    const int closed = session.Shutdown(); // non-zero when the trace could not be written
    const int statsCode = session.WriteFrameStats();
    return code != 0 ? code : closed != 0 ? closed : statsCode;
}
