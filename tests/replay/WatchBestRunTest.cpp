// The boards offer the player's own best run: a tap on the offer asks to watch the kept replay,
// any other tap just closes them, and without a best run nothing is offered.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Options.h"
#include "app/Session.h"
#include "core/StatePersister.h"
#include "engine/Camera.h"
#include "gameplay/MainGameManager.h"
#include "replay/Verify.h"
#include "services/GameCenterManager.h"
#include "support/GameRun.h"
#include "ui/BoardsOverlay.h"

namespace {

class WatchBestRun : public tltest::ScratchDirTest {};

TEST_F(WatchBestRun, ATapOnTheOfferAsksForTheKeptBestRun) {
    struct Case {
        const char* name;
        bool playFirst; // an endless run is played (and kept) before the boards open
        float tapY;     // where the tap lands, 0..1 from the bottom
        bool offered, asked;
    };
    const float watchY = 2.6f / 19.2f; // the offer's line
    const Case cases[] = {
        {"a tap on the offer", true, watchY, true, true},
        {"a tap elsewhere", true, 0.5f, true, false},
        {"no run kept yet", false, watchY, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Options o;
        o.headless = true;
        o.seed = 12;
        o.dataDir = dir + "/" + c.name;
        o.echoLog = false;
        o.prefsKeyHex = std::string(64, 'b');
        app::Session s;
        ASSERT_EQ(s.Setup(o), 0);
        std::optional<replay::Recorded> kept;
        s.onRunRecorded = [&kept](const replay::Recorded& r) { kept = r; };
        for (int i = 0; i < 3; ++i) s.Frame();
        if (c.playFirst) {
            s.scene().gm->StartPongMode();
            for (int i = 0; i < 60 * 30 && !kept; ++i) s.Frame();
            ASSERT_TRUE(kept.has_value());
        }
        engine::Engine& e = s.engine();
        s.scene().boards->ShowLeaderboard();
        s.Frame();
        BoardsOverlay* overlay = BoardsOverlay::Find(e);
        ASSERT_NE(overlay, nullptr);
        bool offer = false;
        for (const auto& obj : e.objects()) offer = offer || (obj->name() == "BoardsWatch" && !obj->isDestroyed());
        EXPECT_EQ(offer, c.offered);
        e.input.pointerDown = true;
        e.input.pointerPos = {0.5f, c.tapY};
        s.Frame();
        s.Frame();
        EXPECT_EQ(BoardsOverlay::Find(e), nullptr) << "any tap closes the boards";
        const std::optional<app::Session::WatchRequest> asked = s.TakeWatchRequest();
        EXPECT_EQ(asked.has_value(), c.asked);
        if (asked) {
            const replay::Outcome out = replay::Verify(tltest::ReadAll(asked->path), {});
            ASSERT_TRUE(out.ok) << out.error;
            EXPECT_EQ(out.score, kept->score);
            EXPECT_EQ(out.steps, kept->replay.steps);
        }
        s.Shutdown();
    }
}

} // namespace
