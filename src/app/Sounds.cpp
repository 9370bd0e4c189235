#include "app/Sounds.h"

#include <memory>

#include "content/ClipCache.h"
#include "content/SoundBank.h"
#include "engine/Engine.h"
#include "engine/backend/sdl/SdlMixer.h"

namespace app {

engine::ClipMaker::Provider CachedClips(const std::string& folder) {
    auto cache = std::make_shared<const content::ClipCache>(folder);
    // The lambda shares ownership of the cache, which therefore lives as long as the provider
    // does.
    return [cache](const std::string& clip, std::string& note) { return cache->Get(clip, note); };
}

const std::vector<std::string>& ClipNames() { return content::SoundClipNames(); }

GameSound::GameSound() = default;
GameSound::~GameSound() = default;

void GameSound::Open(engine::Engine& e, const std::string& cacheFolder) {
    auto mixer = std::make_unique<engine::sdl::SdlMixer>();
    std::string error;
    // Where there is no worker the clips are made on the frame's thread: the 30-second music
    // then comes in pieces over many frames instead of holding one for a third of a second.
    auto pieces = std::make_shared<content::ClipCache>(cacheFolder);
    mixer->SetPieces([pieces](const std::string& clip, std::vector<uint8_t>& out, std::string& note, double budget) {
        return pieces->GetInPieces(clip, out, note, budget);
    });
    if (!mixer->Open(CachedClips(cacheFolder), error)) {
        e.log.Warning("No sound: " + error);
        _silent = std::move(mixer);
        return;
    }
    mixer->onNote = [&e](const std::string& line) { e.log.Warning(line); };
    _mixer = mixer.get();
    e.SetMixer(std::move(mixer));
}

void GameSound::AfterFrame(bool goingOn) {
    if (!_mixer) return;
    if (!_making && goingOn) {
        _mixer->MakeInBackground(ClipNames());
        _making = true;
    }
    _mixer->Poll();
}

} // namespace app
