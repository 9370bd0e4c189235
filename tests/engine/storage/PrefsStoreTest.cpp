// The preferences store against real files: what a player's saved progress goes through
// between launches, and what happens to a file that cannot be used.
#include "engine/storage/PrefsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::Entry;
using test::LogLines;
using test::TempFolder;

// Drives real files through Save and Open and compares values, result codes, log text and the
// bytes left on disk. The fixture gives each test its own folder, key and log. A typical test
// opens a store on Path(), sets values, calls Save, then opens a second store with the same key,
// so whatever it reads must have come from the file; tests of unusable input write the file first.
// The result of Open settles what Save may do later: after Loaded, Missing or KeptAside a store
// can save, while Failed or a read-only open turns saving off.
class PrefsStoreTest : public ::testing::Test {
protected:
    // Names a file that does not exist until a test saves or writes it, so a first Open here
    // starts from nothing. KeptAside relies on this name, since it looks for the same "prefs"
    // followed by ".bad-".
    std::string Path() const { return _dir / "prefs"; }

    // A store saved with a few values, as the bytes now in the file.
    std::string SaveSample(const PrefsKey& key) {
        PrefsStore store;
        store.Open(Path(), key);
        store.SetInt("coins", 120);
        store.SetString("name", "Lunex");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_TRUE(store.Save());
        return test::ReadBytes(Path());
    }

