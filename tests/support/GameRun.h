// What the tests that run the game binary share: where the binary is, a scratch folder per
// test, and reading the files and the trace a run leaves.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tltest {

inline std::string GameBinary() {
    const char* b = std::getenv("TL_GAME_BINARY");
    return b ? b : std::string(TL_BINARY_DIR) + "/tumbolunex";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The trace's lines; a line that is not JSON is a test failure.
inline std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadAll(path));
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
        if (!j.is_discarded()) lines.push_back(j);
    }
    return lines;
}

inline std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& lines, const std::string& ev) {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines)
        if (l["ev"] == ev) out.push_back(l);
    return out;
}

// The saved state of a player folder, as --dump-state prints it (`scratch` holds the output).
inline nlohmann::json DumpState(const std::string& data, const std::string& scratch) {
    const std::string out = scratch + "/state.json";
    const std::string cmd = GameBinary() + " --dump-state --data-dir " + data + " > " + out + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return nlohmann::json::parse(ReadAll(out), nullptr, false);
}

// A fresh folder for each test, removed afterwards (kept when the test failed and asked to).
class ScratchDirTest : public ::testing::Test {
protected:
    explicit ScratchDirTest(bool keepOnFailure = false)
        : _keepOnFailure(keepOnFailure) {
        std::string pattern = ::testing::TempDir() + "tl-run-XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        dir = pattern;
    }
    ~ScratchDirTest() override {
        if (_keepOnFailure && HasFailure()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;

private:
    bool _keepOnFailure;
};

} // namespace tltest
