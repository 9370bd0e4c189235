// The game's clips kept as WAV files in the user's cache folder, so that only the first start
// (and the first after the sounds change) synthesises them; later starts only read them.
//
// The folder is named after the sounds' version and sample rate, and a file is played only when
// it is a whole clip as the game writes it. A file that is cut short, foreign or unreadable is
// made again and replaced; a cache that cannot be written only costs the next start the time.
// Everything here runs on the sound worker: what goes wrong is handed back as a note.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/SoundBank.h"
#include "engine/synth/Pcm.h"

namespace content {

class ClipCache {
public:
    // `folder` empty: nothing is kept, every clip is synthesised.
    explicit ClipCache(std::string folder);

    // <the user's cache folder>/sounds-v<version>-<rate>; "" when there is no home folder.
    static std::string DefaultFolder();
    // <base>/sounds-v<version>-<rate>: the clips of this version of the sounds under `base`.
    static std::string FolderIn(const std::string& base);

    // The clip as a WAV file: from the cache, or made (and kept). Empty for an unknown clip.
    // `note` is set to a line for the log when the cache could not be used.
    std::vector<uint8_t> Get(const std::string& clip, std::string& note) const;
    // The same a piece at a time (ClipMaker::PieceProvider): true once `out` holds the clip.
    // The music is made from the sound bank in pieces of about `budget` seconds; any other clip
    // comes whole from Get. For the one thread that makes the clips.
    bool GetInPieces(const std::string& clip, std::vector<uint8_t>& out, std::string& note, double budget);

    const std::string& folder() const { return _folder; }
    // Makes the samples of a clip (the sound bank; tests put their own here).
    std::function<engine::synth::Pcm(const std::string&)> synthesize;

private:
    std::string PathOf(const std::string& clip) const;
    // The clip from the cache; false (with a note when the file was there but unusable) if not.
    bool ReadKept(const std::string& clip, std::vector<uint8_t>& out, std::string& note) const;
    void Keep(const std::string& clip, const std::vector<uint8_t>& wav, std::string& note) const;
    std::string _folder;
    std::map<std::string, std::unique_ptr<ClipInPieces>> _making; // clips under way in pieces
};

} // namespace content