    // Names in the folder that a file kept aside goes by.
    std::vector<std::string> KeptAside() const {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match only at index 0, so this is a "starts
        // with" test. Names stay in the order List gives them.
        for (const auto& n : _dir.List())
            if (n.rfind("prefs.bad-", 0) == 0) names.push_back(n);
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so no file from one test is seen by
    // another.
    TempFolder _dir;
    // Drawn once per fixture, so stores within a test share it while the sealed bytes differ from
    // run to run. Tests must not compare a saved file with fixed bytes.
    PrefsKey _key = PrefsKey::Random();
    // Passed as _log.Fn() to the stores whose messages matter. Stores built without it are judged
    // by their results alone.
    LogLines _log;
};

// Plain == fails in two ways here: NaN is unequal to itself, and -0.0f equals 0.0f. A NaN
// therefore matches a NaN with any payload, and everything else is compared bit by bit. If only b
// is NaN, the bits differ and the answer is still false.
bool SameFloat(float a, float b) {
    if (std::isnan(a)) return std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0; // tells -0 from +0
}

TEST_F(PrefsStoreTest, EveryTypeSurvivesSaveAndOpen) {
    // Picks the edges of each type: integer limits, the smallest denormal, infinities, text that
    // needs escaping, and an empty and a non-ASCII key. The string with a NUL needs its explicit
    // length of 12 (6 + 1 + 5), because without it the constructor would stop after "before".
    const PrefsValues values = {
        {"int.min", std::numeric_limits<std::int32_t>::min()},
        {"int.max", std::numeric_limits<std::int32_t>::max()},
        {"int.zero", std::int32_t{0}},
        {"float.tenth", 0.1f},
        {"float.negzero", -0.0f},
        {"float.tiny", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.lowest", std::numeric_limits<float>::lowest()},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"bool.true", true},
        {"bool.false", false},
        {"string.empty", std::string()},
        {"string.escapes", std::string("quote\" backslash\\ newline\n tab\t")},
        {"string.nul", std::string("before\0after", 12)},
        {"string.unicode", std::string("ünïcødé \xF0\x9F\x9A\x80")},
        {"string.long", std::string(100000, 'x')},
        {"", std::string("the empty key")},
        {"ключ", std::int32_t{7}},
    };
    {
        // This store lives in its own block and is gone before the file is opened again, so
        // nothing held in memory can stand in for the saved data.
        PrefsStore store;
        store.Open(Path(), _key);
        for (const auto& [key, value] : values) {
            // One of the four branches below matches the type held and overwrites this. If a type
            // is added to PrefsValue without a branch here, it stays false and the check fails
            // with the key's name.
            bool set = false;
            if (const auto* n = std::get_if<std::int32_t>(&value)) set = store.SetInt(key, *n);
            if (const auto* f = std::get_if<float>(&value)) set = store.SetFloat(key, *f);
            if (const auto* b = std::get_if<bool>(&value)) set = store.SetBool(key, *b);
            if (const auto* s = std::get_if<std::string>(&value)) set = store.SetString(key, *s);
            EXPECT_TRUE(set) << key;
        }
        ASSERT_TRUE(store.Save());
    }

    PrefsStore reopened(_log.Fn());
    ASSERT_EQ(reopened.Open(Path(), _key), PrefsStore::OpenResult::Loaded) << _log.All();
    // The number is the count of entries in the table above, so adding or removing a row means
    // changing this text too.
    EXPECT_TRUE(_log.Has({"loaded 20 values"})) << _log.All();
    ASSERT_EQ(reopened.Values().size(), values.size());
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(reopened.HasKey(key));
        const PrefsValue& got = reopened.Values().at(key);
        // Checks the stored type before the value, so that an int coming back as a float is
        // reported as a type change. It is fatal because the comparisons after it assume equal
        // types.
        ASSERT_EQ(got.index(), value.index()) << "type changed";
        if (const auto* f = std::get_if<float>(&value)) {
            // Floats skip the variant's own ==, which would reject the NaN row and let a lost
            // minus sign on zero pass. The default 99.0f is in no row, so a getter that falls back
            // to it is noticed.
            EXPECT_TRUE(SameFloat(reopened.GetFloat(key, 99.0f), *f));
        } else {
            EXPECT_EQ(got, value);
        }
    }
}

TEST_F(PrefsStoreTest, DeletedKeysStayDeletedAfterSave) {
    PrefsStore store;
    store.Open(Path(), _key);
    store.SetInt("keep", 1);
    store.SetInt("drop", 2);
    ASSERT_TRUE(store.Save());
    // The first call finds the key and says so; the second finds nothing and returns false. The
    // key was already on disk from the first Save, so the next Save has to replace the file's
    // contents rather than add to them.
    EXPECT_TRUE(store.DeleteKey("drop"));
    EXPECT_FALSE(store.DeleteKey("drop"));
    ASSERT_TRUE(store.Save());

    PrefsStore reopened;
    reopened.Open(Path(), _key);
    EXPECT_EQ(reopened.Keys(), std::vector<std::string>{"keep"});

    // Saving an emptied store still leaves a valid file, which is why the next Open must answer
    // Loaded with no keys and not Missing.
    reopened.DeleteAll();
    ASSERT_TRUE(reopened.Save());
    PrefsStore empty;
    EXPECT_EQ(empty.Open(Path(), _key), PrefsStore::OpenResult::Loaded);
    EXPECT_TRUE(empty.Keys().empty());
}

TEST_F(PrefsStoreTest, TextThatIsNotUtf8IsRefusedAndChangesNothing) {
    PrefsStore store;
    store.Open(Path(), _key);
    store.SetString("name", "Lunex");
    // Each row breaks a different UTF-8 rule. C0 AF spells "/" in two bytes where one is enough,
    // ED A0 80 is U+D800, E2 82 lacks its third byte, and F4 90 80 80 works out as 0x100000 +
    // 0x10000 = U+110000, one past the last code point.
    const struct {
        const char* what;
        std::string key;
        std::string text;
    } cases[] = {
        {"stray continuation byte in the text", "name", "a\x80"},
        {"overlong encoding in the text", "name", "\xC0\xAF"},
        {"surrogate half in the text", "name", "\xED\xA0\x80"},
        {"cut-off sequence in the text", "name", "\xE2\x82"},
        {"beyond U+10FFFF in the text", "name", "\xF4\x90\x80\x80"},
        {"invalid byte in the key", "n\xFF", "fine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(store.SetString(c.key, c.text));
        // A refused write must keep the earlier value and must not leave a new key behind. The
        // last row needs the count as well, since its bad key would not disturb "name".
        EXPECT_EQ(store.GetString("name", ""), "Lunex");
        EXPECT_EQ(store.Keys().size(), 1u);
    }
    // Keys are checked by the number setters too, not just where the value is text.
    EXPECT_FALSE(store.SetInt("n\xFF", 1));
    // Shows that no refused text stayed in the store to spoil a later save.
    EXPECT_TRUE(store.Save());
}

TEST_F(PrefsStoreTest, AGetterOfAnotherTypeReadsTheDefault) {
    PrefsStore store;
    // The values are easy to convert, such as 0, 1.0, true and "1", so a getter that converted
    // between types would return something other than the default. Saving and reopening first
    // means the types tested are those restored from the file.
    store.Open(Path(), _key);
    store.SetInt("int", 0);
    store.SetFloat("float", 1.0f);
    store.SetBool("bool", true);
    store.SetString("string", "1");
    ASSERT_TRUE(store.Save());
    PrefsStore reopened;
    ASSERT_EQ(reopened.Open(Path(), _key), PrefsStore::OpenResult::Loaded);

    // Each key read with every getter but its own, plus a key that is not there at all.
    // Both bool defaults are tried, so no conversion can pass for the default by chance.
    const struct {
        const char* key;
        // A flag is true where that getter must give its default. Each stored key has one false
        // flag, for the getter of its own type, and "missing" has none.
        bool readInt, readFloat, readBool, readString;
    } cases[] = {
        {"int", false, true, true, true},    {"float", true, false, true, true},  {"bool", true, true, false, true},
        {"string", true, true, true, false}, {"missing", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.readInt) {
            EXPECT_EQ(reopened.GetInt(c.key, -42), -42);
        }
        if (c.readFloat) {
            EXPECT_EQ(reopened.GetFloat(c.key, -4.25f), -4.25f);
        }
        if (c.readBool) {
            EXPECT_TRUE(reopened.GetBool(c.key, true));
            EXPECT_FALSE(reopened.GetBool(c.key, false));
        }
        if (c.readString) {
            EXPECT_EQ(reopened.GetString(c.key, "default"), "default");
        }
    }
    EXPECT_FALSE(reopened.HasKey("missing"));
}

// Every kind of file that Open cannot use. Each is moved aside whole, and the game carries on
// from defaults with a store it can save.
TEST_F(PrefsStoreTest, AnUnusableFileIsKeptAsideAndTheStoreStartsFromDefaults) {
    // The offset counts back from the end and starts at 1: flip(1) changes the last byte, which is
    // in the tag, and flip(20) reaches past the tag into the sealed text. XOR with 1 guarantees a
    // different byte. The offset is captured by value because the inner lambda outlives this call.
    auto flip = [](std::size_t offsetFromEnd) {
        return [offsetFromEnd](const std::string& path, const std::string& good, const PrefsKey&) {
            std::string bad = good;
            bad[bad.size() - offsetFromEnd] ^= 0x01;
            test::WriteBytes(path, bad);
        };
    };
    // Keeps the first size bytes, so cut(0) gives an empty file that exists, which is a different
    // case from a missing one.
    auto cut = [](std::size_t size) {
        return [size](const std::string& path, const std::string& good, const PrefsKey&) {
            test::WriteBytes(path, good.substr(0, size));
        };
    };
    // Seals any text with the right key, so authentication passes and the checks on the contents
    // are reached. Without it, bad JSON could never be told apart from a damaged file.
    auto sealed = [](std::string plaintext) {
        return [plaintext](const std::string& path, const std::string&, const PrefsKey& key) {
            const auto file = SealPrefsFile(plaintext, key);
            test::WriteBytes(path, std::string(file.begin(), file.end()));
        };
    };
    using Make = std::function<void(const std::string& path, const std::string& good, const PrefsKey& key)>;
    struct Case {
        const char* what;
        Make make;
        // A fragment of the expected reason. It pins down which check turned the file away, as the
        // result code is KeptAside for each row.
        const char* logSays;
    };
    // The rows go roughly from outer to inner checks: length, leading bytes, authentication, then
    // the JSON inside. Header and nonce together take 30 bytes, so the third row ends exactly
    // where the sealed part would begin and counts as truncated.
    std::vector<Case> cases = {
        {"empty file", cut(0), "truncated (0 bytes"},
        {"cut inside the header", cut(3), "truncated (3 bytes"},
        {"cut after the nonce", cut(kPrefsHeaderSize + kPrefsNonceSize), "truncated (30 bytes"},
        {"cut inside the sealed part",
         [](const std::string& path, const std::string& good, const PrefsKey&) {
             // Dropping 5 bytes leaves enough for the length check, so the loss has to be caught
             // by authentication instead.
             test::WriteBytes(path, good.substr(0, good.size() - 5));
         },
         "authentication failed"},
        {"byte changed in the tag", flip(1), "authentication failed"},
        {"byte changed in the sealed text", flip(20), "authentication failed"},
        {"byte changed in the nonce",
         [](const std::string& path, const std::string& good, const PrefsKey&) {
             std::string bad = good;
             // Three bytes past the header lies within the nonce. The nonce is not part of the
             // sealed text, yet changing one bit of it must still make opening fail.
             bad[kPrefsHeaderSize + 3] ^= 0x40;
             test::WriteBytes(path, bad);
         },
         "authentication failed"},
        {"foreign text file",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             // This is 21 bytes, less than the 30 of header and nonce, yet it must be called
             // foreign and not truncated. The leading bytes therefore have to be judged before the
             // full length.
             test::WriteBytes(path, "coins=120\nname=Lunex\n");
         },
         "not a preferences file"},
        {"plain JSON",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             test::WriteBytes(path, R"({"values":{}})");
         },
         "not a preferences file"},
        {"sealed with another key",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             // Well formed in every respect but the key, which is drawn afresh and thrown away.
             const auto file = SealPrefsFile(R"({"values":{}})", PrefsKey::Random());
             test::WriteBytes(path, std::string(file.begin(), file.end()));
         },
         "authentication failed (tampered or wrong key)"},
        {"a newer format",
         [](const std::string& path, const std::string& good, const PrefsKey&) {
             std::string newer = good;
             // The byte at offset 4 belongs to the format version. The rest is still a good
             // version 1 file, and the expected message shows that the version is looked at before
             // authentication can fail.
             newer[4] = 2;
             test::WriteBytes(path, newer);
         },
         "format version 2, this build reads version 1"},
        {"authentic but not JSON", sealed("coins=120"), "contents are not the expected JSON"},
        {"authentic but an unknown type", sealed(R"({"values":{"coins":{"type":"long","value":1}}})"),
         "unknown type \"long\""},
        {"authentic but an int out of range", sealed(R"({"values":{"coins":{"type":"int","value":4294967296}}})"),
         "values[\"coins\"].value: not a 32-bit integer"},
        {"authentic but an unknown member", sealed(R"({"values":{},"extra":1})"), "extra: unknown member"},
        {"larger than any preferences file",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             // One byte over the limit, the smallest size that must be refused. Extending the file
             // this way sets its length without writing the data.
             ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(PrefsStore::kMaxFileSize + 1)), 0); // sparse
             ::close(fd);
         },
         "is too large"},
        {"a folder in its place",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         },
         "is not a regular file"},
        {"a FIFO in its place",
         [](const std::string& path, const std::string&, const PrefsKey&) {
             // A blocking open for reading waits on a FIFO that has no writer, so a store that
             // opened it as an ordinary file would hang the test here.
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "is not a regular file"},
    };
    // Run as root the file would open normally, and the expected failure would not happen, so the
    // row is added only for other users.
    if (::geteuid() != 0) // the superuser reads any file whatever its mode
        cases.push_back({"no read permission",
                         [](const std::string& path, const std::string& good, const PrefsKey&) {
                             // The bytes go in before the mode is cleared, since afterwards the
                             // file could not be opened for writing either.
                             test::WriteBytes(path, good);
                             ::chmod(path.c_str(), 0);
                         },
                         "cannot be opened (Permission denied)"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case, which lets the checks below demand that exactly one name is left in
        // it.
        TempFolder dir;
        const std::string path = dir / "prefs";
        std::string good;
        {
            PrefsStore writer;
            writer.Open(path, _key);
            writer.SetInt("coins", 120);
            ASSERT_TRUE(writer.Save());
            // Real saved bytes for the case to damage. The file is then removed because mkdir and
            // mkfifo fail if the path is already taken.
            good = test::ReadBytes(path);
            ::unlink(path.c_str());
        }
        c.make(path, good, _key);
        // Taken after the case has made its file and before Open can move it, so it is the
        // reference for both later comparisons.
        const Entry original = test::EntryAt(path);

        LogLines log;
        PrefsStore store(log.Fn());
        EXPECT_EQ(store.Open(path, _key), PrefsStore::OpenResult::KeptAside);
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_EQ(store.GetInt("coins", 0), 0);
        EXPECT_TRUE(store.CanSave());

        const auto names = dir.List();
        // One name means that the original has left its path and that no temporary file remains.
        // It is fatal because names[0] is used from here on.
        ASSERT_EQ(names.size(), 1u) << "only the file kept aside";
        ASSERT_EQ(names[0].rfind("prefs.bad-", 0), 0u) << names[0];
        EXPECT_TRUE(test::EntryAt(dir / names[0]) == original) << "the kept file is not the original";
        // The message has to give the path, the reason, the new name and the outcome, which is
        // enough to find the old file by hand.
        EXPECT_TRUE(log.Has({path, c.logSays, "kept aside as " + (dir / names[0]), "starting from defaults"}))
            << log.All();

        // The fresh store saves, and the file kept aside is not touched by that.
        store.SetInt("coins", 5);
        ASSERT_TRUE(store.Save()) << log.All();
        PrefsStore reopened;
        EXPECT_EQ(reopened.Open(path, _key), PrefsStore::OpenResult::Loaded);
        EXPECT_EQ(reopened.GetInt("coins", 0), 5);
        EXPECT_TRUE(test::EntryAt(dir / names[0]) == original);
    }
}

