/*
 * Turns a level pack into a pass or fail verdict by playing it. RunCheck parses the pack, copies
 * it into a scratch folder and lists one job for each report row, seed and kind of hands; worker
 * processes run each job through PlayLevel and send the RunOutcome back as JSON. The outcomes are
 * matched to their jobs by index, summed into one LevelReport a row, and only then judged, first
 * level by level and then as a whole pack. TimingBits supplies the difficulty figure that the
 * pack-wide judgement compares. A broken rule is collected as a message and the check goes on,
 * while an unusable pack or scratch folder ends it at once with code 2.
 */
#include "levelcheck/LevelCheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <unistd.h>

#include "app/Desktop.h"
#include "content/GameScene.h"
#include "core/Constants.h"
#include "core/StatePersister.h"
#include "engine/Physics2D.h"
#include "engine/Sprites.h"
#include "engine/storage/AtomicFile.h"
#include "gameplay/CharController.h"
#include "gameplay/MainGameManager.h"
#include "levelcheck/Forked.h"
#include "services/LevelPack.h"

namespace levelcheck {

namespace {

constexpr float kDt = 1.0f / 60;      // seconds a frame
constexpr float kMaxRunSeconds = 240; // a level not finished by then is failed
constexpr int kReplayFrom = MainGameManager::kReplayFromLevel;
constexpr int kMinLevels = kReplayFrom + 2; // the cycle past the end needs one level besides the last
constexpr int kMaxSegments = 20;            // the background's pool
constexpr std::size_t kMaxPackSize = 16u << 20;

// Builds the prefix of a message; a negative segment or cell is left out. Where("p.txt", 3, 0, 4)
// gives "p.txt: level 3, segment 0, cell 4: ", so the caller appends its text directly.
std::string Where(const std::string& file, int level, int segment = -1, int cell = -1) {
    std::string w = file + ": level " + std::to_string(level);
    if (segment >= 0) w += ", segment " + std::to_string(segment);
    if (cell >= 0) w += ", cell " + std::to_string(cell);
    return w + ": ";
}

// The types for which "speed" is the seconds of one pass, so zero makes no sense for them.
// LaserShock is not among them: ContentProblems lets its speed be zero and refuses only negative
// values.
bool Moves(ObstaclesType t) {
    switch (t) {
    case ObstaclesType::Bumper:
    case ObstaclesType::EnemyTumboloSmall:
    case ObstaclesType::EnemyTumboloMedium:
    case ObstaclesType::EnemyTumboloBig: return true;
    default: return false;
    }
}

// A scratch data folder that goes away with the check.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tumbolunex-levels-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable string. On failure `path`
        // stays empty, which is how RunCheck learns of it and what keeps the destructor from
        // removing anything.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        // The error_code form reports a failed removal through `ec` instead of throwing, which
        // would end the program from inside a destructor. The result is ignored.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    // One object owns the folder: a copy would delete it on going out of scope while the other
    // still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
};

// Accepts whole numbers from 0 to 1000000 and leaves `out` untouched otherwise. The test of `*end`
// refuses trailing text such as "12x" and input without digits; a number too big for long comes
// back from strtol as its limit and fails the range test.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// Walks the raw JSON and gathers every fault instead of stopping at the first. Parts of the wrong
// shape are skipped without a message, since RunCheck calls this only after ParsePack has accepted
// the pack.
std::vector<std::string> ContentProblems(const nlohmann::json& pack, const std::string& file) {
    std::vector<std::string> out;
    if (!pack.is_array()) return out;
    const int n = static_cast<int>(pack.size());
    if (n < kMinLevels)
        out.push_back(
            file + ": " + std::to_string(n) + " levels; past the end the levels from " + std::to_string(kReplayFrom) +
            " on come back in a cycle without the last one, which needs at least " + std::to_string(kMinLevels));
    if (n > 0) {
        const auto& first = pack[0];
        // Each test guards the next one, so that no index is taken in something that is not an
        // array or is too short. Cell 4 of segment 0 is lane 4, the lane AddRun treats as a
        // LaserShock in the tutorial.
        const bool hasCell =
            first.is_array() && !first.empty() && first[0].is_array() && first[0].size() > 4 && first[0][4].is_object();
        if (!hasCell)
            out.push_back(Where(file, 0, 0, 4) +
                          "the first level needs a cell object here (the tutorial turns it into a barrier)");
    }
    for (int l = 0; l < n; ++l) {
        const auto& level = pack[static_cast<size_t>(l)];
        if (!level.is_array()) continue;
        if (level.empty()) out.push_back(Where(file, l) + "a level needs at least one segment");
        if (static_cast<int>(level.size()) > kMaxSegments)
            out.push_back(Where(file, l) + std::to_string(level.size()) + " segments, but the background holds " +
                          std::to_string(kMaxSegments));
        for (size_t s = 0; s < level.size(); ++s) {
            const auto& seg = level[s];
            if (!seg.is_array()) continue;
            // Entries past the lanes of a segment are not looked at.
            const size_t cells = std::min(seg.size(), static_cast<size_t>(Constants::kNumberOfLanesInSegment));
            for (size_t c = 0; c < cells; ++c) {
                const levels::Cell cell = levels::ReadCell(seg[c]);
                const std::string at = Where(file, l, static_cast<int>(s), static_cast<int>(c));
                // Written as "not above 0" so that NaN is caught too: `speed <= 0` is false for
                // NaN. An infinite speed gets past this test and is caught by the isfinite one
                // below.
                if (Moves(cell.type) && !(cell.speed > 0))
                    out.push_back(at + "\"speed\" must be above 0 for " + ObstaclesTypeName(cell.type) +
                                  " (seconds for one pass)");
                if (cell.type == ObstaclesType::LaserShock && (cell.speed < 0 || cell.offset < 0 || cell.offtime < 0))
                    out.push_back(at + "a LaserShock's \"speed\", \"offset\" and \"offtime\" must not be negative");
                if (!std::isfinite(cell.speed) || !std::isfinite(cell.offset) || !std::isfinite(cell.offtime))
                    out.push_back(at + "numbers must be finite");
            }
        }
    }
    return out;
}

// Works in three steps: turn the hazards into bands of y, merge close bands into gates, then
// sample runs through each gate at many starting moments. Adding -log2(p) over the gates equals
// taking -log2 of the product of their shares, so the sum treats the gates as independent. A gate
// open at 60 of 240 moments adds 2 bits, one open at every moment adds 0.
double TimingBits(const HazardModel& model, float fromY, float toY, float charX, float r, float dt, float step) {
    // Where some hazard can reach, as bands of the line the character runs on; a circle's
    // inside is room to turn in.
    std::vector<Span> bands;
    for (const Hazard& h : model.hazards()) {
        if (!h.alive) continue;
        if (h.kind == Hazard::Kind::Circle && !h.segRadius.empty()) {
            // The ring is widened by the segments' own radius and the character's, both outwards
            // and inwards. With segment radii of 3, segR 0.2 and r 0.44, reach is 3.64 and inner
            // 2.36, so the bands leave 4.72 of free height in the middle. When inner is not above
            // 0 nobody fits inside, and the circle falls through to the single envelope band.
            const float reach = *std::max_element(h.segRadius.begin(), h.segRadius.end()) + h.segR + r;
            const float inner = *std::min_element(h.segRadius.begin(), h.segRadius.end()) - h.segR - r;
            if (inner > 0) {
                bands.push_back({h.y - reach, h.y - inner});
                bands.push_back({h.y + inner, h.y + reach});
                continue;
            }
        }
        bands.push_back({h.EnvelopeLo(r), h.EnvelopeHi(r)});
    }
    // The merge below compares a band only with the last gate, which is enough only when the bands
    // come in rising order of `lo`.
    std::sort(bands.begin(), bands.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    // Less room than three frames of running is no room to turn round in.
    const float minRoom = 3 * step;
    std::vector<Span> gates;
    for (const Span& b : bands) {
        // Drops only bands wholly outside the range; one that straddles an end is kept at full
        // length.
        if (b.hi < fromY || b.lo > toY) continue;
        // Overlapping bands give a negative gap and so merge as well. The max matters when a long
        // band contains the next one: taking b.hi alone would shorten the gate. With a step of
        // 0.1, a gap of 0.25 merges and one of 0.35 starts a new gate.
        if (!gates.empty() && b.lo - gates.back().hi < minRoom) gates.back().hi = std::max(gates.back().hi, b.hi);
        else gates.push_back(b);
    }
    constexpr int kStarts = 240; // moments sampled
    constexpr int kEvery = 2;    // frames apart: 8 s in all
    double bits = 0;
    std::vector<const Hazard*> near;
    for (const Span& g : gates) {
        model.Near(g.lo, g.hi, r, near);
        int through = 0;
        for (int j = 0; j < kStarts; ++j) {
            bool ok = true;
            for (int k = 0; ok; ++k) {
                const float y = g.lo + static_cast<float>(k) * step;
                if (y > g.hi) break;
                // Time runs on while the character climbs: frame k of start j lies at frame j * 2
                // + k. Start 10 at its fifth step is frame 25, about 0.42 s at 60 frames a second,
                // so the hazards move during the passage instead of standing still.
                const double t = static_cast<double>(j * kEvery + k) * dt;
                for (const Hazard* h : near)
                    if (h->Hits(t, charX, y, r, 0)) {
                        ok = false;
                        break;
                    }
            }
            if (ok) ++through;
        }
        // A gate that no sample gets through counts as one success, because log2(0) is infinite.
        // That caps one gate at log2(240), about 7.9 bits.
        bits += -std::log2(std::max(static_cast<double>(through), 1.0) / kStarts);
    }
    return bits;
}

// Sets up the engine, waits for the start screen, starts the level, then steps frame by frame
// until a death, a finish, a failed start or the frame limit. Engine, scene and bot are local, so
// nothing in them carries over between two calls. An early return leaves the figures at their
// defaults.
RunOutcome PlayLevel(const std::string& dataDir, int level, uint64_t seed, bool tutorial, bool measureBits, Hands hands,
                     const std::string& shotPath, float shotAt) {
    RunOutcome out;
    engine::Engine e;
    e.log.echoToStderr = false;
    std::string lastError;
    // Keeps the latest error line as the reason to report when the level does not start. Lines
    // that begin with "SP:" are passed over.
    e.log.onLine.Subscribe([&lastError](engine::LogLevel lv, const std::string& text) {
        if (lv == engine::LogLevel::Error && text.rfind("SP:", 0) != 0) lastError = text;
    });
    e.persistentDataPath = dataDir;
    // Art is loaded only when a picture is wanted; the ordinary runs go without it.
    if (!shotPath.empty()) {
        e.resourcePath = engine::FindAssetFolder();
        e.sprites().LoadFolder(e.resourcePath + "/art", nullptr);
    }
    e.random.Seed(seed);
    // Effects draw from a generator of their own. The XOR gives it a seed different from the
    // game's, yet one that still follows from `seed`, so a run can be repeated.
    e.effectsRandom.Seed(seed ^ 0x9E3779B97F4A7C15ull);
    content::GameScene scene = content::BuildGameScene(e, nullptr);
    MainGameManager& gm = *scene.gm;
    StatePersister& sp = *scene.sp;
    // Set before the first Step, so that the components start with the level and the tutorial flag
    // already in place.
    sp.SetTutorialFinished(!tutorial);
    sp.SetCurrentLevel(level);
    // The first frame starts every component (the game manager measures the view then).
    e.Step(kDt);
    for (int i = 0; i < 10 && sp.gameState != GameState::GameStartScreen; ++i) e.Step(kDt);
    if (sp.gameState != GameState::GameStartScreen) {
        out.failure = "the game did not reach its start screen";
        return out;
    }

    bool died = false, finished = false;
    float deathY = 0;
    // The callbacks only set flags, which the loop reads after the frame. They capture locals by
    // reference, so those must outlive every Step of the loop.
    gm.onDeath.Subscribe([&](engine::Vec3 p) {
        died = true;
        deathY = p.y;
    });
    gm.onFinish.Subscribe([&finished] { finished = true; });
    LevelBot bot(e, scene, hands, seed);
    // The seed is the run's own: the level's draws come from it, as a replay of it would play.
    gm.nextRunSeed = seed;
    gm.StartStoryMode();

    const int maxFrames = static_cast<int>(kMaxRunSeconds / kDt);
    int runFrames = 0;
    // Starting at true when no bits are wanted turns the measurement off; otherwise the flag makes
    // it happen once.
    bool measured = !measureBits;
    for (int f = 0; f < maxFrames; ++f) {
        bot.BeforeFrame();
        // Waits for the first frame that finds the game running, and comes after BeforeFrame
        // because it reads the bot's hazard model. The stretch measured goes from 3 units below
        // lane 0 up to the lane line past the last lane, with the real distance covered in one
        // frame as the step.
        if (!measured && sp.gameState == GameState::GameRunning) {
            measured = true;
            const CharController& ch = *scene.character;
            const float finishY = gm.storyLaneY(gm.numberOfLanesStory());
            out.bits = TimingBits(bot.model(), gm.storyLaneY(0) - 3, finishY, ch.gameObject().position().x, 0.44f, kDt,
                                  ch.moveSpeed * kDt);
        }
        e.Step(kDt);
        bot.AfterFrame();
        // Starts at the first running frame and then counts on in whatever state follows, so that
        // the frame in which the run ends is still counted. The frames before the run are left out
        // of the reported time.
        if (sp.gameState == GameState::GameRunning || runFrames > 0) ++runFrames;
        // Rounded because the float quotient can land a hair under the whole number: 1.5 s should
        // be frame 90, and truncation could pick frame 89. A run that ends before that moment
        // writes no picture.
        if (!shotPath.empty() && runFrames == static_cast<int>(std::lround(shotAt / kDt))) {
            std::string why;
            if (!app::WriteScreenshot(e, shotPath, 1080, 1920, why)) out.failure = shotPath + ": " + why;
        }
        // Tested before `finished`, so a frame that brings both counts as a death.
        if (died) {
            // The revive offer is not taken: a death fails the run.
            const int lane = gm.StoryLaneAt(deathY);
            char buf[96];
            std::snprintf(buf, sizeof buf, "died at y %.2f (lane %d) after %.2f s", deathY, lane, runFrames * kDt);
            out.failure = buf;
            out.died = true;
            break;
        }
        if (finished) {
            out.finished = true;
            break;
        }
        // The run is launched from the start screen, so seeing that screen is normal at first.
        // Still being there, or being back, after 120 frames (2 s) means the level never got
        // going.
        if (sp.gameState == GameState::GameStartScreen && f > 120) {
            out.failure = lastError.empty() ? "the level did not start" : lastError;
            break;
        }
    }
    if (!out.finished && out.failure.empty())
        out.failure = "not finished within " + std::to_string(static_cast<int>(kMaxRunSeconds)) + " s";
    out.taps = bot.taps();
    out.tapTimes = bot.tapTimes();
    int top = -1;
    // The highest lane with a hazard marks the top of the level; without hazards seenLast stays at
    // -1. RunToJson does not carry this value, so only a direct caller of PlayLevel sees it.
    for (const Hazard& h : bot.model().hazards()) top = std::max(top, h.lane);
    out.seenLast = top >= 0 ? bot.SeenAt(top) : -1;
    out.seconds = static_cast<float>(runFrames) * kDt;
    out.passages = bot.passages();
    out.predictionMisses = bot.predictionMisses();
    out.clockMismatches = bot.model().clockMismatches();
    out.plans = bot.plans();
    return out;
}

// Whatever RunCheck needs from a worker must be written here and read in RunFromJson under the
// same key. A passage is a bare array of lane, type number and slack, so its order has to match
// there too.
nlohmann::json RunToJson(const RunOutcome& r) {
    nlohmann::json passages = nlohmann::json::array();
    for (const Passage& p : r.passages) passages.push_back({p.lane, static_cast<int>(p.type), p.slack});
    return {{"finished", r.finished},     {"failure", r.failure}, {"taps", r.taps},
            {"seconds", r.seconds},       {"died", r.died},       {"tapTimes", r.tapTimes},
            {"passages", passages},       {"bits", r.bits},       {"misses", r.predictionMisses},
            {"clock", r.clockMismatches}, {"plans", r.plans}};
}

// A missing key falls back to its default, with -1 for bits meaning "not measured". A value of the
// wrong type throws, and RunCheck counts that as a run without an answer.
RunOutcome RunFromJson(const nlohmann::json& j) {
    RunOutcome r;
    r.finished = j.value("finished", false);
    r.failure = j.value("failure", std::string());
    r.taps = j.value("taps", 0);
    r.seconds = j.value("seconds", 0.0f);
    r.died = j.value("died", false);
    r.tapTimes = j.value("tapTimes", std::vector<float>());
    if (j.contains("passages"))
        for (const auto& p : j["passages"])
            r.passages.push_back({p[0].get<int>(), static_cast<ObstaclesType>(p[1].get<int>()), p[2].get<float>()});
    r.bits = j.value("bits", -1.0);
    r.predictionMisses = j.value("misses", 0);
    r.clockMismatches = j.value("clock", 0);
    r.plans = j.value("plans", 0);
    return r;
}

// Only appends to the problems, so it should run once for each report, after all its runs have
// been added.
void JudgeLevel(LevelReport& r) {
    char buf[160];
    if (r.bot.passed != r.bot.runs) {
        std::snprintf(buf, sizeof buf, "the perfect bot finished %d of %d seeds", r.bot.passed, r.bot.runs);
        r.problems.push_back(buf);
    }
    // The allowance is a whole-number division: 10 seeds may lose 1, while 9 seeds may lose none.
    if (r.human.runs > 0 && r.human.runs - r.human.passed > FairPlay::AllowedLosses(r.human.runs)) {
        std::snprintf(buf, sizeof buf, "human hands won %d of %d seeds, %d needed", r.human.passed, r.human.runs,
                      r.human.runs - FairPlay::AllowedLosses(r.human.runs));
        r.problems.push_back(buf);
    }
    // A negative value means that no idle run died, which is no fault here.
    if (r.idleFirstDeath >= 0 && r.idleFirstDeath < FairPlay::kNoTapsBefore) {
        std::snprintf(buf, sizeof buf,
                      "without a tap the character dies after %.2f s: the level needs a tap in its first %.1f s",
                      r.idleFirstDeath, FairPlay::kNoTapsBefore);
        r.problems.push_back(buf);
    }
    // Level 0 is exempt, because levels must need the player only from kFirstPlayedLevel on.
    if (!r.tutorial && r.index >= FairPlay::kFirstPlayedLevel && r.idleWins > 0) {
        std::snprintf(buf, sizeof buf, "won without a single tap in %d of %d seeds", r.idleWins, r.idleRuns);
        r.problems.push_back(buf);
    }
}

std::vector<std::string> ShapeProblems(const std::vector<LevelReport>& reports, int last) {
    std::map<int, double> bits;
    // The tutorial row has the same index as the plain level 0, so it is skipped to keep it from
    // overwriting that entry.
    for (const LevelReport& r : reports)
        if (!r.tutorial) bits[r.index] = r.bits;
    std::vector<std::string> out;
    // One missing level makes the averages and climbs meaningless, so a check of part of the pack
    // gets no judgement of its shape.
    for (int l = FairPlay::kFirstPlayedLevel; l <= last; ++l)
        if (!bits.count(l)) return out;
    char buf[200];
    double before = -1;
    int beforeFrom = 0;
    for (int from = FairPlay::kFirstPlayedLevel; from <= last; from += FairPlay::kBlock) {
        // The last block may be short and is averaged over its own length. With 25 as the last
        // level the blocks are 1-10, 11-20 and 21-25, the last divided by 5.
        const int to = std::min(last, from + FairPlay::kBlock - 1);
        double sum = 0;
        for (int l = from; l <= to; ++l) sum += bits[l];
        const double mean = sum / (to - from + 1);
        // An equal mean is a fault as well. `before` is -1 only for the first block, which has
        // nothing to be compared with.
        if (before >= 0 && !(mean > before)) {
            std::snprintf(buf, sizeof buf,
                          "levels %d-%d average %.1f timing bits, levels %d-%d %.1f: the difficulty does not rise",
                          from, to, mean, beforeFrom, from - 1, before);
            out.push_back(buf);
        }
        before = mean;
        beforeFrom = from;
    }
    int climb = 0;
    for (int l = FairPlay::kFirstPlayedLevel + 1; l <= last; ++l) {
        climb = bits[l] > bits[l - 1] ? climb + 1 : 0;
        // Testing for equality reports a climb once, however long it grows. If each of levels 4 to
        // 9 is harder than the one before, climb reaches 6 at level 9 and the message names levels
        // 3-9. An equal or easier level resets the count.
        if (climb == FairPlay::kLongestClimb + 1) {
            std::snprintf(buf, sizeof buf, "levels %d-%d each harder than the one before: no rest", l - climb, l);
            out.push_back(buf);
        }
    }
    return out;
}

bool ParseArgs(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option or a pack file.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--seeds") {
            if (!value(v)) return false;
            if (!ParseInt(v, o.seeds) || o.seeds < 1) {
                error = "--seeds takes a whole number from 1, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--jobs") {
            if (!value(v)) return false;
            if (!ParseInt(v, o.jobs) || o.jobs < 1 || o.jobs > 256) {
                error = "--jobs takes a whole number from 1 to 256, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--shot") {
            if (!value(v)) return false;
            char file[4096] = "";
            int level = -1, used = 0;
            unsigned long long seed = 0;
            float at = -1;
            // %n is not counted in sscanf's result, and `used` stays 0 when the last colon is
            // missing, so both are tested. "4:7:1.5:a.png" gives level 4, seed 7, 1.5 s and used =
            // 8, and the rest is the path. `!(at >= 0)` also refuses NaN, and the length test
            // leaves room for the terminator.
            if (std::sscanf(v.c_str(), "%d:%llu:%f:%n", &level, &seed, &at, &used) != 3 || used == 0 || level < 0 ||
                !(at >= 0) || v.size() - static_cast<size_t>(used) >= sizeof file) {
                error = "--shot takes LEVEL:SEED:SECONDS:FILE, not \"" + v + "\"";
                return false;
            }
            std::snprintf(file, sizeof file, "%s", v.c_str() + used);
            o.shotLevel = level;
            o.shotSeed = seed;
            o.shotAt = at;
            o.shotPath = file;
            // An empty path would mean "no picture" to PlayLevel, so it is refused here.
            if (o.shotPath.empty()) {
                error = "--shot takes LEVEL:SEED:SECONDS:FILE, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--levels") {
            if (!value(v)) return false;
            const auto dash = v.find('-');
            // Without a dash both ends are the same text, so "5" means 5-5. "-3" leaves the lower
            // end empty, which ParseInt refuses. Whether the pack has these levels is checked
            // later, in RunCheck.
            const std::string lo = v.substr(0, dash), hi = dash == std::string::npos ? lo : v.substr(dash + 1);
            if (!ParseInt(lo, o.from) || !ParseInt(hi, o.to) || o.to < o.from) {
                error = "--levels takes A-B (or A), level indices from 0 with A <= B, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--plot") {
            if (!value(o.plotPath)) return false;
        } else if (a == "--json") {
            if (!value(o.jsonPath)) return false;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (o.packFile.empty()) {
            o.packFile = a;
        } else {
            error = "one pack file only (" + o.packFile + ", " + a + ")";
            return false;
        }
    }
    if (o.packFile.empty()) {
        error = "no pack file given";
        return false;
    }
    return true;
}

namespace {

// One run to make: a row of the report (a level, or level 0 with the tutorial), a seed, hands.
struct Job {
    // An index into the reports, which also leads to the level and its tutorial flag.
    size_t row;
    uint64_t seed;
    Hands hands;
    bool bits;
};

// Adds one run to the totals. An unfinished run leaves only its failure text and its place in
// `runs`; the means and the slack come from finished runs alone. Until Finish is called, meanTaps
// and meanSeconds hold sums.
void AddRun(HandsFigures& f, const RunOutcome& run, uint64_t seed, const nlohmann::json& level, bool tutorial) {
    ++f.runs;
    if (!run.finished) {
        f.failures.push_back("seed " + std::to_string(seed) + ": " + run.failure);
        return;
    }
    f.meanTaps += run.taps;
    f.meanSeconds += run.seconds;
    ++f.passed;
    for (const Passage& p : run.passages) {
        // Keeps the smallest slack; a negative minSlack means none has been seen yet, so the first
        // passage is taken as it is.
        if (f.minSlack >= 0 && p.slack >= f.minSlack) continue;
        f.minSlack = p.slack;
        f.slackLane = p.lane;
        // Lanes are numbered through the whole level, so division gives the segment and the
        // remainder the cell in it. The bounds test below leaves the type at Empty for a lane the
        // pack has no cell for.
        const size_t seg = static_cast<size_t>(p.lane / Constants::kNumberOfLanesInSegment);
        const size_t cell = static_cast<size_t>(p.lane % Constants::kNumberOfLanesInSegment);
        ObstaclesType t = ObstaclesType::Empty;
        if (seg < level.size() && cell < level[seg].size()) t = levels::ReadCell(level[seg][cell]).type;
        // The tutorial swaps this cell for a barrier while playing, so the pack's own type would
        // name the wrong obstacle.
        if (tutorial && p.lane == 4) t = ObstaclesType::LaserShock;
        f.slackKind = ObstaclesTypeName(t);
    }
}

// Turns the sums into means, so it must run exactly once, after the last AddRun. With no run
// finished they stay 0 and nothing is divided.
void Finish(HandsFigures& f) {
    if (f.passed > 0) {
        f.meanTaps /= f.passed;
        f.meanSeconds /= f.passed;
    }
}

nlohmann::json FiguresJson(const HandsFigures& f) {
    nlohmann::json j = {{"runs", f.runs},
                        {"passed", f.passed},
                        {"meanTaps", f.meanTaps},
                        {"meanSeconds", f.meanSeconds},
                        {"failures", f.failures}};
    // Without a passed hazard the slack is written as null, and the lane and kind are left out, so
    // that -1 is not taken for a time.
    if (f.minSlack >= 0) {
        j["minSlackSeconds"] = f.minSlack;
        j["minSlackLane"] = f.slackLane;
        j["minSlackKind"] = f.slackKind;
    } else {
        j["minSlackSeconds"] = nullptr;
    }
    return j;
}

nlohmann::json ToJson(const std::vector<LevelReport>& reports, const Options& o, double wall) {
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelReport& r : reports) {
        nlohmann::json j = {{"level", r.index},          {"tutorial", r.tutorial},        {"segments", r.segments},
                            {"bot", FiguresJson(r.bot)}, {"human", FiguresJson(r.human)}, {"idleRuns", r.idleRuns},
                            {"idleWins", r.idleWins},    {"timingBits", r.bits},          {"problems", r.problems}};
        j["idleFirstDeathSeconds"] = r.idleFirstDeath >= 0 ? nlohmann::json(r.idleFirstDeath) : nlohmann::json(nullptr);
        levels.push_back(j);
    }
    return {{"pack", o.packFile},
            {"seeds", o.seeds},
            {"firstSeed", o.firstSeed},
            {"wallSeconds", wall},
            {"levels", levels}};
}

std::string Slack(const HandsFigures& f) {
    char buf[16] = "-";
    if (f.minSlack >= 0) std::snprintf(buf, sizeof buf, "%.3f", f.minSlack);
    return buf;
}

void PrintRow(const LevelReport& r) {
    char idle[16] = "-";
    // A win without taps is shown in place of the earliest death when a level has both. The column
    // widths in this function have to match the two heading lines printed by RunCheck.
    if (r.idleWins > 0) std::snprintf(idle, sizeof idle, "wins %d", r.idleWins);
    else if (r.idleFirstDeath >= 0) std::snprintf(idle, sizeof idle, "%.2f", r.idleFirstDeath);
    const std::string at =
        r.bot.minSlack >= 0 ? "lane " + std::to_string(r.bot.slackLane) + " " + r.bot.slackKind : "-";
    std::printf("%5d%s %4d  %4d/%-2d %5.1f %6.1f %6s  %4d/%-2d %5.1f %6.1f %6s  %7s %6.1f  %s%s\n", r.index,
                r.tutorial ? "t" : " ", r.segments, r.bot.passed, r.bot.runs, r.bot.meanTaps, r.bot.meanSeconds,
                Slack(r.bot).c_str(), r.human.passed, r.human.runs, r.human.meanTaps, r.human.meanSeconds,
                Slack(r.human).c_str(), idle, r.bits, at.c_str(), r.problems.empty() ? "" : "  FAILED");
    for (const std::string& p : r.problems) std::printf("        %s\n", p.c_str());
    for (const std::string& f : r.bot.failures) std::printf("        perfect, %s\n", f.c_str());
    for (const std::string& f : r.human.failures) std::printf("        human, %s\n", f.c_str());
    if (r.predictionMisses || r.clockMismatches)
        std::printf("        note: %d course misses, %d barrier clock mismatches\n", r.predictionMisses,
                    r.clockMismatches);
}

int DefaultJobs() {
    // hardware_concurrency may return 0 when the count is unknown; one worker is used then.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

} // namespace

int RunCheck(const Options& o) {
    std::string text, why;
    if (engine::ReadTextFile(o.packFile, kMaxPackSize, text, &why) != engine::ReadStatus::Ok) {
        std::fprintf(stderr, "%s: cannot read%s%s\n", o.packFile.c_str(), why.empty() ? "" : ": ", why.c_str());
        return 2;
    }
    std::string error;
    const auto pack = levels::ParsePack(text, o.packFile, error);
    if (!pack) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const int n = static_cast<int>(pack->size());
    const int from = o.from, to = o.to < 0 ? n - 1 : o.to;
    // Also stops an empty pack, where n is 0 and any `from` is too high.
    if (from >= n || to >= n) {
        std::fprintf(stderr, "%s: --levels %d-%d, but the pack has %d levels (0-%d)\n", o.packFile.c_str(), from, to, n,
                     n - 1);
        return 2;
    }
    if (o.shotLevel >= n) {
        std::fprintf(stderr, "%s: --shot level %d, but the pack has %d levels (0-%d)\n", o.packFile.c_str(),
                     o.shotLevel, n, n - 1);
        return 2;
    }
    bool failed = false;
    for (const std::string& p : ContentProblems(*pack, o.packFile)) {
        std::printf("problem: %s\n", p.c_str());
        failed = true;
    }

    ScratchDir dir;
    if (dir.path.empty()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 2;
    }
    {
        // The pack is copied byte for byte under the name the game looks for. The enclosing block
        // closes the stream, so the file is flushed before a run reads it.
        std::ofstream f(dir.path + "/levelPack.txt", std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "cannot write the pack into %s\n", dir.path.c_str());
            return 2;
        }
    }

    if (o.shotLevel >= 0) {
        const RunOutcome run =
            PlayLevel(dir.path, o.shotLevel, o.shotSeed, false, false, Hands::Human, o.shotPath, o.shotAt);
        std::printf("level %d, seed %llu, human hands: %s after %.2f s, %d taps; picture at %.2f s: %s\n", o.shotLevel,
                    static_cast<unsigned long long>(o.shotSeed), run.finished ? "finished" : run.failure.c_str(),
                    run.seconds, run.taps, o.shotAt, o.shotPath.c_str());
        // The exit code tells whether the picture file exists, not how the run went: a lost run
        // still returns 0.
        return std::filesystem::exists(o.shotPath) ? 0 : 1;
    }

    // The rows, and every run they need: each seed with perfect and with human hands, and once
    // without taps (level 0 with the tutorial is played only by the two that answer prompts).
    std::vector<LevelReport> reports;
    for (int l = from; l <= to; ++l)
        for (bool tutorial : {false, true}) {
            if (tutorial && l != 0) continue;
            LevelReport r;
            r.index = l;
            r.tutorial = tutorial;
            r.segments = static_cast<int>((*pack)[static_cast<size_t>(l)].size());
            reports.push_back(std::move(r));
        }
    std::vector<Job> jobs;
    for (size_t row = 0; row < reports.size(); ++row)
        for (int s = 0; s < o.seeds; ++s) {
            const uint64_t seed = o.firstSeed + static_cast<uint64_t>(s);
            // The bits are measured only with perfect hands and only on the first `bitsSeeds`
            // seeds. With 10 seeds a plain level makes 30 jobs and the tutorial row 20.
            jobs.push_back({row, seed, Hands::Perfect, s < o.bitsSeeds});
            jobs.push_back({row, seed, Hands::Human, false});
            if (!reports[row].tutorial) jobs.push_back({row, seed, Hands::Idle, false});
        }
    // Longest levels first, so that no long run is left for the end.
    std::vector<size_t> order(jobs.size());
    // Sorts indices and leaves `jobs` in place, so that the results, stored by job index, stay in
    // seed order whatever order the runs finish in.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return reports[jobs[a].row].segments > reports[jobs[b].row].segments; });

    const bool progress = ::isatty(STDERR_FILENO) != 0;
    std::printf("%6s %4s  %-27s  %-27s  %7s %6s  %s\n", "", "", "---------- perfect ----------",
                "----------- human -----------", "no taps", "", "");
    std::printf("%6s %4s  %7s %5s %6s %6s  %7s %5s %6s %6s  %7s %6s  %s\n", "level", "segs", "passed", "taps", "time s",
                "slack", "won", "taps", "time s", "slack", "dies at", "bits", "tightest (perfect)");
    // Flushed before the workers start: text still in the buffer would be copied into a forked
    // child and could be printed a second time.
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<RunOutcome> outcomes(jobs.size());
    size_t done = 0;
    // Runs in a worker process, whose memory the parent does not see, so the outcome has to travel
    // back as text.
    auto runJob = [&](size_t i) {
        const Job& j = jobs[i];
        const LevelReport& r = reports[j.row];
        return RunToJson(PlayLevel(dir.path, r.index, j.seed, r.tutorial, j.bits, j.hands)).dump();
    };
    std::vector<std::optional<std::string>> texts;
    auto onDone = [&](size_t) {
        ++done;
        if (progress) std::fprintf(stderr, "\r  %zu/%zu runs", done, jobs.size());
    };
    const int workers = o.jobs > 0 ? o.jobs : DefaultJobs();
    texts = RunForked(order, jobs.size(), workers, runJob, onDone);
    if (progress) std::fprintf(stderr, "\r\033[K");
    for (size_t i = 0; i < jobs.size(); ++i) {
        // A missing text and one that fails to parse both end at the line after this block. Such a
        // run stays unfinished and counts against perfect and human hands; for idle hands it is
        // neither a win nor a death.
        if (texts[i]) {
            try {
                outcomes[i] = RunFromJson(nlohmann::json::parse(*texts[i]));
                continue;
            } catch (const std::exception&) {}
        }
        outcomes[i].failure = "the run's process ended without an answer";
    }

    // Figures per row, in seed order.
    std::vector<double> bits(reports.size(), 0);
    std::vector<int> bitsRuns(reports.size(), 0);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        LevelReport& r = reports[j.row];
        const RunOutcome& run = outcomes[i];
        const auto& level = (*pack)[static_cast<size_t>(r.index)];
        switch (j.hands) {
        case Hands::Perfect:
            AddRun(r.bot, run, j.seed, level, r.tutorial);
            r.predictionMisses += run.predictionMisses;
            r.clockMismatches += run.clockMismatches;
            // Runs without a measurement carry -1 and must stay out of the mean.
            if (run.bits >= 0) {
                bits[j.row] += run.bits;
                ++bitsRuns[j.row];
            }
            break;
        case Hands::Human: AddRun(r.human, run, j.seed, level, r.tutorial); break;
        case Hands::Idle:
            ++r.idleRuns;
            if (run.finished) ++r.idleWins;
            if (run.died && (r.idleFirstDeath < 0 || run.seconds < r.idleFirstDeath)) r.idleFirstDeath = run.seconds;
            break;
        }
    }
    for (size_t row = 0; row < reports.size(); ++row) {
        LevelReport& r = reports[row];
        Finish(r.bot);
        Finish(r.human);
        r.bits = bitsRuns[row] > 0 ? bits[row] / bitsRuns[row] : 0;
        // Comes before PrintRow, which prints the problems found here, and after Finish, which the
        // printed means need.
        JudgeLevel(r);
        PrintRow(r);
        if (!r.problems.empty()) failed = true;
    }
    // Given the pack's last level rather than the last one checked, so a narrower --levels range
    // lacks entries and yields no complaint about the shape.
    for (const std::string& p : ShapeProblems(reports, n - 1)) {
        std::printf("problem: the pack: %s\n", p.c_str());
        failed = true;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu runs in %.1f s (%d worker%s)\n", jobs.size(), wall, workers, workers == 1 ? "" : "s");

    if (!o.jsonPath.empty()) {
        std::ofstream f(o.jsonPath);
        f << ToJson(reports, o, wall).dump(2) << "\n";
        // A report that cannot be written fails the check too, even when every level passed; the
        // plot below is treated the same way.
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", o.jsonPath.c_str());
            failed = true;
        }
    }
    if (!o.plotPath.empty()) {
        std::string perr;
        if (!WritePlot(reports, o.plotPath, perr)) {
            std::fprintf(stderr, "%s: %s\n", o.plotPath.c_str(), perr.c_str());
            failed = true;
        }
    }
    std::printf("%s\n", failed ? "FAILED" : "all levels passed");
    return failed ? 1 : 0;
}

} // namespace levelcheck
