/*
 * Runs two engines one after the other to check that state reached through static accessors
 * belongs to the engine alive at the time. The inner block fills that state and proves it is
 * really there, so the emptiness checked under the second engine means something. The first engine
 * must be destroyed before the second is made, which is what the block's closing brace does.
 */
#include "core/Toolbox.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core/StatePersister.h"
#include "services/APLNotifications.h"
#include "services/AdsManager.h"
#include "services/GetDeeplink.h"
#include "services/TimeManager.h"
#include "ui/GlobalSplash.h"

namespace {

// Everything the game shares lives in the running engine's Toolbox: one engine's listeners,
// instances and schedules are out of reach of the next engine, and gone with their own.
TEST(Toolbox, WhatOneEngineSharesIsGoneForTheNext) {
    // Declared outside the block because the listeners hold them by reference and the second
    // engine raises the same events later.
    int heardStarted = 0, heardUpdated = 0;
    {
        engine::Engine first;
        first.log.echoToStderr = false;
        Toolbox* tb = Toolbox::Instance();
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(Toolbox::Instance(), tb) << "one locator per engine";
        tb->statePersister = first.CreateObject("Managers")->AddComponent<StatePersister>();
        tb->notifications = &APLNotifications::Service();
        AdsManager::OnAdVideoStarted().Subscribe([&] { ++heardStarted; });
        QB::TimeManager::OnTimeManagerUpdated().Subscribe([&](QB::TimeManager&) { ++heardUpdated; });
        first.CreateObject("GlobalSplash")->AddComponent<GlobalSplash>();
        AppLinks::SetLaunchLink("tumbolunex://first");
        APLNotifications::ScheduleNotification("come back", std::chrono::hours(24));

        // Takes the count from 0 to 1; a listener that outlived its engine would make it 2 at the
        // raise further down.
        AdsManager::OnAdVideoStarted().Raise();
        EXPECT_EQ(heardStarted, 1);
        ASSERT_NE(GlobalSplash::Instance(), nullptr);
        EXPECT_EQ(APLNotifications::Schedule().pending().size(), 1u);
        EXPECT_NE(AdsManager::Instance(), nullptr);
    }
    EXPECT_EQ(Toolbox::Instance(), nullptr) << "no engine, no locator";

    engine::Engine second;
    second.log.echoToStderr = false;
    Toolbox* tb = Toolbox::Instance();
    ASSERT_NE(tb, nullptr);
    EXPECT_FALSE(tb->statePersister);
    EXPECT_EQ(tb->notifications, nullptr);
    AdsManager::OnAdVideoStarted().Raise();
    // The event hands its listeners a TimeManager by reference, so one must exist before it can be
    // raised.
    auto* clock = second.CreateObject("Clock")->AddComponent<QB::TimeManager>();
    QB::TimeManager::OnTimeManagerUpdated().Raise(*clock);
    EXPECT_EQ(heardStarted, 1) << "a listener of the last engine was called";
    EXPECT_EQ(heardUpdated, 0) << "a listener of the last engine was called";
    EXPECT_EQ(GlobalSplash::Instance(), nullptr);
    EXPECT_EQ(AppLinks::Current().absoluteURL, "");
    EXPECT_TRUE(APLNotifications::Schedule().pending().empty());
    // Searched by type, since Instance() gave a manager above although the test had added none.
    EXPECT_EQ(second.FindObjectsOfType<AdsManager>().size(), 0u);
}

} // namespace
