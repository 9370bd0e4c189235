// One game per data folder: the second taker is refused with a message that says who holds it.
#include "engine/storage/FolderLock.h"

#include <unistd.h>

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

} // namespace
} // namespace engine
