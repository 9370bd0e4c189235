// The data folder as a kill or a stranger may leave it: temporary files of writes cut short,
// and links in the place of the game's own files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