TEST_F(PrefsStoreTest, AFileSealedWithAnotherKeyCanBeRecoveredFromTheCopyKeptAside) {
    SaveSample(_key);
    PrefsStore store;
    // The random key makes authentication fail, so the intact sample is moved aside just as a
    // damaged file would be.
    ASSERT_EQ(store.Open(Path(), PrefsKey::Random()), PrefsStore::OpenResult::KeptAside);
    ASSERT_EQ(KeptAside().size(), 1u);

    PrefsStore recovered;
    // Opens the moved file under its new name with the original key. This works only if the move
    // left the contents unchanged and the name plays no part in unsealing.
    ASSERT_EQ(recovered.Open(_dir / KeptAside()[0], _key), PrefsStore::OpenResult::Loaded);
    EXPECT_EQ(recovered.GetInt("coins", 0), 120);
    EXPECT_EQ(recovered.GetString("name", ""), "Lunex");
}

TEST_F(PrefsStoreTest, FilesKeptAsideInTheSameSecondGetTheirOwnNames) {
    FileHooks hooks;
    // Freezes the clock, so all three files get the same time stamp and the names must be told
    // apart by other means.
    hooks.now = [] { return std::time_t{1700000000}; };
    std::vector<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back("not ours " + std::to_string(i));
        // The path is free again on each pass because the previous Open moved its file away. The
        // differing contents show later which file got which name.
        test::WriteBytes(Path(), contents.back());
        PrefsStore store;
        store.SetFileHooks(hooks);
        ASSERT_EQ(store.Open(Path(), _key), PrefsStore::OpenResult::KeptAside);
    }
    const auto names = KeptAside();
    ASSERT_EQ(names.size(), 3u);
    // Sorted names: the plain stamp first, then "-2" and "-3"; each holds its own original.
    EXPECT_EQ(test::ReadBytes(_dir / names[0]), contents[0]);
    // Numbering starts at 2, as the first file has the bare stamp. Reading the contents back
    // proves that no later file replaced an earlier one.
    EXPECT_EQ(names[1], names[0] + "-2");
    EXPECT_EQ(test::ReadBytes(_dir / names[1]), contents[1]);
    EXPECT_EQ(names[2], names[0] + "-3");
    EXPECT_EQ(test::ReadBytes(_dir / names[2]), contents[2]);
}

