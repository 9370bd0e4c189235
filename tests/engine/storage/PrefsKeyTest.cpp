// The key file: made once per install, reused after, never replaced when it looks wrong.
#include "engine/storage/PrefsKey.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::LogLines;
using test::TempFolder;

// Makes, loads and parses keys in throwaway folders, checking the returned key, the error text,
// the log lines and what is left on disk. LoadOrCreateKeyFile is the call that may write: it
// creates an absent key and tightens the mode of a readable one. LoadKeyFile only reads, and its
// last argument tells an absent file from a bad one. KeyFromHex and the move test need no files.
TEST(PrefsKeyTest, TheFirstStartMakesAnOwnerOnlyKeyThatLaterStartsReuse) {
    TempFolder dir;
    const std::string path = dir / "key";
    LogLines log;
    std::string error;
    const PrefsKey made = LoadOrCreateKeyFile(path, &error, log.Fn());
    ASSERT_TRUE(made.IsValid()) << error;
    EXPECT_TRUE(log.Has({"created key file", path})) << log.All();
    EXPECT_EQ(test::Mode(path), 0600u);
    const std::string bytes = test::ReadBytes(path);
    ASSERT_EQ(bytes.size(), PrefsKey::kSize);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(made.Bytes()), PrefsKey::kSize));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"key"}) << "no temporary file is left";

    LogLines again;
    EXPECT_EQ(LoadOrCreateKeyFile(path, &error, again.Fn()), made);
    EXPECT_TRUE(again.lines.empty()) << again.All();
    EXPECT_EQ(LoadKeyFile(path, &error), made);
    EXPECT_EQ(test::ReadBytes(path), bytes);

    TempFolder other;
    EXPECT_FALSE(LoadOrCreateKeyFile(other / "key") == made) << "each install has its own key";
}

TEST(PrefsKeyTest, LoadKeyFileReportsAMissingFileAndCreatesNothing) {
    TempFolder dir;
    std::string error;
    // Starts as the opposite of the expected answer, so the call has to set it.
    bool missing = false;
    EXPECT_FALSE(LoadKeyFile(dir / "key", &error, nullptr, &missing).IsValid());
    EXPECT_TRUE(missing);
    EXPECT_NE(error.find(dir / "key"), std::string::npos) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_TRUE(dir.List().empty());
}

TEST(PrefsKeyTest, AKeyFileOthersCanReadIsTightenedOnlyWhenLoadingForUse) {
    TempFolder dir;
    const std::string path = dir / "key";
    const PrefsKey made = LoadOrCreateKeyFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // The read-only load has to come first: the load for use tightens the mode, after which there
    // would be nothing left to warn about.
    LogLines readOnly;
    EXPECT_EQ(LoadKeyFile(path, nullptr, readOnly.Fn()), made);
    EXPECT_EQ(test::Mode(path), 0644u) << "a read-only load changed the mode";
    EXPECT_TRUE(readOnly.Has({"warning", path, "0644"})) << readOnly.All();

    LogLines forUse;
    EXPECT_EQ(LoadOrCreateKeyFile(path, nullptr, forUse.Fn()), made);
    EXPECT_EQ(test::Mode(path), 0600u);
    EXPECT_TRUE(forUse.Has({"warning", path, "tightened to 0600"})) << forUse.All();
}

