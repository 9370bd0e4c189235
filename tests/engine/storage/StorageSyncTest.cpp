// Copies of the data folder out to durable storage (the browser's): however saves and copies
// interleave, the last save reaches the copy, copies never overlap, and a failed copy is said
// and tried again.
#include "engine/storage/StorageSync.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// A durable store whose copies finish when the test says, or at once.
struct FakeStore {
    bool finishAtOnce = false;
    std::vector<bool> outcomes;          // of the copies finished at once, in turn (true when empty)
    std::vector<StorageSync::Done> open; // copies under way
    int started = 0;
    int running = 0;
    int mostAtOnce = 0;
    int savesSeen = 0;   // the saves the last copy that started contained
    int savesMade = 0;   // saves made so far
    int savesCopied = 0; // the saves the last finished, successful copy contained

    StorageSync::Start Start() {
        return [this](StorageSync::Done done) {
            ++started;
            mostAtOnce = std::max(mostAtOnce, ++running);
            const int seen = savesMade;
            if (finishAtOnce) {
                const bool ok = outcomes.empty() ? true : outcomes.front();
                if (!outcomes.empty()) outcomes.erase(outcomes.begin());
                --running;
                if (ok) savesCopied = seen;
                done(ok, ok ? "" : "quota exceeded");
                return;
            }
            open.push_back([this, seen, done](bool ok, const std::string& error) {
                --running;
                if (ok) savesCopied = seen;
                done(ok, error);
            });
        };
    }
    void Finish(bool ok = true) {
        ASSERT_FALSE(open.empty());
        auto done = open.front();
        open.erase(open.begin());
        done(ok, ok ? "" : "quota exceeded");
    }
};

TEST(StorageSyncTest, TheLastSaveAlwaysReachesTheCopyAndCopiesNeverOverlap) {
    // Each step: 's' a save (and its request), 'f' the oldest copy under way finishes.
    const struct {
        const char* what;
        const char* steps;
        int copies; // copies started in all
    } cases[] = {
        {"one save", "sf", 1},
        {"saves while a copy runs are gathered into one more copy", "ssssff", 2},
        {"a save after the copy is over starts a new one", "sfsf", 2},
        {"saves in the middle of the follow-up copy make one more",
         "ssfsf"
         "f",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStore store;
        std::vector<std::string> log;
        StorageSync sync(store.Start(), [&log](const std::string& line) { log.push_back(line); });
        for (const char* p = c.steps; *p; ++p) {
            if (*p == 's') {
                ++store.savesMade;
                sync.Request();
            } else {
                store.Finish();
            }
        }
        EXPECT_TRUE(store.open.empty()) << "a copy is still under way";
        EXPECT_FALSE(sync.busy());
        EXPECT_EQ(store.mostAtOnce, 1);
        EXPECT_EQ(store.started, c.copies);
        EXPECT_EQ(store.savesCopied, store.savesMade) << "the durable copy holds the last save";
        EXPECT_TRUE(log.empty());
    }
}

TEST(StorageSyncTest, AFailedCopyIsSaidAndTheNextRequestTriesAgain) {
    FakeStore store;
    std::vector<std::string> log;
    StorageSync sync(store.Start(), [&log](const std::string& line) { log.push_back(line); });
    ++store.savesMade;
    sync.Request();
    store.Finish(false);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("quota exceeded"), std::string::npos) << log[0];
    EXPECT_EQ(sync.failed(), 1);
    EXPECT_EQ(store.savesCopied, 0);

    ++store.savesMade;
    sync.Request();
    store.Finish(true);
    EXPECT_EQ(store.savesCopied, 2) << "the retry copies both saves";

    // A copy that fails while another request waits goes again at once.
    ++store.savesMade;
    sync.Request();
    ++store.savesMade;
    sync.Request();
    store.Finish(false);
    ASSERT_EQ(store.open.size(), 1u) << "the waiting request starts its copy";
    store.Finish(true);
    EXPECT_EQ(store.savesCopied, 4);
}

TEST(StorageSyncTest, CopiesThatFinishAtOnceDoNotNest) {
    FakeStore store;
    store.finishAtOnce = true;
    store.outcomes = {false, true};
    std::vector<std::string> log;
    StorageSync sync(store.Start(), [&log](const std::string& line) { log.push_back(line); });
    for (int i = 0; i < 3; ++i) {
        ++store.savesMade;
        sync.Request();
    }
    EXPECT_EQ(store.started, 3);
    EXPECT_EQ(store.mostAtOnce, 1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(store.savesCopied, 3);
    EXPECT_FALSE(sync.busy());
}

} // namespace
} // namespace engine
