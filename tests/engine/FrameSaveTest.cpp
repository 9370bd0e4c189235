// A frame that saves the store never waits for the disk, and going to the background or
// quitting never leaves before the disk has what was saved.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Engine.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/PrefsStore.h"
#include "engine/storage/TempFolder.h"

namespace {

using engine::Engine;
using engine::FileStep;
using engine::PrefsKey;
using engine::PrefsStore;

// Sets and saves a value in its Update, and another when the game goes away.
class Saver : public engine::Component {
public:
    void Update() override {
        if (saveInUpdate < 0) return;
        engine().prefs().SetInt("n", saveInUpdate);
        engine().prefs().Save();
        saveInUpdate = -1;
    }
    void OnApplicationPause(bool paused) override {
        if (paused) SaveAway();
    }
    void OnApplicationQuit() override { SaveAway(); }
    int saveInUpdate = -1;
    int saveWhenAway = -1;

private:
    void SaveAway() {
        if (saveWhenAway < 0) return;
        engine().prefs().SetInt("n", saveWhenAway);
        engine().prefs().Save();
    }
};

class FrameSaveTest : public ::testing::Test {
protected:
    FrameSaveTest() {
        _e.prefs().Open(Path(), _key);
        _e.prefs().SetWriter(&_e.writer());
        _saver = _e.CreateObject("saver")->AddComponent<Saver>();
    }
    std::string Path() const { return _dir / "prefs"; }
    int OnDisk() const {
        PrefsStore disk;
        return disk.Open(Path(), _key) == PrefsStore::OpenResult::Loaded ? disk.GetInt("n", -1) : -1;
    }
    engine::test::TempFolder _dir;
    PrefsKey _key = PrefsKey::Random();
    Engine _e;
    Saver* _saver = nullptr;
};

TEST_F(FrameSaveTest, AFrameThatSavesEndsWhileTheFlushIsStillHeld) {
    std::mutex m;
    std::condition_variable cv;
    bool inFlush = false, released = false, timedOut = false;
    engine::FileHooks hooks;
    hooks.beforeStep = [&](FileStep step) {
        if (step != FileStep::SyncFile) return true;
        std::unique_lock lock(m);
        inFlush = true;
        cv.notify_all();
        // A frame that waited for this flush would keep it closed until the timeout.
        timedOut = !cv.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        return true;
    };
    _e.prefs().SetFileHooks(hooks);
    _saver->saveInUpdate = 1;
    _e.Step(1.0f / 60);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inFlush; }));
        EXPECT_FALSE(timedOut);
        released = true;
        cv.notify_all();
    }
    _e.Step(1.0f / 60);
    _e.writer().Wait();
    EXPECT_FALSE(timedOut) << "the frame did not wait for the disk";
    EXPECT_EQ(OnDisk(), 1);
}

TEST_F(FrameSaveTest, GoingAwayWaitsForASlowDisk) {
    const struct {
        const char* what;
        void (*send)(Engine&);
    } cases[] = {
        {"to the background", [](Engine& e) { e.SendApplicationPause(true); }},
        {"quitting", [](Engine& e) { e.SendApplicationQuit(); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::FileHooks hooks;
        hooks.beforeStep = [](FileStep step) {
            if (step == FileStep::SyncFile) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        };
        _e.prefs().SetFileHooks(hooks);
        _saver->saveInUpdate = ++n;
        _e.Step(1.0f / 60);
        _saver->saveWhenAway = ++n;
        c.send(_e);
        // Read at once: a game killed in the background right now must find the last save.
        EXPECT_EQ(OnDisk(), n);
        EXPECT_TRUE(_e.writer().Idle());
    }
}

} // namespace
