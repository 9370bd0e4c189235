// A save cut short (a failing disk, a crash, a kill) must leave the last saved state or the
// new one under the file's name, never a mix, and the next start must read it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/storage/PrefsStore.h"
#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::LogLines;
using test::TempFolder;

std::string PadFor(int n) {
    return std::string(20000 + static_cast<std::size_t>(n % 1000), static_cast<char>('a' + n % 26));
}

// One consistent state: every value is derived from `n`, so a mix of two saves shows.
void PutState(PrefsStore& store, int n) {
    store.SetInt("n", n);
    store.SetFloat("half", static_cast<float>(n) * 0.5f);
    store.SetString("pad", PadFor(n));
}

// The n of the state found, or -1 (with a failure) when the values do not belong together.
int CheckState(const PrefsStore& store) {
    const int n = store.GetInt("n", -1);
    const bool whole =
        store.GetFloat("half", -1.0f) == static_cast<float>(n) * 0.5f && store.GetString("pad", "") == PadFor(n);
    EXPECT_TRUE(whole) << "the values of n=" << n << " do not belong together";
    return whole ? n : -1;
}

class PrefsSaveCrashTest : public ::testing::Test {
protected:
    std::string Path() const { return _dir / "prefs"; }
    TempFolder _dir;
    PrefsKey _key = PrefsKey::Random();
};

// The disk refuses a step of the save: the save reports failure and nothing is half done.
TEST_F(PrefsSaveCrashTest, AFailingStepLeavesTheLastSavedState) {
    const struct {
        const char* what;
        FileStep failAt;
        bool partialWrite; // the write puts half the bytes down, then fails (a full disk)
        int onDisk;        // the state found afterwards
                           // (the store tells its listener of a save exactly when it is 2)
    } cases[] = {
        {"write refused", FileStep::Write, false, 1},
        {"disk full halfway through the write", FileStep::Write, true, 1},
        {"flush fails", FileStep::SyncFile, false, 1},
        {"rename fails", FileStep::Rename, false, 1},
        // The new file is already in place; only its durability is in doubt, and that is said.
        {"folder flush fails", FileStep::SyncFolder, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir / "prefs";
        LogLines log;
        PrefsStore store(log.Fn());
        store.Open(path, _key);
        PutState(store, 1);
        ASSERT_TRUE(store.Save());

        FileHooks hooks;
        if (c.partialWrite) {
            hooks.write = [](int fd, const unsigned char* data, std::size_t size) {
                EXPECT_EQ(::write(fd, data, size / 2), static_cast<ssize_t>(size / 2));
                errno = ENOSPC;
                return false;
            };
        } else {
            hooks.beforeStep = [&c](FileStep step) { return step != c.failAt; };
        }
        store.SetFileHooks(hooks);
        int told = 0;
        store.SetOnSaved([&told] { ++told; });
        PutState(store, 2);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(told, c.onDisk == 2 ? 1 : 0)
            << "a listener copying the file out hears of it when the new file is in place";
        EXPECT_TRUE(log.Has({path, "save failed"})) << log.All();
        if (c.partialWrite) {
            EXPECT_TRUE(log.Has({"No space left on device"})) << log.All();
        }
        EXPECT_EQ(dir.List(), std::vector<std::string>{"prefs"}) << "no temporary file is left";

        PrefsStore reopened;
        ASSERT_EQ(reopened.Open(path, _key), PrefsStore::OpenResult::Loaded);
        EXPECT_EQ(CheckState(reopened), c.onDisk);

        // The store still saves once the disk behaves again.
        store.SetFileHooks(FileHooks{});
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(told, c.onDisk == 2 ? 2 : 1);
    }
}

// A power cut at each point of a save: a copy of the folder taken at that moment, as the disk
// would hold it, must open to the old state (or, from the rename on, the new one).
TEST_F(PrefsSaveCrashTest, ACrashAtAnyStepLeavesACompleteState) {
    for (const bool firstSave : {true, false}) {
        SCOPED_TRACE(firstSave ? "first save" : "replacing a save");
        TempFolder dir;
        const std::string path = dir / "prefs";
        PrefsStore store;
        store.Open(path, _key);
        if (!firstSave) {
            PutState(store, 1);
            ASSERT_TRUE(store.Save());
        }

        struct Moment {
            std::string when;
            std::unique_ptr<TempFolder> copy;
        };
        std::vector<Moment> moments;
        auto capture = [&](const std::string& when) {
            Moment m{when, std::make_unique<TempFolder>()};
            for (const auto& [name, entry] : test::Snapshot(dir)) test::WriteBytes(*m.copy / name, entry.bytes);
            moments.push_back(std::move(m));
        };
        FileHooks hooks;
        hooks.beforeStep = [&](FileStep step) {
            capture("before step " + std::to_string(static_cast<int>(step)));
            return true;
        };
        hooks.write = [&](int fd, const unsigned char* data, std::size_t size) {
            const std::size_t half = size / 2;
            if (::write(fd, data, half) != static_cast<ssize_t>(half)) return false;
            capture("halfway through the write");
            return ::write(fd, data + half, size - half) == static_cast<ssize_t>(size - half);
        };
        store.SetFileHooks(hooks);
        PutState(store, 2);
        ASSERT_TRUE(store.Save());
        capture("after the save");
        ASSERT_EQ(moments.size(), 6u); // Write, halfway, SyncFile, Rename, SyncFolder, after

        for (std::size_t i = 0; i < moments.size(); ++i) {
            SCOPED_TRACE(moments[i].when);
            const bool renamed = i >= 4; // from the folder flush on, the new file has its name
            PrefsStore restarted;
            const auto result = restarted.Open(*moments[i].copy / "prefs", _key);
            if (firstSave && !renamed) {
                EXPECT_EQ(result, PrefsStore::OpenResult::Missing);
            } else {
                ASSERT_EQ(result, PrefsStore::OpenResult::Loaded);
                EXPECT_EQ(CheckState(restarted), renamed ? 2 : 1);
            }
            EXPECT_EQ(moments[i].copy->List().size(), result == PrefsStore::OpenResult::Missing ? 0u : 1u)
                << "the half-written temporary file is cleared at the next start";
        }
    }
}

// The order that makes a save durable, seen through the file calls: the temporary file is
// flushed after its last write and before it takes the file's name, and the folder is flushed
// after the rename, when the new name is in place.
TEST_F(PrefsSaveCrashTest, TheTemporaryIsFlushedBeforeItsRenameAndTheFolderAfter) {
    for (const bool replacing : {false, true}) {
        for (const bool throughStore : {false, true}) {
            SCOPED_TRACE(std::string(replacing ? "replacing a file" : "a new file") +
                         (throughStore ? ", saving the store" : ", writing bytes"));
            TempFolder dir;
            const std::string path = dir / "prefs";
            PrefsStore store;
            store.Open(path, _key);
            if (replacing) {
                PutState(store, 1);
                ASSERT_TRUE(store.Save());
            }
            std::vector<unsigned char> before;
            ReadWholeFile(path, 1 << 20, before, nullptr);

            std::vector<std::string> calls;
            int writtenFd = -1;
            FileHooks hooks;
            hooks.write = [&](int fd, const unsigned char* data, std::size_t size) {
                calls.push_back("write");
                writtenFd = fd;
                return ::write(fd, data, size) == static_cast<ssize_t>(size);
            };
            hooks.beforeStep = [&](FileStep step) {
                if (step == FileStep::Rename) calls.push_back("rename");
                return true;
            };
            hooks.sync = [&](int fd) {
                struct stat st {};
                ::fstat(fd, &st);
                std::vector<unsigned char> now;
                ReadWholeFile(path, 1 << 20, now, nullptr);
                if (S_ISDIR(st.st_mode)) {
                    calls.push_back("sync folder");
                    EXPECT_NE(now, before) << "the folder is flushed once the new file has the name";
                } else {
                    calls.push_back(fd == writtenFd ? "sync temporary" : "sync another file");
                    EXPECT_EQ(now, before) << "the temporary is flushed before it takes the name";
                }
                return ::fsync(fd);
            };
            if (throughStore) {
                store.SetFileHooks(hooks);
                PutState(store, 2);
                ASSERT_TRUE(store.Save());
            } else {
                const std::vector<unsigned char> bytes = {'n', 'e', 'w'};
                std::string error;
                ASSERT_TRUE(WriteFileAtomically(path, bytes, hooks, &error)) << error;
            }
            EXPECT_EQ(calls, (std::vector<std::string>{"write", "sync temporary", "rename", "sync folder"}));
        }
    }
}

// A write works in the one folder it started in: a path swapped to another folder halfway
// through (a link to the data folder turned elsewhere) neither makes it fail nor puts the file
// or its temporary there.
TEST_F(PrefsSaveCrashTest, AWriteStaysInTheFolderItStartedInWhateverThePathDoesMeanwhile) {
    TempFolder dir;
    const std::string a = dir / "a", b = dir / "b", link = dir / "current";
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
    FileHooks hooks;
    hooks.beforeStep = [&](FileStep step) {
        if (step == FileStep::Rename) {
            EXPECT_EQ(::unlink(link.c_str()), 0);
            EXPECT_EQ(::symlink(b.c_str(), link.c_str()), 0);
        }
        return true;
    };
    const std::vector<unsigned char> bytes = {'o', 'n', 'e'};
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(link + "/file", bytes, hooks, &error)) << error;
    EXPECT_EQ(test::ReadBytes(a + "/file"), "one");
    EXPECT_TRUE(std::filesystem::is_empty(b)) << "nothing reached the other folder";
}