TEST_F(PrefsStoreTest, AnUnusableFileThatCannotBeMovedIsLeftAloneAndSavingIsOff) {
    const std::string original = "not ours";
    test::WriteBytes(Path(), original);
    FileHooks hooks;
    // Lets each step go ahead except the move, which is how the test makes moving fail without
    // touching folder permissions.
    hooks.beforeStep = [](FileStep step) { return step != FileStep::KeepAside; };
    PrefsStore store(_log.Fn());
    store.SetFileHooks(hooks);

    EXPECT_EQ(store.Open(Path(), _key), PrefsStore::OpenResult::Failed);
    EXPECT_FALSE(store.CanSave());
    EXPECT_TRUE(_log.Has({"not a preferences file", "saving is off"})) << _log.All();
    // Gives the store something to write, so the refusal below is not simply a case of nothing
    // having changed. A Save that went through would destroy the one copy of the original.
    store.SetInt("coins", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(_log.Has({"not saved"})) << _log.All();
    EXPECT_EQ(_dir.List(), std::vector<std::string>{"prefs"});
    EXPECT_EQ(test::ReadBytes(Path()), original);
}

TEST_F(PrefsStoreTest, WithoutAKeyNothingIsReadOrWritten) {
    const std::string saved = SaveSample(_key);
    PrefsStore store(_log.Fn());
    // A default-constructed PrefsKey counts as having no key. Unlike a wrong key, it must not
    // cause the file to be moved aside, since nothing has been learned about the contents.
    EXPECT_EQ(store.Open(Path(), PrefsKey()), PrefsStore::OpenResult::Failed);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(_log.Has({"no key"})) << _log.All();
    EXPECT_EQ(_dir.List(), std::vector<std::string>{"prefs"});
    EXPECT_EQ(test::ReadBytes(Path()), saved);
}

// OpenReadOnly is what a state dump uses: whatever the folder holds, it is left byte for byte.
TEST_F(PrefsStoreTest, OpenReadOnlyNeverChangesTheFolder) {
    using Setup = std::function<void(const TempFolder& dir, const PrefsKey& key)>;
    auto saveGood = [](const TempFolder& dir, const PrefsKey& key) {
        PrefsStore store;
        store.Open(dir / "prefs", key);
        store.SetInt("coins", 120);
        ASSERT_TRUE(store.Save());
    };
    // Adds files named like an unfinished save and an older file kept aside, so the test notices
    // if a read-only open tidies them up or renames them.
    auto withLeftovers = [saveGood](const TempFolder& dir, const PrefsKey& key) {
        saveGood(dir, key);
        test::WriteBytes(dir / "prefs.tmp-123-0-0", "half a save");
        test::WriteBytes(dir / "prefs.bad-20240101-000000", "kept from before");
    };
    const struct {
        const char* what;
        Setup setup;
        // The key used for opening. Setup receives the fixture's key instead, so the "wrong key"
        // and "no key" rows start from a properly saved file.
        PrefsKey key;
        PrefsStore::OpenResult result;
        int coins; // what the store reads afterwards
        const char* logSays;
    } cases[] = {
        {"a good file", saveGood, _key, PrefsStore::OpenResult::Loaded, 120, "loaded 1 values"},
        {"a good file with leftovers of earlier runs", withLeftovers, _key, PrefsStore::OpenResult::Loaded, 120,
         "loaded 1 values"},
        {"no file", [](const TempFolder&, const PrefsKey&) {}, _key, PrefsStore::OpenResult::Missing, 0, "no file"},
        {"a truncated file", [](const TempFolder& dir, const PrefsKey&) { test::WriteBytes(dir / "prefs", "TLP"); },
         _key, PrefsStore::OpenResult::Failed, 0, "truncated"},
        {"a foreign file", [](const TempFolder& dir, const PrefsKey&) { test::WriteBytes(dir / "prefs", "hello"); },
         _key, PrefsStore::OpenResult::Failed, 0, "not a preferences file"},
        {"the wrong key", withLeftovers, PrefsKey::Random(), PrefsStore::OpenResult::Failed, 0,
         "authentication failed"},
        {"a folder in its place",
         [](const TempFolder& dir, const PrefsKey&) { ::mkdir((dir / "prefs").c_str(), 0700); }, _key,
         PrefsStore::OpenResult::Failed, 0, "is not a regular file"},
        {"no key", saveGood, PrefsKey(), PrefsStore::OpenResult::Failed, 0, "no key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        c.setup(dir, _key);
        // Taken after setup, so it holds the leftovers too.
        const auto before = test::Snapshot(dir);

        LogLines log;
        PrefsStore store(log.Fn());
        EXPECT_EQ(store.OpenReadOnly(dir / "prefs", c.key), c.result);
        EXPECT_EQ(store.GetInt("coins", 0), c.coins);
        // Holds even when the file loaded well: how the store was opened decides this, not the
        // state of the file.
        EXPECT_FALSE(store.CanSave());
        EXPECT_TRUE(log.Has({dir / "prefs", "read-only", c.logSays})) << log.All();
        // The value changes in memory, and the failed Save and the snapshot then show that it does
        // not reach the disk.
        store.SetInt("coins", 7);
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log.Has({"not saved (opened read-only)"})) << log.All();

        EXPECT_TRUE(test::Snapshot(dir) == before) << "the folder changed";
    }
}

// Read-only mode belongs to the last open and not to the store object. No file exists here, so
// Open answers Missing, which still allows saving.
TEST_F(PrefsStoreTest, OpenAfterOpenReadOnlySavesAgain) {
    PrefsStore store;
    store.OpenReadOnly(Path(), _key);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.Open(Path(), _key), PrefsStore::OpenResult::Missing);
    store.SetInt("coins", 3);
    EXPECT_TRUE(store.Save());
}

} // namespace
} // namespace engine
