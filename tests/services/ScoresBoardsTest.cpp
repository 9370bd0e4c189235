// How a board of the score server reads on the boards screen: the top lines, then the player's
// neighbourhood further down, each line once, the player's own line and rank marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/GameCenterManager.h"
#include "services/ScoresLink.h"

namespace {

ScoresLine L(int64_t rank, const std::string& name, int64_t score, bool you = false) {
    ScoresLine l;
    l.rank = rank;
    l.name = name;
    l.score = score;
    l.you = you;
    return l;
}

TEST(ScoresBoards, TheTopThenThePlayersNeighbours) {
    struct Case {
        const char* what;
        ScoresBoard board;
        std::vector<int64_t> ranks; // the lines shown, in order
        std::optional<int64_t> own; // the rank of the line marked as the player's
    };
    const std::vector<ScoresLine> top = {L(1, "A", 90), L(2, "B", 80), L(3, "C", 70), L(4, "D", 60)};
    const Case cases[] = {
        {"the player far down: the top three, then one above and one below",
         {"G", top, {L(10, "J", 20), L(11, "K", 19), L(12, "Me", 18, true), L(13, "M", 17), L(14, "N", 16)}, 12},
         {1, 2, 3, 11, 12, 13},
         12},
        {"the player among the top: no line twice",
         {"G", {L(1, "A", 90), L(2, "Me", 80, true), L(3, "C", 70)}, {L(1, "A", 90), L(2, "Me", 80, true), L(3, "C", 70)}, 2},
         {1, 2, 3},
         2},
        {"the player last: nobody below",
         {"G", top, {L(6, "F", 9), L(7, "Me", 8, true)}, 7},
         {1, 2, 3, 6, 7},
         7},
        {"the player not on the board", {"G", top, {}, std::nullopt}, {1, 2, 3}, std::nullopt},
        {"an empty board", {"G", {}, {}, std::nullopt}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoardsOverlay::Section s = GameCenterManager::SectionOf(c.board);
        std::vector<int64_t> ranks;
        std::optional<int64_t> own;
        for (const auto& l : s.lines) {
            ranks.push_back(l.rank);
            if (l.own) own = l.rank;
        }
        EXPECT_EQ(ranks, c.ranks);
        EXPECT_EQ(own, c.own);
        EXPECT_EQ(s.playerRank, c.board.rank);
        EXPECT_LE(s.lines.size(), static_cast<size_t>(BoardsOverlay::kShownLines));
    }
}

} // namespace
