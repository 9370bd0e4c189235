// The clip cache: a later start reads what the first one made, and a missing, cut, foreign or
// unwritable cache still gives the right sound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../engine/storage/TempFolder.h"
#include "content/ClipCache.h"
#include "content/SoundBank.h"
#include "engine/synth/Wav.h"

using content::ClipCache;
using engine::test::TempFolder;

namespace {

// A cache whose synthesiser makes a short known clip and counts its calls.
struct CountingCache {
    // The lambda holds `this`, so the object has to stay where it was built: a copy or a move
    // would go on counting in the old one. The count goes up before the name is looked at, so an
    // unknown clip counts as a call too.
    explicit CountingCache(const std::string& folder)
        : cache(folder) {
        cache.synthesize = [this](const std::string& clip) {
            ++made;
            if (clip == "unknown") return engine::synth::Pcm{44100, {}};
            return engine::synth::Pcm{44100, {0.0f, 0.5f, -0.5f, 0.25f}};
        };
    }
    ClipCache cache;
    int made = 0;
};

// Encodes the same rate and samples as the lambda above; change one and the other must follow.
std::vector<uint8_t> Expected() { return engine::synth::EncodeWav16({44100, {0.0f, 0.5f, -0.5f, 0.25f}}); }

} // namespace

TEST(ClipCache, WhatTheFirstStartMakesTheNextOnlyReads) {
    TempFolder dir;
    const std::string folder = dir / "sounds-v1-44100";
    std::string note;
    CountingCache first(folder);
    EXPECT_EQ(first.cache.Get("coin", note), Expected());
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(note, "");
    // A second cache on the same folder stands for the next start. Its count of 0 shows that the
    // bytes came from the file and not from a new synthesis, which would give the same bytes.
    CountingCache second(folder);
    EXPECT_EQ(second.cache.Get("coin", note), Expected());
    EXPECT_EQ(second.made, 0);
    EXPECT_EQ(note, "");
    // An unknown clip gives nothing and leaves nothing behind.
    EXPECT_TRUE(second.cache.Get("unknown", note).empty());
    EXPECT_FALSE(engine::test::Exists(folder + "/unknown.wav"));
}

TEST(ClipCache, ABrokenFileIsMadeAgainAndReplaced) {
    const std::vector<uint8_t> wav = Expected();
    const std::string whole(wav.begin(), wav.end());
    // Two bytes are one 16-bit sample. Cutting them leaves a header that promises more than the
    // file holds, and adding "xx" leaves one that promises less; both break the match between
    // stated and real size.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 2)},
        {"empty", ""},
        {"foreign", "RIFF not a clip of ours at all, but long enough to hold a header"},
        {"a longer data size", whole + "xx"},
        {"a whole clip at a rate of 1",
         [&] {
             // A WAV header keeps the rate in bytes 24 to 27 and the byte rate in 28 to 31, lowest
             // byte first. One mono 16-bit sample a second makes 2 bytes a second, so the header
             // agrees with itself and the rate alone can give the file away.
             std::string at1 = whole;
             at1[24] = 1, at1[25] = 0, at1[26] = 0, at1[27] = 0; // the rate
             at1[28] = 2, at1[29] = 0, at1[30] = 0, at1[31] = 0; // the byte rate that goes with it
             return at1;
         }()},
        {"a whole clip at another rate",
         [] {
             const auto other = engine::synth::EncodeWav16({22050, {0.0f, 0.5f, -0.5f, 0.25f}});
             return std::string(other.begin(), other.end());
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string folder = dir / "sounds-v1-44100";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        engine::test::WriteBytes(folder + "/coin.wav", c.bytes);
        CountingCache cc(folder);
        std::string note;
        EXPECT_EQ(cc.cache.Get("coin", note), Expected());
        EXPECT_EQ(cc.made, 1);
        EXPECT_NE(note.find(folder + "/coin.wav is not a whole clip"), std::string::npos) << note;
        EXPECT_EQ(engine::test::ReadBytes(folder + "/coin.wav"), whole);
    }
}

TEST(ClipCache, AnUnusableFolderStillGivesTheSound) {
    TempFolder dir;
    engine::test::WriteBytes(dir / "file", "x"); // a file where the folder should be
    // The first folder cannot be made because its parent is a plain file. The second is no folder
    // name at all.
    for (const std::string& folder : {dir / "file/sounds-v1-44100", std::string()}) {
        SCOPED_TRACE(folder);
        CountingCache cc(folder);
        std::string note;
        EXPECT_EQ(cc.cache.Get("coin", note), Expected());
        // The sound comes either way, but the note differs: a folder that fails is reported, and
        // having no folder is not.
        EXPECT_EQ(note.empty(), folder.empty()) << note;
    }
    // A name that cannot be a plain file name is never looked for on disk.
    CountingCache cc(dir / "sounds-v1-44100");
    std::string note;
    EXPECT_EQ(cc.cache.Get("../coin", note), Expected());
    // Joined to the folder, "../coin" would land one level up, at this path.
    EXPECT_FALSE(engine::test::Exists(dir / "coin.wav"));
}

TEST(ClipCache, KeepingANewVersionDropsTheOldOnes) {
    TempFolder dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir / "sounds-v0-44100"));
    engine::test::WriteBytes(dir / "sounds-v0-44100/coin.wav", "old");
    ASSERT_TRUE(std::filesystem::create_directory(dir / "other"));
    CountingCache cc(dir / "sounds-v1-44100");
    std::string note;
    cc.cache.Get("coin", note);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"other", "sounds-v1-44100"}));
}

TEST(ClipCache, TheDefaultFolderIsInTheUsersCacheAndNamesTheVersion) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied because the setenv below may invalidate the pointer getenv gave. `old` is later used
    // for its null test alone, which tells an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", "/tmp/tl-cache-home", 1);
    EXPECT_EQ(ClipCache::DefaultFolder(),
              "/tmp/tl-cache-home/tumbolunex/sounds-v" + std::to_string(content::kSoundBankVersion) + "-44100");
    if (old) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

TEST(ClipCache, TheMusicMadeInPiecesIsKeptAndReadBackWhole) {
    TempFolder dir;
    const std::string folder = dir / "sounds-v1-44100";
    std::string note;
    ClipCache first(folder);
    std::vector<uint8_t> made;
    // Starts at 1 to count the last call, the one that returns true and ends the loop.
    int calls = 1;
    while (!first.GetInPieces("music", made, note, 0)) ++calls;
    EXPECT_GT(calls, 1) << "the music comes in pieces";
    EXPECT_TRUE(engine::synth::IsWav16(made, engine::synth::kDefaultSampleRate));
    EXPECT_EQ(note, "");
    EXPECT_EQ(engine::test::ReadBytes(folder + "/music.wav"), std::string(made.begin(), made.end())) << "kept whole";

    // The next start reads it in one call; an effect comes whole from the cache's own way.
    ClipCache second(folder);
    std::vector<uint8_t> read;
    EXPECT_TRUE(second.GetInPieces("music", read, note, 0));
    EXPECT_TRUE(read == made);
    // Shares the folder with the music, but no coin is stored there yet, so one synthesis is
    // expected.
    CountingCache effects(folder);
    std::vector<uint8_t> coin;
    EXPECT_TRUE(effects.cache.GetInPieces("coin", coin, note, 0));
    EXPECT_EQ(coin, Expected());
    EXPECT_EQ(effects.made, 1);
}