// A real process killed at a random point while it saves over and over.
TEST_F(PrefsSaveCrashTest, AKilledSaverLeavesTheLastOrTheNextState) {
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int confirm[2];
        ASSERT_EQ(::pipe(confirm), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The saver: carries on from the saved state and reports each save that completed.
            ::close(confirm[0]);
            PrefsStore store;
            store.Open(Path(), _key);
            for (int n = store.GetInt("n", 0) + 1;; ++n) {
                PutState(store, n);
                if (!store.Save()) ::_exit(2);
                if (::write(confirm[1], &n, sizeof n) != sizeof n) ::_exit(3);
            }
        }
        ::close(confirm[1]);
        int last = -1;
        const bool started = ::read(confirm[0], &last, sizeof last) == sizeof last;
        // Spread the kills over a save's length; the point hit differs from round to round.
        ::usleep(static_cast<useconds_t>((round * 337) % 2000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (int n = 0; ::read(confirm[0], &n, sizeof n) == sizeof n;) last = n;
        ::close(confirm[0]);
        ASSERT_TRUE(started) << "the saver never saved";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver stopped by itself";

        LogLines log;
        PrefsStore restarted(log.Fn());
        ASSERT_EQ(restarted.Open(Path(), _key), PrefsStore::OpenResult::Loaded) << log.All();
        const int n = CheckState(restarted);
        // The last confirmed save, or the one that was killed after its rename.
        EXPECT_TRUE(n == last || n == last + 1) << "found " << n << ", last confirmed " << last;
        EXPECT_EQ(_dir.List(), std::vector<std::string>{"prefs"});
    }
}

} // namespace
} // namespace engine
