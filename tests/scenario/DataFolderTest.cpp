// The data folder as a kill or a stranger may leave it: temporary files of writes cut short,
// and links in the place of the game's own files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/PrefsStore.h"
#include "frontend/StartUIController.h"
#include "support/GameRun.h"

namespace {

namespace fs = std::filesystem;
using tltest::ReadAll;

class DataFolderTest : public tltest::ScratchDirTest {
protected:
    DataFolderTest() {
        data = dir + "/data";
        fs::create_directories(data);
    }
    // A short headless run; returns the trace.
    std::string Run() {
        const std::string trace = dir + "/trace.jsonl";
        const std::string cmd = tltest::GameBinary() + " --headless --seed 1 --run-for 0.3 --data-dir " + data +
                                " --trace " + trace + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadAll(trace);
    }
    void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string data;
};

// Every writer's half-written temporaries are gone after a start; nothing else is touched.
TEST_F(DataFolderTest, TemporariesLeftByAKillAreRemovedAtStart) {
    const std::vector<std::string> stale = {
        "prefs.dat.tmp-41-0-0", "prefs.key.tmp-41-1-0",     "notifications.json.tmp-41-2-0",   "boards.json.tmp-41-3-0",
        "icon.jpg.tmp-41-4-0",  "clipboard.txt.tmp-41-5-0", "remote-settings.json.tmp-41-6-0",
    };
    for (const auto& name : stale) Write(data + "/" + name, "half");
    Write(data + "/notes.tmp-keep", "mine");
    Run();
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(data + "/" + name)) << name;
    EXPECT_EQ(ReadAll(data + "/notes.tmp-keep"), "mine");
}

// A link in the place of one of the game's files is never followed: the file it points to is
// neither read nor changed, the log says so, and the game starts as without the file.
TEST_F(DataFolderTest, LinksInThePlaceOfTheGamesFilesAreNotFollowed) {
    const std::vector<std::string> files = {"prefs.dat", "boards.json", "notifications.json", "levelPack.txt"};
    const std::string outside = dir + "/elsewhere";
    fs::create_directories(outside);
    for (const auto& name : files) {
        Write(outside + "/" + name, "someone else's " + name);
        fs::create_symlink(outside + "/" + name, data + "/" + name);
    }
    const std::string trace = Run();
    for (const auto& name : files) {
        EXPECT_EQ(ReadAll(outside + "/" + name), "someone else's " + name) << name;
        EXPECT_NE(trace.find(data + "/" + name + ": is a symbolic link; not followed"), std::string::npos) << name;
    }
}

// A lock file that cannot be one (a folder, a link) is put out of the way, and the game starts.
TEST_F(DataFolderTest, ALockFileThatCannotBeOneIsKeptAsideAndTheGameStarts) {
    const std::string lock = data + "/" + engine::FolderLock::kFileName;
    const std::string outside = dir + "/elsewhere";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a folder", [&] { fs::create_directories(lock + "/inside"); }},
        {"a link to a file outside", [&] { fs::create_symlink(outside, lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        fs::create_directories(data);
        Write(outside, "someone else's");
        c.plant();
        const std::string trace = Run(); // exits 0
        EXPECT_NE(trace.find(lock + " could not be used"), std::string::npos) << trace.substr(0, 2000);
        EXPECT_NE(trace.find("kept aside as " + lock + ".bad-"), std::string::npos);
        EXPECT_EQ(ReadAll(outside), "someone else's");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
}

// A folder the game cannot write to: it is played all the same, and the screen says that the
// progress is not kept (the log says why).
TEST_F(DataFolderTest, AFolderThatCannotBeWrittenIsPlayedWithANotice) {
    std::string folder = data;
    ::chmod(folder.c_str(), 0500);
    auto writable = [](const std::string& f) {
        const std::string probe = f + "/probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    };
    // Permissions do not hold for the superuser: a file system that takes no new files does.
    if (writable(folder)) folder = "/sys/kernel";
    if (!fs::is_directory(folder) || writable(folder)) GTEST_SKIP() << "no folder that cannot be written";
    const std::string trace = dir + "/trace.jsonl";
    const std::string cmd = tltest::GameBinary() + " --headless --seed 1 --run-for 0.3 --data-dir " + folder +
                            " --trace " + trace + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string t = ReadAll(trace);
    EXPECT_NE(t.find("\"ev\":\"notice\""), std::string::npos);
    EXPECT_NE(t.find(app::Session::kProgressNotKeptText), std::string::npos);
    EXPECT_NE(t.find("playing on, but progress is not kept"), std::string::npos);
    ::chmod(data.c_str(), 0700);
}

// A full disk: the first save that fails is said on screen, not only in the log.
TEST_F(DataFolderTest, ASaveThatFailsIsToldOnScreen) {
    app::Options o;
    o.headless = true;
    o.seed = 3;
    o.dataDir = data;
    o.runFor = 1;
    o.echoLog = false;
    app::Session session;
    ASSERT_EQ(session.Setup(o), 0);
    engine::Engine& e = session.engine();
    for (int i = 0; i < 30; ++i) e.Step(1.0f / 60);
    StartUIController* ui = session.scene().ui;
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(ui->_noticeText->gameObject().activeInHierarchy()) << "nothing to tell while saves work";
    engine::FileHooks full;
    full.write = [](int, const unsigned char*, std::size_t) {
        errno = ENOSPC;
        return false;
    };
    e.prefs().SetFileHooks(full);
    session.scene().sp->SetSoundEnabled(!session.scene().sp->SoundEnabled());
    e.writer().Wait(); // the writer's report of the failed write comes back here
    EXPECT_EQ(ui->_noticeText->text, app::Session::kProgressNotKeptText);
    EXPECT_TRUE(ui->_noticeText->gameObject().activeInHierarchy());
    e.prefs().SetFileHooks({});
}

} // namespace
