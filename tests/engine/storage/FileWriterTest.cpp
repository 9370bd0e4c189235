// The writer that takes the game's files off the frame's thread: writes land in the order they
// were handed over, a newer write of a waiting file takes its place, reports come back on the
// caller's thread, and a kill at any moment leaves the last file or the next one on the disk.
#include "engine/storage/FileWriter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/storage/PrefsStore.h"
#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::LogLines;
using test::ReadBytes;
using test::TempFolder;

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Holds the writer inside a write until the test lets it go. Waiting is bounded so that a
// writer that never came (or a caller that waited for it) fails the test instead of hanging it.
class Gate {
public:
    // Blocks the calling thread; false when nobody opened the gate in time.
    bool Pass() {
        std::unique_lock lock(_m);
        _entered = true;
        _cv.notify_all();
        return _cv.wait_for(lock, std::chrono::seconds(10), [this] { return _open; });
    }
    bool AwaitEntered() {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, std::chrono::seconds(10), [this] { return _entered; });
    }
    void Open() {
        std::lock_guard lock(_m);
        _open = true;
        _cv.notify_all();
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _entered = false;
    bool _open = false;
};

// Which files reached the disk, in order, and with what: recorded from the writer's thread.
struct WriteLog {
    std::mutex m;
    std::vector<std::string> writes; // "<name>=<bytes>"
    FileHooks For(const std::string& name) {
        FileHooks hooks;
        hooks.write = [this, name](int fd, const unsigned char* data, std::size_t size) {
            {
                std::lock_guard lock(m);
                writes.push_back(name + "=" + std::string(data, data + size));
            }
            return ::write(fd, data, size) == static_cast<ssize_t>(size);
        };
        return hooks;
    }
};

TEST(FileWriterTest, WritesLandInOrderAndANewerWriteTakesAWaitingOnesPlace) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> handed; // (file, bytes) after the held write
        std::vector<std::string> landed;                          // what reached the disk after it
        std::map<std::string, std::string> onDisk;
    } cases[] = {
        {"different files keep their order", {{"a", "1"}, {"b", "1"}, {"c", "1"}}, {"a=1", "b=1", "c=1"},
         {{"a", "1"}, {"b", "1"}, {"c", "1"}}},
        {"a file written again while it waits is written once, with the newer bytes",
         {{"a", "1"}, {"a", "2"}, {"a", "3"}},
         {"a=3"},
         {{"a", "3"}}},
        // Never the newer "a" beside the older "b" that followed the first "a".
        {"the newer write goes after what was handed over before it",
         {{"a", "1"}, {"b", "1"}, {"a", "2"}},
         {"b=1", "a=2"},
         {{"a", "2"}, {"b", "1"}}},
        {"the file being written is not replaced but written again",
         {{"held", "2"}, {"a", "1"}},
         {"held=2", "a=1"},
         {{"held", "2"}, {"a", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        WriteLog log;
        Gate gate;
        FileWriter writer(FileWriter::Mode::Background);
        FileHooks held = log.For("held");
        held.beforeStep = [&gate](FileStep step) { return step != FileStep::Write || gate.Pass(); };
        int heard = 0;
        const auto count = [&heard](const FileWriter::Outcome& o) {
            EXPECT_TRUE(o.ok) << o.error;
            ++heard;
        };
        writer.Write(dir / "held", Bytes("1"), held, count);
        ASSERT_TRUE(gate.AwaitEntered());
        for (const auto& [file, bytes] : c.handed) writer.Write(dir / file, Bytes(bytes), log.For(file), count);
        EXPECT_FALSE(writer.Idle());
        gate.Open();
        writer.Wait();

        std::vector<std::string> expected{"held=1"};
        expected.insert(expected.end(), c.landed.begin(), c.landed.end());
        EXPECT_EQ(log.writes, expected);
        for (const auto& [file, bytes] : c.onDisk) EXPECT_EQ(ReadBytes(dir / file), bytes) << file;
        EXPECT_EQ(heard, 1 + static_cast<int>(c.handed.size())) << "everyone who handed a write over hears of it";
        EXPECT_EQ(writer.written(), static_cast<int>(expected.size()));
    }
}

TEST(FileWriterTest, ReportsComeOnlyFromPollOrWaitOnTheCallersThread) {
    TempFolder dir;
    const std::string path = dir / "file";
    test::WriteBytes(path, "old");
    FileWriter writer(FileWriter::Mode::Background);
    FileHooks hooks;
    hooks.beforeStep = [](FileStep step) {
        errno = EROFS;
        return step != FileStep::Rename;
    };
    std::optional<FileWriter::Outcome> heard;
    std::thread::id where;
    writer.Write(path, Bytes("new"), hooks, [&](const FileWriter::Outcome& o) {
        heard = o;
        where = std::this_thread::get_id();
    });
    while (!writer.Idle()) std::this_thread::yield();
    EXPECT_FALSE(heard) << "the writer's own thread never calls back";
    writer.Poll();
    ASSERT_TRUE(heard);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_FALSE(heard->ok);
    EXPECT_FALSE(heard->inPlace);
    EXPECT_NE(heard->error.find(path), std::string::npos) << heard->error;
    EXPECT_NE(heard->error.find("Read-only file system"), std::string::npos) << heard->error;
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"file"}) << "no temporary file is left";
}

