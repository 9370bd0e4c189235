// Shared set-up for tests of game components: a fresh engine whose preferences live in a
// temporary file, with the log kept for inspection.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/storage/PrefsKey.h"
#include "engine/storage/PrefsStore.h"

namespace tltest {

class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "tl-game-XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
        : key(engine::PrefsKey::Random()) {
        e.log.echoToStderr = false;
        e.log.onLine.Subscribe([this](engine::LogLevel, const std::string& text) { log.push_back(text); });
        e.prefs().Open(PrefsPath(), key);
    }

    std::string PrefsPath() const { return dir / "prefs.dat"; }

    // What a fresh launch would read from the file right now.
    engine::PrefsStore OnDisk() const {
        engine::PrefsStore s;
        s.Open(PrefsPath(), key);
        return s;
    }

    bool Logged(const std::string& text) const {
        for (const auto& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) e.Step(dt);
    }

    TempDir dir;
    engine::PrefsKey key;
    engine::Engine e;
    std::vector<std::string> log;
};

} // namespace tltest
