/*
 * Supplies sound clips as WAV bytes, from a folder on disk when a good copy is there and by
 * synthesis otherwise. Get does the whole job in one call, while GetInPieces spreads a music clip
 * over several calls and holds the unfinished work in _making. Both look through ReadKept first
 * and store new clips through Keep. Disk trouble is only added to the caller's note: the clip is
 * still made and returned. An empty folder name turns the disk side off.
 */
#include "content/ClipCache.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "content/SoundBank.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/synth/Wav.h"

namespace content {

namespace {

constexpr std::size_t kMaxClipFile = 32u << 20; // bytes; the music is about 3 MB
constexpr const char* kFolderPrefix = "sounds-v";

// The version and the sample rate are both in the name, so changing either one starts a new folder
// instead of reading clips that no longer fit.
std::string VersionFolderName() {
    return kFolderPrefix + std::to_string(kSoundBankVersion) + "-" + std::to_string(engine::synth::kDefaultSampleRate);
}

// Clip names become file names: only plain ones are kept.
bool PlainName(const std::string& s) {
    // With no dots or slashes allowed, a clip name cannot point outside the folder. The cast is
    // needed because isalnum is undefined for negative char values.
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

void Add(std::string& note, const std::string& line) { note += (note.empty() ? "" : "; ") + line; }

} // namespace

ClipCache::ClipCache(std::string folder)
    : synthesize([](const std::string& clip) { return SynthesizeClip(clip); }),
      _folder(std::move(folder)) {}

std::string ClipCache::DefaultFolder() {
    const std::string base = engine::ResolveCacheFolder("");
    return base.empty() ? std::string() : FolderIn(base);
}

std::string ClipCache::FolderIn(const std::string& base) { return base + "/" + VersionFolderName(); }

std::string ClipCache::PathOf(const std::string& clip) const { return _folder + "/" + clip + ".wav"; }

// Leaves out untouched when it returns false. A missing file adds no note, as that is normal for a
// clip not made yet.
bool ClipCache::ReadKept(const std::string& clip, std::vector<uint8_t>& out, std::string& note) const {
    if (_folder.empty() || !PlainName(clip)) return false;
    std::vector<unsigned char> bytes;
    std::string why;
    const std::string path = PathOf(clip);
    switch (engine::ReadWholeFile(path, kMaxClipFile, bytes, &why)) {
    case engine::ReadStatus::Ok:
        // Only the rate the folder is named after: anything else is not a clip of this cache.
        if (engine::synth::IsWav16(bytes, engine::synth::kDefaultSampleRate)) {
            out = std::move(bytes);
            return true;
        }
        Add(note, "Sounds: " + path + " is not a whole clip; made again");
        break;
    case engine::ReadStatus::Failed: Add(note, "Sounds: cannot read " + path + ": " + why + "; made again"); break;
    case engine::ReadStatus::Missing: break;
    }
    return false;
}

std::vector<uint8_t> ClipCache::Get(const std::string& clip, std::string& note) const {
    std::vector<uint8_t> kept;
    if (ReadKept(clip, kept, note)) return kept;
    const engine::synth::Pcm pcm = synthesize(clip);
    // An empty result means there is no sound for the clip, and nothing is written to disk.
    if (pcm.samples.empty()) return {};
    std::vector<uint8_t> wav = engine::synth::EncodeWav16(pcm);
    if (!_folder.empty() && PlainName(clip)) Keep(clip, wav, note);
    return wav;
}

// Returns false while work remains; call again with the same clip until it returns true. Even then
// out can be empty if synthesis gave nothing. Clips other than music ignore the budget and finish
// at once.
bool ClipCache::GetInPieces(const std::string& clip, std::vector<uint8_t>& out, std::string& note, double budget) {
    auto it = _making.find(clip);
    if (it == _making.end()) {
        if (!IsMusicClip(clip)) {
            out = Get(clip, note);
            return true;
        }
        // The disk is tried only before a job exists; later calls find the job in _making and go
        // straight to the next step.
        if (ReadKept(clip, out, note)) return true;
        it = _making.emplace(clip, std::make_unique<ClipInPieces>(clip)).first;
    }
    if (!it->second->Step(budget)) return false;
    // The bytes must be taken before the erase, which destroys the job that holds them.
    out = it->second->TakeWav();
    _making.erase(it);
    if (!out.empty() && !_folder.empty() && PlainName(clip)) Keep(clip, out, note);
    return true;
}

void ClipCache::Keep(const std::string& clip, const std::vector<uint8_t>& wav, std::string& note) const {
    std::string why;
    if (!engine::EnsureFolder(_folder, &why)) {
        Add(note, "Sounds: not kept: " + why);
        return;
    }
    if (!engine::WriteFileAtomically(PathOf(clip), wav, {}, &why)) {
        Add(note, "Sounds: not kept: " + why);
        return;
    }
    // Clips of earlier versions of the sounds are never read again.
    std::error_code ec;
    // Reached only after a successful write, so older folders stay until the new one holds a clip.
    const std::filesystem::path here(_folder);
    const std::string mine = here.filename().string();
    if (mine.rfind(kFolderPrefix, 0) != 0) return; // a folder given by hand: its neighbours are not ours
    // With ec given, a parent folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(here.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name != mine && name.rfind(kFolderPrefix, 0) == 0 && entry.is_directory(ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace content
