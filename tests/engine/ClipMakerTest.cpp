// The sound worker: asking for a clip never waits for it, a wanted clip is made next, and the
// bytes and notes the provider makes reach the main thread whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ClipMaker.h"

using engine::ClipMaker;

namespace {

// A provider that holds every clip until the test lets it go, and records the order of work.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::mutex lock;
    std::vector<std::string> made;
    ClipMaker::Provider Provider() {
        return [this](const std::string& clip, std::string& note) {
            opened.wait();
            std::lock_guard<std::mutex> g(lock);
            made.push_back(clip);
            if (clip == "bad") note = "bad: not kept";
            return std::vector<uint8_t>(clip.begin(), clip.end());
        };
    }
};

ClipMaker::State WaitWhilePending(ClipMaker& m, const std::string& clip, std::vector<uint8_t>& out) {
    ClipMaker::State s;
    while ((s = m.Take(clip, out)) == ClipMaker::State::Pending) std::this_thread::yield();
    return s;
}

} // namespace

TEST(ClipMaker, AClipAskedForBeforeItIsMadeDoesNotBlock) {
    Gate gate;
    ClipMaker maker;
    maker.Start(gate.Provider(), {"coin", "bang", "music"});
    std::vector<uint8_t> out;
    // The provider is stuck: were Take to wait for it, this would never return.
    EXPECT_EQ(maker.Take("coin", out), ClipMaker::State::Pending);
    EXPECT_EQ(maker.Take("music", out), ClipMaker::State::Pending);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(maker.Take("roar", out), ClipMaker::State::Unknown);
    gate.open.set_value();

    ASSERT_EQ(WaitWhilePending(maker, "music", out), ClipMaker::State::Ready);
    EXPECT_EQ(std::string(out.begin(), out.end()), "music");
    EXPECT_EQ(maker.Take("music", out), ClipMaker::State::Taken); // handed over once
    ASSERT_EQ(WaitWhilePending(maker, "bang", out), ClipMaker::State::Ready);
    EXPECT_EQ(std::string(out.begin(), out.end()), "bang");
}

TEST(ClipMaker, AWantedClipIsMadeNextAndNotesReachTheMainThread) {
    Gate gate;
    {
        ClipMaker maker;
        maker.Start(gate.Provider(), {"a", "b", "bad", "music"});
        std::vector<uint8_t> out;
        // "a" may already be in the worker's hands; "music" jumps the rest of the queue.
        EXPECT_EQ(maker.Take("music", out), ClipMaker::State::Pending);
        gate.open.set_value();
        while (!maker.finished()) std::this_thread::yield();
        EXPECT_EQ(maker.TakeNotes(), std::vector<std::string>{"bad: not kept"});
        EXPECT_TRUE(maker.TakeNotes().empty());
    }
    ASSERT_EQ(gate.made.size(), 4u);
    const auto music = std::find(gate.made.begin(), gate.made.end(), "music") - gate.made.begin();
    EXPECT_LE(music, 1) << "made: " << ::testing::PrintToString(gate.made);
}

TEST(ClipMaker, TearingDownWhileTheWorkerIsBusyStopsIt) {
    Gate gate;
    auto maker = std::make_unique<ClipMaker>();
    maker->Start(gate.Provider(), {"a", "b", "c"});
    std::thread release([&gate] { gate.open.set_value(); });
    maker.reset(); // joins: stops after the clip in hand
    release.join();
    EXPECT_LE(gate.made.size(), 3u);
}

TEST(ClipMaker, WithoutAThreadTheCallerMakesTheClipsInTurnAWantedOneFirst) {
    std::vector<std::string> made;
    ClipMaker maker;
    maker.Start(
        [&made](const std::string& clip, std::string& note) {
            made.push_back(clip);
            if (clip == "bad") note = "bad: not kept";
            return std::vector<uint8_t>(clip.begin(), clip.end());
        },
        {"a", "bad", "b", "music"}, ClipMaker::Worker::Caller);
    std::vector<uint8_t> out;
    EXPECT_EQ(maker.Take("music", out), ClipMaker::State::Pending);
    EXPECT_TRUE(made.empty()) << "made before the caller asked: " << ::testing::PrintToString(made);

    // No time to spare still makes one clip a call, so the clips always come in.
    EXPECT_EQ(maker.MakeSome(0), 1);
    EXPECT_EQ(made, std::vector<std::string>{"music"});
    ASSERT_EQ(maker.Take("music", out), ClipMaker::State::Ready);
    EXPECT_EQ(std::string(out.begin(), out.end()), "music");
    EXPECT_EQ(maker.MakeSome(0), 1);
    EXPECT_EQ(maker.Take("bad", out), ClipMaker::State::Pending);
    EXPECT_FALSE(maker.finished());

    // Time enough: the rest, then nothing more to do.
    EXPECT_EQ(maker.MakeSome(3600), 2);
    EXPECT_EQ(made, (std::vector<std::string>{"music", "a", "bad", "b"}));
    EXPECT_TRUE(maker.finished());
    EXPECT_EQ(maker.MakeSome(3600), 0);
    EXPECT_EQ(maker.TakeNotes(), std::vector<std::string>{"bad: not kept"});
    EXPECT_EQ(maker.Take("bad", out), ClipMaker::State::Ready);
}

