// The simulation version must change whenever how a run plays changes, or old replays would
// play wrongly instead of being refused. The golden traces show every such change, so their hash
// is kept here for each version: a golden trace regenerated without a new kSimulationVersion
// (and a new row below) fails this test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "replay/Replay.h"

namespace {

struct GoldenHashes {
    uint32_t version;
    uint64_t pong, story; // FNV-1a of tests/golden/pong.jsonl and story.jsonl
};

// One row per simulation version, the newest last.
constexpr GoldenHashes kHashes[] = {
    {1, 0x490d158d6c85709cull, 0xcca9e68636b50cd7ull},
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SimulationVersion, ChangesWithTheGoldenTraces) {
    const std::string golden = std::string(TL_SOURCE_DIR) + "/tests/golden/";
    const std::string pong = Read(golden + "pong.jsonl"), story = Read(golden + "story.jsonl");
    ASSERT_FALSE(pong.empty());
    ASSERT_FALSE(story.empty());
    const GoldenHashes& now = kHashes[std::size(kHashes) - 1];
    ASSERT_EQ(now.version, replay::kSimulationVersion)
        << "kSimulationVersion changed: add its row with the golden traces' hashes to this table";
    char got[80];
    std::snprintf(got, sizeof got, "0x%016llxull, 0x%016llxull", static_cast<unsigned long long>(replay::Fnv1a64(pong)),
                  static_cast<unsigned long long>(replay::Fnv1a64(story)));
    EXPECT_TRUE(replay::Fnv1a64(pong) == now.pong && replay::Fnv1a64(story) == now.story)
        << "a golden trace changed, so runs now play differently: raise replay::kSimulationVersion and add the row {"
        << replay::kSimulationVersion + 1 << ", " << got << "} to this table";
}

} // namespace
