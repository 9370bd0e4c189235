// Golden traces: one seeded, scripted run of each mode played again and compared with the trace
// committed in tests/golden. The game builds with -ffp-contract=off, so every build type
// (Debug, RelWithDebInfo, Release, the sanitizers) must play the very same run. Set
// TL_UPDATE_REFERENCES=1 (scripts/update-references.sh) to write new golden traces after a
// deliberate change of the gameplay.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"

namespace {

namespace fs = std::filesystem;

// The trace's lines without the log lines (they name folders of this machine), the run's data
// folder written as DATA wherever a line names a file in it.
std::vector<std::string> GameplayLines(const std::string& text, const std::string& dataDir) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("ev", "") == "log") continue;
        for (size_t at = line.find(dataDir); !dataDir.empty() && at != std::string::npos; at = line.find(dataDir, at))
            line.replace(at, dataDir.size(), "DATA");
        out.push_back(line);
    }
    return out;
}

class GoldenTrace : public tltest::ScratchDirTest {
protected:
    GoldenTrace()
        : ScratchDirTest(/*keepOnFailure=*/true) {}
};

TEST_F(GoldenTrace, EachModeReplaysItsGoldenRun) {
    struct Run {
        const char* name; // tests/golden/NAME.script and NAME.jsonl
        const char* args;
    };
    const Run runs[] = {
        {"pong", "--start pong --run-for 12"},
        {"story", "--start story --run-for 20"},
    };
    const std::string golden = std::string(TL_SOURCE_DIR) + "/tests/golden";
    const bool update = std::getenv("TL_UPDATE_REFERENCES") != nullptr;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const std::string trace = dir + "/" + r.name + ".jsonl";
        const std::string data = dir + "/data-" + r.name;
        const std::string cmd = tltest::GameBinary() + " --headless --seed 7 " + r.args + " --script " + golden + "/" +
                                r.name + ".script --trace-every 60 --data-dir " + data + " --trace " + trace +
                                " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        const std::vector<std::string> got = GameplayLines(tltest::ReadAll(trace), data);
        const std::string goldenFile = golden + "/" + r.name + ".jsonl";
        if (update) {
            std::ofstream out(goldenFile, std::ios::binary);
            for (const auto& l : got) out << l << "\n";
            continue;
        }
        const std::vector<std::string> want = GameplayLines(tltest::ReadAll(goldenFile), "");
        ASSERT_FALSE(want.empty()) << "no golden trace " << goldenFile << " (TL_UPDATE_REFERENCES=1 writes it)";
        ASSERT_GT(got.size(), 50u) << "the run left almost no trace: " << trace;
        size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        if (i == got.size() && i == want.size()) continue;
        ADD_FAILURE() << "the run differs from its golden trace at line " << i + 1 << " of " << want.size()
                      << "\n  golden: " << (i < want.size() ? want[i] : "(ends)")
                      << "\n  now:    " << (i < got.size() ? got[i] : "(ends)") << "\n  the whole trace is in "
                      << trace;
    }
}

} // namespace