// Something that is not a key sits where the key should be: replacing it could lock the player
// out of saved preferences, so it is reported and left exactly as it is.
TEST(PrefsKeyTest, AFileThatIsNotAKeyIsReportedAndLeftAlone) {
    using Make = std::function<void(const std::string& path, const TempFolder& dir)>;
    // Returns a maker that writes n bytes. The inner lambda holds n by value because it runs after
    // this call has returned.
    auto bytes = [](std::size_t n) {
        return [n](const std::string& path, const TempFolder&) {
            test::WriteBytes(path, std::string(n, 'k'));
            ::chmod(path.c_str(), 0644);
        };
    };
    const struct {
        const char* what;
        Make make;
        const char* errorSays;
    } cases[] = {
        {"empty file", bytes(0), "holds 0 bytes"},
        {"one byte short", bytes(31), "holds 31 bytes"},
        {"one byte long", bytes(33), "holds more than 32 bytes"},
        {"a folder", [](const std::string& path, const TempFolder&) { ::mkdir(path.c_str(), 0700); },
         "not a regular file"},
        {"a FIFO", [](const std::string& path, const TempFolder&) { ::mkfifo(path.c_str(), 0600); },
         "not a regular file"},
        {"a symbolic link to a key",
         [](const std::string& path, const TempFolder& dir) {
             // The link points at a real, valid key, so the refusal can only be about the link
             // itself.
             LoadOrCreateKeyFile(dir / "real-key");
             ASSERT_EQ(::symlink((dir / "real-key").c_str(), path.c_str()), 0);
         },
         "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir / "key";
        c.make(path, dir);
        // Taken after the maker has run, so it also covers the linked "real-key".
        const auto before = test::Snapshot(dir);

        std::string error;
        // A plain blocking open of a FIFO for reading waits for a writer, so the FIFO case would
        // hang here, not fail, if the loader opened it that way.
        EXPECT_FALSE(LoadOrCreateKeyFile(path, &error).IsValid());
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorSays), std::string::npos) << error;
        // Emptied so that the next check cannot pass on the message of the first call.
        error.clear();
        // Starts true: something that is there but is not a key must be reported as not missing,
        // or a caller could take it for a first start.
        bool missing = true;
        EXPECT_FALSE(LoadKeyFile(path, &error, nullptr, &missing).IsValid());
        EXPECT_FALSE(missing);
        EXPECT_NE(error.find(c.errorSays), std::string::npos) << error;

        EXPECT_TRUE(test::Snapshot(dir) == before) << "the bad key file was changed";
    }
}

TEST(PrefsKeyTest, KeyFromHexTakesExactly64HexDigitsAndNeverEchoesThem) {
    std::string hex;
    // Each round adds one digit from the list and then an "f", giving 64 digits for 32 bytes. Byte
    // 10 takes the digit "a" and becomes 0xAF; bytes 16 to 21 start with capitals, so both cases
    // must be accepted.
    for (int i = 0; i < 32; ++i) hex += "0123456789abcdefABCDEF0123456789"[i] + std::string("f");
    const PrefsKey key = KeyFromHex(hex);
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(key.Bytes()[0], 0x0F);
    EXPECT_EQ(key.Bytes()[10], 0xAF);
    EXPECT_EQ(key.Bytes()[31], 0x9F);

    // The error counts characters from 1: the space replaces index 40 and is reported as character
    // 41. The length is right in the last two cases, so they reach the digit check.
    const struct {
        const char* what;
        std::string text;
        const char* errorSays;
    } bad[] = {
        {"empty", "", "got 0 characters"},
        {"one digit short", hex.substr(1), "got 63 characters"},
        {"one digit long", hex + "0", "got 65 characters"},
        {"a letter past f", "g" + hex.substr(1), "character 1 is not a hex digit"},
        {"a space inside", hex.substr(0, 40) + " " + hex.substr(41), "character 41 is not a hex digit"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(KeyFromHex(c.text, &error).IsValid());
        EXPECT_NE(error.find(c.errorSays), std::string::npos) << error;
        // Searching for an empty string finds it at position 0, so the leak check would fail for
        // the empty input.
        if (!c.text.empty()) {
            EXPECT_EQ(error.find(c.text.substr(0, 8)), std::string::npos) << "the secret leaked";
        }
    }
}

TEST(PrefsKeyTest, AMovedFromKeyIsWipedAndInvalid) {
    PrefsKey a = PrefsKey::Random();
    // The move wipes its source, so the expected value has to be copied beforehand.
    const PrefsKey copy = a;
    PrefsKey b = std::move(a);
    EXPECT_EQ(b, copy);
    EXPECT_FALSE(a.IsValid()); // NOLINT: checking the moved-from state on purpose
    // Looks at the bytes themselves, as IsValid turning false would not show that the secret has
    // left memory.
    for (std::size_t i = 0; i < PrefsKey::kSize; ++i) EXPECT_EQ(a.Bytes()[i], 0) << i;
}

} // namespace
} // namespace engine
