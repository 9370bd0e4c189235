// The trusted clock in a headless run: a time server a day ahead moves the game's clock a day
// on; with no answer the game runs on the device's time. A responder of our own on the loopback
// address plays the server.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "support/NtpResponder.h"

namespace {

using nlohmann::json;
using tltest::NtpResponder;

class ClockTest : public tltest::ScratchDirTest {
protected:
    // The first `clock` line of a short run with these servers.
    json ClockLine(const std::string& servers) {
        std::ofstream(dir + "/remote.json") << json{{"UseServerTime", true}, {"NtpServersA", servers}}.dump();
        const std::string cmd = tltest::GameBinary() + " --headless --seed 1 --run-for 1 --data-dir " + dir +
                                "/data --remote-settings " + dir + "/remote.json --trace " + dir +
                                "/t.jsonl >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        const auto clocks = tltest::Events(tltest::ReadTrace(dir + "/t.jsonl"), "clock");
        return clocks.empty() ? json() : clocks.front();
    }
};

TEST_F(ClockTest, AServerADayAheadMovesTheClock) {
    NtpResponder server;
    server.SetOffset(24LL * 3600 * 1000);
    const json c = ClockLine(server.Address());
    ASSERT_FALSE(c.is_null());
    EXPECT_TRUE(c["network"].get<bool>());
    EXPECT_EQ(c["server"], server.Address());
    EXPECT_NEAR(c["delta"].get<double>(), 86400, 2);
}

TEST_F(ClockTest, ASilentServerIsPassedForTheNextAndNoneLeavesTheDeviceTime) {
    NtpResponder silent(NtpResponder::Mode::Silent);
    NtpResponder good;
    good.SetOffset(-3600 * 1000);
    const json c = ClockLine(silent.Address() + " " + good.Address());
    ASSERT_FALSE(c.is_null());
    EXPECT_EQ(c["server"], good.Address());
    EXPECT_NEAR(c["delta"].get<double>(), -3600, 2);

    const json none = ClockLine(silent.Address());
    ASSERT_FALSE(none.is_null());
    EXPECT_FALSE(none["network"].get<bool>());
    EXPECT_EQ(none["delta"], 0);
}

} // namespace
