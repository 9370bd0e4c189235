// One game per data folder: the second taker is refused with a message that says who holds it.
#include "engine/storage/FolderLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "engine/storage/TempFolder.h"

namespace engine {
namespace {

using test::TempFolder;

// Takes one folder's lock through two FolderLock objects in the same process, then tries a folder
// that does not exist; since both takers share a process, a lock kept per process, as POSIX fcntl
// record locks are, could not by itself refuse the second, so the refusal has to hold between
// objects.
TEST(FolderLockTest, ASecondTakerIsRefusedUntilTheFirstLetsGo) {
    TempFolder dir;
    std::string error;
    FolderLock first;
    ASSERT_EQ(first.Acquire(dir.Path(), error), FolderLock::Result::Locked) << error;
    EXPECT_EQ(test::ReadBytes(dir / FolderLock::kFileName), std::to_string(::getpid()) + "\n");

    FolderLock second;
    EXPECT_EQ(second.Acquire(dir.Path(), error), FolderLock::Result::InUse);
    EXPECT_NE(error.find(dir.Path()), std::string::npos) << error;
    EXPECT_NE(error.find("process " + std::to_string(::getpid())), std::string::npos) << error;
    EXPECT_FALSE(second.held());

    first.Release();
    EXPECT_EQ(second.Acquire(dir.Path(), error), FolderLock::Result::Locked) << error;
}

TEST(FolderLockTest, AFolderThatCannotHoldTheLockFileFails) {
    TempFolder dir;
    std::string error;
    FolderLock lock;
    // The folder is never created, so the lock file has nowhere to go: that is Failed, not InUse.
    EXPECT_EQ(lock.Acquire(dir / "missing", error), FolderLock::Result::Failed);
    EXPECT_NE(error.find("missing/" + std::string(FolderLock::kFileName)), std::string::npos) << error;
}

// A lock file that cannot be one is put out of the way and a new one taken; what a link pointed
// to is left as it was.
TEST(FolderLockTest, ALockFileThatCannotBeOneIsKeptAsideAndANewOneTaken) {
    const struct {
        const char* what;
        std::function<void(const TempFolder& dir, const std::string& path)> plant;
    } cases[] = {
        {"a folder", [](const TempFolder&, const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"a link to a file outside",
         [](const TempFolder& dir, const std::string& path) {
             test::WriteBytes(dir / "outside", "keep");
             ASSERT_EQ(::symlink((dir / "outside").c_str(), path.c_str()), 0);
         }},
        {"a dangling link",
         [](const TempFolder& dir, const std::string& path) {
             ASSERT_EQ(::symlink((dir / "nowhere").c_str(), path.c_str()), 0);
         }},
        {"a FIFO", [](const TempFolder&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir / FolderLock::kFileName;
        c.plant(dir, path);
        std::string error;
        FolderLock lock;
        ASSERT_EQ(lock.Acquire(dir.Path(), error), FolderLock::Result::Locked) << error;
        EXPECT_NE(lock.keptAside().find("kept aside as " + path + ".bad-"), std::string::npos) << lock.keptAside();
        EXPECT_EQ(test::ReadBytes(path), std::to_string(::getpid()) + "\n");
        if (test::Exists(dir / "outside")) {
            EXPECT_EQ(test::ReadBytes(dir / "outside"), "keep");
        }
        EXPECT_FALSE(test::Exists(dir / "nowhere"));
        // Taken again by a later start, the new one is used as it is.
        lock.Release();
        FolderLock later;
        ASSERT_EQ(later.Acquire(dir.Path(), error), FolderLock::Result::Locked) << error;
        EXPECT_EQ(later.keptAside(), "");
    }
}

} // namespace
} // namespace engine