TEST(ClipMaker, WithAThreadTheCallerHasNothingToMake) {
    if (!ClipMaker::kThreads) GTEST_SKIP() << "no threads in this build";
    Gate gate;
    ClipMaker maker;
    maker.Start(gate.Provider(), {"a", "b"}, ClipMaker::Worker::Thread);
    EXPECT_EQ(maker.MakeSome(3600), 0); // the worker's clips are never made on the caller's thread
    gate.open.set_value();
    std::vector<uint8_t> out;
    EXPECT_EQ(WaitWhilePending(maker, "b", out), ClipMaker::State::Ready);
}

TEST(ClipMaker, WithPiecesALongClipComesOverSeveralCallsAndAWantedOneGoesBeforeIt) {
    // "long" takes three pieces, every other clip one; the log says what each call worked on.
    std::vector<std::string> worked;
    int longPieces = 0;
    ClipMaker maker;
    maker.SetPieces([&](const std::string& clip, std::vector<uint8_t>& out, std::string& note, double) {
        worked.push_back(clip);
        if (clip == "long" && ++longPieces < 3) return false;
        if (clip == "long") note = "long: made in pieces";
        out.assign(clip.begin(), clip.end());
        return true;
    });
    maker.Start([](const std::string&, std::string&) { return std::vector<uint8_t>{}; }, {"long", "a", "b"},
                ClipMaker::Worker::Caller);
    std::vector<uint8_t> out;
    EXPECT_EQ(maker.MakeSome(3600), 0) << "a piece ends the call, whatever time is left";
    EXPECT_EQ(maker.Take("long", out), ClipMaker::State::Pending);
    EXPECT_EQ(maker.Take("b", out), ClipMaker::State::Pending); // wanted now: goes before the long clip
    EXPECT_EQ(maker.MakeSome(0), 1);
    EXPECT_EQ(maker.Take("b", out), ClipMaker::State::Ready);
    EXPECT_EQ(maker.MakeSome(0), 0);
    EXPECT_EQ(maker.MakeSome(0), 1);
    ASSERT_EQ(maker.Take("long", out), ClipMaker::State::Ready);
    EXPECT_EQ(std::string(out.begin(), out.end()), "long");
    EXPECT_EQ(maker.MakeSome(3600), 1);
    EXPECT_TRUE(maker.finished());
    EXPECT_EQ(worked, (std::vector<std::string>{"long", "b", "long", "long", "a"}));
    EXPECT_EQ(maker.TakeNotes(), std::vector<std::string>{"long: made in pieces"});
}

TEST(ClipMaker, ACallStartsAnotherClipOnlyWhileTheLongestSoFarStillFits) {
    // Each clip takes the time given (on a clock the provider moves); the calls have 4 ms each.
    const struct {
        const char* what;
        std::vector<double> ms;     // what each clip takes, in the queue's order
        std::vector<int> madeEach;  // clips made by each call until none is left
    } cases[] = {
        {"a long clip after a short one waits for the next call", {0.5, 3.4, 3.4}, {2, 1}},
        {"short clips fill the call", std::vector<double>(10, 0.6), {6, 4}},
        {"once a long one was seen, the short ones leave room for it", {3, 0.5, 0.5, 0.5}, {1, 2, 1}},
        {"a clip longer than the call is still made, alone", {9, 9}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 0;
        std::vector<std::string> names;
        for (size_t i = 0; i < c.ms.size(); ++i) names.push_back(std::to_string(i));
        ClipMaker maker;
        maker.SetClock([&now] { return now; });
        maker.Start(
            [&](const std::string& clip, std::string&) {
                now += c.ms[std::stoul(clip)] / 1000;
                return std::vector<uint8_t>{1};
            },
            names, ClipMaker::Worker::Caller);
        std::vector<int> made;
        for (int n; (n = maker.MakeSome(0.004)) > 0;) made.push_back(n);
        EXPECT_EQ(made, c.madeEach);
        EXPECT_TRUE(maker.finished());
    }
}
