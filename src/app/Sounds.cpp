#include "app/Sounds.h"

#include <memory>

#include "content/ClipCache.h"
#include "content/SoundBank.h"

namespace app {

engine::ClipMaker::Provider CachedClips(const std::string& folder) {
    auto cache = std::make_shared<const content::ClipCache>(folder);
    return [cache](const std::string& clip, std::string& note) { return cache->Get(clip, note); };
}

const std::vector<std::string>& ClipNames() { return content::SoundClipNames(); }

} // namespace app
