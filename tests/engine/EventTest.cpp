// Events: order of handlers, and subscribing or unsubscribing from inside a raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Event.h"

namespace {

using Calls = std::vector<std::string>;

// Each entry joins the handler's letter, the number and the text, so "a7x" shows both the order
// and that both arguments arrived.
TEST(EventTest, HandlersRunInSubscriptionOrderWithTheArguments) {
    engine::Event<int, const std::string&> e;
    Calls calls;
    e.Subscribe([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    e.Subscribe([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    e.Raise(7, "x");
    EXPECT_EQ(calls, (Calls{"a7x", "b7x"}));
}

TEST(EventTest, HandlerRemovedDuringARaiseIsNotCalledAfterwards) {
    engine::Event<> e;
    Calls calls;
    // Declared before the first handler, which captures it by reference and so sees the token
    // assigned further down.
    engine::Event<>::Token second = 0;
    e.Subscribe([&] {
        calls.push_back("first");
        e.Unsubscribe(second);
    });
    second = e.Subscribe([&] { calls.push_back("second"); });
    e.Subscribe([&] { calls.push_back("third"); });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, (Calls{"first", "third", "first", "third"}));
    // Unsubscribe sets the caller's token to 0, so the first handler's second call passes 0 and
    // must remove nothing else.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, HandlerMayUnsubscribeItself) {
    engine::Event<> e;
    int calls = 0;
    // Must exist before the lambda that captures it; the real token is stored once Subscribe
    // returns, before any raise.
    engine::Event<>::Token self = 0;
    self = e.Subscribe([&] {
        ++calls;
        e.Unsubscribe(self);
    });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Count(), 0u);
}

TEST(EventTest, HandlerAddedDuringARaiseWaitsForTheNextOne) {
    engine::Event<> e;
    Calls calls;
    bool added = false;
    e.Subscribe([&] {
        calls.push_back("adder");
        // Without this, the second raise would add another 16 handlers; with it, that raise makes
        // 1 + 16 = 17 calls.
        if (added) return;
        added = true;
        // Enough new handlers to make the list grow while it is being walked.
        for (int i = 0; i < 16; ++i) e.Subscribe([&, i] { calls.push_back("new" + std::to_string(i)); });
    });
    e.Raise();
    EXPECT_EQ(calls, (Calls{"adder"}));
    calls.clear();
    e.Raise();
    ASSERT_EQ(calls.size(), 17u);
    EXPECT_EQ(calls.back(), "new15");
}

TEST(EventTest, ClearOrNestedRaiseInsideAHandlerIsSafe) {
    engine::Event<int> e;
    Calls calls;
    e.Subscribe([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        // Raises again only at depth 0, which stops the recursion after one level.
        if (depth == 0) e.Raise(1);
    });
    e.Subscribe([&](int depth) {
        calls.push_back("b" + std::to_string(depth));
        if (depth == 0) e.Clear();
    });
    e.Subscribe([&](int depth) { calls.push_back("c" + std::to_string(depth)); });
    e.Raise(0);
    // The nested raise runs through all three handlers (a1, b1, c1) before the outer one goes on
    // to b0. That handler clears the event, so c0 never comes.
    EXPECT_EQ(calls, (Calls{"a0", "a1", "b1", "c1", "b0"}));
    EXPECT_EQ(e.Count(), 0u);
    // Nobody is subscribed any more, so the count of calls stays at five.
    e.Raise(0);
    EXPECT_EQ(calls.size(), 5u);
}

} // namespace