TEST(FileWriterTest, InlineWritesAreDoneAndReportedInsideWrite) {
    TempFolder dir;
    FileWriter writer(FileWriter::Mode::Inline);
    bool heard = false;
    writer.Write(dir / "file", Bytes("now"), {}, [&heard](const FileWriter::Outcome& o) { heard = o.ok; });
    EXPECT_TRUE(heard);
    EXPECT_EQ(ReadBytes(dir / "file"), "now");
    EXPECT_TRUE(writer.Idle());
}

TEST(FileWriterTest, DestroyingTheWriterFinishesWhatWasHandedOver) {
    TempFolder dir;
    const auto file = [&dir](int i) { return dir.Path() + "/f" + std::to_string(i); };
    {
        FileWriter writer(FileWriter::Mode::Background);
        for (int i = 0; i < 20; ++i) writer.Write(file(i), Bytes(std::to_string(i)));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadBytes(file(i)), std::to_string(i));
}

// The store's saves through the writer, in a real process killed at each step of each write.
// The child saves states 1, 2 and 3 while the first write is held, so 2 is replaced by 3 and
// the disk sees two writes: 1, then 3. Whatever the moment, the store opens whole, at the state
// the table says.
class FileWriterKillTest : public ::testing::Test {
protected:
    static void PutState(PrefsStore& s, int n) {
        s.SetInt("n", n);
        s.SetString("pad", std::string(4000 + static_cast<std::size_t>(n), static_cast<char>('a' + n)));
    }
    static int StateOf(const PrefsStore& s) {
        const int n = s.GetInt("n", -1);
        const bool whole = s.GetString("pad", "") == std::string(4000 + static_cast<std::size_t>(n), static_cast<char>('a' + n));
        return whole ? n : -2;
    }
    TempFolder _dir;
    PrefsKey _key = PrefsKey::Random();
};

enum class KillAt { Write, Halfway, SyncFile, Rename, SyncFolder, Never };

