// The game's sounds for the SDL mixer, set up the same way by every front end: the device opened
// at once, every clip made by the synthesiser as a WAV image once the first frame is on screen
// (on the mixer's worker, or a few each frame where there are no threads), and kept in a cache
// folder so that later starts only read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ClipMaker.h"

namespace engine {
class Engine;
}
namespace engine::sdl {
class SdlMixer;
}

namespace app {

// Clips through a cache in `folder` ("" keeps none).
engine::ClipMaker::Provider CachedClips(const std::string& folder);
// Every clip the game plays, in the order they are made: effects first, the music last.
const std::vector<std::string>& ClipNames();

class GameSound {
public:
    GameSound();
    ~GameSound();
    // Opens the sound device for the game's clips cached in `cacheFolder` and hands the mixer to
    // the engine; the mixer's notes go to the game's log. Without a device the game plays
    // silently and says so in the log.
    void Open(engine::Engine& e, const std::string& cacheFolder);
    // After a frame is on screen. The first call starts making the clips, unless the game is not
    // `goingOn` (it closes after this frame); every call lets the mixer do its frame's work.
    void AfterFrame(bool goingOn = true);
    // nullptr: no sound. Owned by the engine.
    engine::sdl::SdlMixer* mixer() const { return _mixer; }

private:
    engine::sdl::SdlMixer* _mixer = nullptr;
    // A mixer that found no device is kept until the end, so that closing the audio it started
    // does not hold up the first frame.
    std::unique_ptr<engine::sdl::SdlMixer> _silent;
    bool _making = false; // the clips are being made
};

} // namespace app