TEST_F(FileWriterKillTest, AKillAtAnyStepLeavesTheLastStateOrTheNext) {
    const struct {
        int write;  // which of the disk's writes is cut short (1 or 2)
        KillAt at;
        int state;  // what the next start finds
    } cases[] = {
        {1, KillAt::Write, 0},      {1, KillAt::Halfway, 0},    {1, KillAt::SyncFile, 0},
        {1, KillAt::Rename, 0},     {1, KillAt::SyncFolder, 1}, {2, KillAt::Write, 1},
        {2, KillAt::Halfway, 1},    {2, KillAt::SyncFile, 1},   {2, KillAt::Rename, 1},
        {2, KillAt::SyncFolder, 3}, {2, KillAt::Never, 3},
    };
    const std::string path = _dir / "prefs";
    for (const auto& c : cases) {
        SCOPED_TRACE("write " + std::to_string(c.write) + ", step " + std::to_string(static_cast<int>(c.at)));
        {
            PrefsStore first;
            first.Open(path, _key);
            PutState(first, 0);
            ASSERT_TRUE(first.Save());
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileWriter writer(FileWriter::Mode::Background);
            PrefsStore store;
            store.Open(path, _key);
            store.SetWriter(&writer);
            Gate gate;
            std::atomic<int> writes{0};
            FileHooks hooks;
            const auto maybeKill = [&](KillAt here) {
                if (writes == c.write && c.at == here) ::_exit(0);
            };
            hooks.beforeStep = [&](FileStep step) {
                switch (step) {
                case FileStep::Write:
                    if (++writes == 1 && !gate.Pass()) ::_exit(3);
                    maybeKill(KillAt::Write);
                    break;
                case FileStep::SyncFile: maybeKill(KillAt::SyncFile); break;
                case FileStep::Rename: maybeKill(KillAt::Rename); break;
                case FileStep::SyncFolder: maybeKill(KillAt::SyncFolder); break;
                case FileStep::KeepAside: break;
                }
                return true;
            };
            hooks.write = [&](int fd, const unsigned char* data, std::size_t size) {
                const std::size_t half = size / 2;
                if (::write(fd, data, half) != static_cast<ssize_t>(half)) return false;
                maybeKill(KillAt::Halfway);
                return ::write(fd, data + half, size - half) == static_cast<ssize_t>(size - half);
            };
            store.SetFileHooks(hooks);
            for (int n = 1; n <= 3; ++n) {
                PutState(store, n);
                if (!store.Save()) ::_exit(4);
                if (n == 1 && !gate.AwaitEntered()) ::_exit(5);
            }
            gate.Open();
            writer.Wait();
            ::_exit(writes == 2 ? 0 : 6);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child went wrong before the kill";

        PrefsStore restarted;
        ASSERT_EQ(restarted.Open(path, _key), PrefsStore::OpenResult::Loaded);
        EXPECT_EQ(StateOf(restarted), c.state);
        EXPECT_EQ(_dir.List(), std::vector<std::string>{"prefs"}) << "the next start clears what the kill left";
    }
}

// A store given a writer hands its save over and returns while the disk is still busy with it.
TEST(FileWriterStoreTest, ASaveReturnsWhileItsFlushIsHeldAndLandsWhenWaitedFor) {
    TempFolder dir;
    const std::string path = dir / "prefs";
    const PrefsKey key = PrefsKey::Random();
    LogLines log;
    FileWriter writer(FileWriter::Mode::Background);
    PrefsStore store(log.Fn());
    store.Open(path, key);
    store.SetWriter(&writer);
    Gate gate;
    bool passed = true;
    FileHooks hooks;
    hooks.beforeStep = [&](FileStep step) {
        if (step == FileStep::SyncFile) passed = gate.Pass();
        return true;
    };
    store.SetFileHooks(hooks);
    int told = 0;
    store.SetOnSaved([&told] { ++told; });
    store.SetInt("coins", 7);
    ASSERT_TRUE(store.Save()) << "handed over";
    ASSERT_TRUE(gate.AwaitEntered());
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(writer.Idle());
    gate.Open();
    writer.Wait();
    EXPECT_TRUE(passed) << "the save waited for its own flush";
    EXPECT_EQ(told, 1);

    PrefsStore reopened;
    ASSERT_EQ(reopened.Open(path, key), PrefsStore::OpenResult::Loaded);
    EXPECT_EQ(reopened.GetInt("coins", 0), 7);
    EXPECT_FALSE(log.Has({"save failed"})) << log.All();
}

TEST(FileWriterStoreTest, AFailedWriteIsLoggedWhenTheWriterReportsIt) {
    TempFolder dir;
    const std::string path = dir / "prefs";
    LogLines log;
    FileWriter writer(FileWriter::Mode::Background);
    PrefsStore store(log.Fn());
    store.Open(path, PrefsKey::Random());
    store.SetWriter(&writer);
    FileHooks hooks;
    hooks.beforeStep = [](FileStep step) {
        errno = ENOSPC;
        return step != FileStep::SyncFile;
    };
    store.SetFileHooks(hooks);
    int told = 0;
    store.SetOnSaved([&told] { ++told; });
    store.SetInt("coins", 7);
    EXPECT_TRUE(store.Save());
    writer.Wait();
    EXPECT_TRUE(log.Has({path, "save failed", "No space left on device"})) << log.All();
    EXPECT_EQ(told, 0) << "nothing new to copy out";
    EXPECT_FALSE(test::Exists(path));
}

} // namespace
} // namespace engine
