/*
 * Checks the HTTP front through real connections. Most tests start a server inside the test
 * process through Served and talk to it with an httplib client, or with raw sockets where a
 * request has to stall halfway. The last test instead forks two server processes on one database,
 * learns their ports from files and compares the boards they serve. In the tests that submit runs,
 * a client fetches a challenge, registers with it, and then sends a signed run whose replay text
 * comes from Honest.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <vector>
#include <thread>

#include "HttpFront.h"
#include "server/support/FakeReplay.h"
#include "server/support/Players.h"
#include "server/support/Served.h"
#include "server/support/TestDb.h"

namespace {

using namespace scores;
using nlohmann::json;
using scores_test::TestPlayer;

// The seed is derived from the player's key and the run number, so the caller must hand RunBody
// the same run number or the replay belongs to another course. The taps hold the run number too,
// which makes the replays of one player's runs differ: run 1 with score 33 has the taps "1".
std::string Honest(const TestPlayer& p, std::uint64_t run, std::int64_t score) {
    return json{{"score", score}, {"seed", EndlessSeed(p.Key(), run)}, {"taps", std::to_string(run)}}.dump();
}

using scores_test::Served;

// Gives back an empty string when there is no reply or its status is not 200. Callers do not test
// for that; they put the result in a register body and check the status of the registration.
std::string ChallengeFrom(httplib::Client& c) {
    auto r = c.Get("/v1/challenge");
    return r && r->status == 200 ? json::parse(r->body)["challenge"].get<std::string>() : std::string();
}

TEST(ScoresHttp, APlayerRegistersSubmitsAndReadsTheBoard) {
    Served server;
    auto c = server.Client();
    TestPlayer p;
    // The challenge request is an argument of this call, so it has finished before the client
    // starts the registration. Registering must come before the run is sent, because a run from an
    // unregistered key is refused.
    auto reg = c.Post("/v1/register", p.RegisterBody(ChallengeFrom(c)), "application/json");
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg->status, 200) << reg->body;
    auto run = c.Post("/v1/runs", p.RunBody(Honest(p, 1, 33), 33, 1), "application/json");
    ASSERT_TRUE(run);
    ASSERT_EQ(run->status, 200) << run->body;
    auto board = c.Get(("/v1/boards/endless?top=5&key=" + p.KeyHex()).c_str());
    ASSERT_TRUE(board);
    ASSERT_EQ(board->status, 200);
    EXPECT_EQ(board->get_header_value("Content-Type"), "application/json");
    const json b = json::parse(board->body);
    EXPECT_EQ(b["top"][0]["score"], 33);
    EXPECT_EQ(b["around"][0]["you"], true);
    // The replay is asked for by the run id on the board's line, so the two routes have to agree
    // on that id.
    auto replay = c.Get(("/v1/runs/" + std::to_string(b["top"][0]["run"].get<std::int64_t>()) + "/replay").c_str());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
}

TEST(ScoresHttp, BadRequestsGetAStatusAndAMessage) {
    HttpOptions http;
    // Lowered so that the body of 5000 spaces below goes over it, while the other bodies are a few
    // bytes long and get through to the parser.
    http.maxBody = 4096;
    Served server({}, http);
    auto c = server.Client();
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        int status;
        // Only a part of the message, so the wording around it can change without breaking the
        // case.
        const char* error;
    };
    // The two kinds of 404 for boards differ in where the path fails: "monthly" matches no route,
    // while daily/2027-02-30 has the right shape but names a day that does not exist, so it gets
    // "no board".
    const Case cases[] = {
        {"POST", "/v1/runs", "{\"key\": [", 400, "not JSON"},
        {"POST", "/v1/runs", "{}", 400, "field 'key': missing"},
        {"POST", "/v1/register", "null", 400, "not a JSON object"},
        {"POST", "/v1/runs", std::string(5000, ' '), 413, "too large"},
        {"GET", "/v1/boards/monthly", "", 404, "no such path"},
        {"GET", "/v1/boards/daily/2027-02-30", "", 404, "no board"},
        {"GET", "/v1/boards/endless?top=x", "", 400, "parameter 'top'"},
        {"GET", "/v1/boards/endless?key=12", "", 400, "parameter 'key'"},
        {"GET", "/v1/runs/99/replay", "", 404, "no run 99"},
        {"GET", "/etc/passwd", "", 404, "no such path"},
    };
    for (const Case& k : cases) {
        auto r = std::string(k.method) == "GET" ? c.Get(k.path.c_str())
                                                : c.Post(k.path.c_str(), k.body, "application/json");
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path << " " << r->body;
        // Parsing without exceptions turns a body that is not JSON into a discarded value. The
        // next check then fails and prints the path and body, where an exception would end the
        // test without them.
        const json j = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << k.path << ": " << r->body;
        // A reply without an error member yields the empty default, in which no expected text is
        // found, so a missing message fails here as a wrong one does.
        EXPECT_NE(j.value("error", std::string()).find(k.error), std::string::npos) << k.path << ": " << r->body;
    }
}

TEST(ScoresHttp, CorsAnswersOnlyTheGamesOrigins) {
    HttpOptions http;
    http.origins = {"https://play.example"};
    Served server({}, http);
    auto c = server.Client();
    auto ok = c.Get("/v1/health", {{"Origin", "https://play.example"}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(json::parse(ok->body)["simulation"], scores_test::kFakeSimulation);
    EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    // A foreign origin still gets a reply. What it lacks is the allowing header, without which a
    // browser keeps the reply from the page's script.
    auto other = c.Get("/v1/health", {{"Origin", "https://evil.example"}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
    // The preflight a browser sends before a cross-origin POST. A body of type application/json is
    // not among the simple content types, so the answer must allow the Content-Type header as well
    // as the method.
    auto pre = c.Options("/v1/runs", {{"Origin", "https://play.example"}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
}

TEST(ScoresHttp, AnAddressOverItsLimitGets429AndRetryAfter) {
    ServiceConfig config;
    // Five requests at once, then one more per 100 seconds at 0.01 a second. Eight quick requests
    // therefore split into 5 served and 3 refused, as no new one is earned while the loop runs.
    config.addressBurst = 5;
    config.addressPerSecond = 0.01;
    Served server(config);
    auto c = server.Client();
    int limited = 0;
    std::string retryAfter;
    for (int i = 0; i < 8; ++i) {
        auto r = c.Get("/v1/health");
        ASSERT_TRUE(r);
        if (r->status == 429) {
            ++limited;
            retryAfter = r->get_header_value("Retry-After");
        }
    }
    EXPECT_EQ(limited, 3);
    EXPECT_FALSE(retryAfter.empty());
    EXPECT_GT(std::stoi(retryAfter), 0);
}

// A burst of new connections while every thread and the waiting line are taken: the kernel must
// hold them all until the server takes them, not drop their handshakes (a client whose handshake
// is dropped waits a second or more before trying again).
TEST(ScoresHttp, ABurstOfConnectionsWaitsInTheBacklogWhileTheServerIsBusy) {
    HttpOptions http;
    // The stalled requests must outlast the measuring below: three pauses of 50 ms and a wait of
    // up to 2 s come to about 2.15 s, well under these 5 s. Raise this too if the wait grows.
    http.timeoutSeconds = 5;
    http.threads = 1;
    http.queue = 1;
    Served server({}, http);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Three stalled requests: one holds the only thread, one the waiting line's only place, and
    // the listener waits with the third for a place.
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Breaks off inside a header name, so the server cannot finish reading the request and its
        // thread stays in the read. The terminating zero of the array is left out of the send.
        const char partial[] = "GET /v1/health HTTP/1.1\r\nHo";
        ASSERT_GT(send(fd, partial, sizeof partial - 1, 0), 0);
        stalled.push_back(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // taken in this order
    }
    constexpr int kBurst = 64;
    std::vector<pollfd> burst;
    for (int i = 0; i < kBurst; ++i) {
        // Non-blocking, so connect returns at once with EINPROGRESS and all 64 handshakes start
        // together. A blocking socket would wait for each handshake before starting the next.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
        burst.push_back({fd, POLLOUT, 0});
    }
    // Well within the stalled requests' time-out, so the server has taken none of the burst:
    // each handshake is done by the kernel's backlog or not at all.
    int connected = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (connected < kBurst && std::chrono::steady_clock::now() < until) {
        // Counted afresh each round, since poll reports a connected socket as writable every time
        // and a running sum would count it again.
        connected = 0;
        // Returns as soon as any socket is ready, so once the first is connected the loop goes
        // round without a pause until all are or the time is up.
        poll(burst.data(), burst.size(), 100);
        for (const pollfd& p : burst) {
            int err = -1;
            socklen_t len = sizeof err;
            // A failed connect makes a socket writable too, so POLLOUT alone proves nothing;
            // SO_ERROR must also read 0. Starting err at -1 keeps a call that wrote nothing from
            // counting as success.
            if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                ++connected;
        }
    }
    EXPECT_EQ(connected, kBurst) << "handshakes dropped while the server was busy";
    // Both groups are closed before the last request, so that the only thread finds those
    // connections ended instead of waiting for bytes that will not come.
    for (const pollfd& p : burst) close(p.fd);
    for (int fd : stalled) close(fd);
    // And it serves again once they are gone.
    auto c = server.Client();
    auto r = c.Get("/v1/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(ScoresHttp, ASlowClientIsCutOffAndOthersAreStillServed) {
    HttpOptions http;
    http.timeoutSeconds = 1;
    // The stalled request can hold one thread; the second has to answer the health request
    // meanwhile.
    http.threads = 2;
    Served server({}, http);
    // Half a request, then nothing: the server gives up on it after its read time-out.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The headers are complete and promise 100 bytes, but only 4 of the body follow. The server is
    // thus left waiting inside the body for the other 96, not in the headers.
    const char partial[] = "POST /v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"ke";
    ASSERT_GT(send(fd, partial, sizeof partial - 1, 0), 0);
    auto c = server.Client();
    auto r = c.Get("/v1/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    pollfd p{fd, POLLIN, 0};
    // Becomes ready on data or on a close. The 20 s bound lies far above the 1 s time-out, so a
    // slow machine does not fail the test.
    ASSERT_EQ(poll(&p, 1, 20000), 1) << "the server kept a stalled connection open";
    char buf[512];
    // Closed, perhaps after a 400 for the cut-off body.
    ssize_t n = 0;
    // Reads away any reply so that n ends as the result of the last call: 0 for an orderly close,
    // -1 for an error such as a reset.
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
    }
    EXPECT_EQ(n, 0);
    close(fd);
}

// ---- several servers on one database --------------------------------------------------------

class ScoresServers : public ::testing::TestWithParam<std::string> {};

// Starts the server binary as a child and returns at once, before it is known to listen;
// WaitForPort finds that out. The child does nothing but execl and _exit, and the test makes both
// calls before it starts its own threads.
pid_t StartServer(const std::string& url, const std::string& portFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(TL_SCORES_TEST_SERVER, TL_SCORES_TEST_SERVER, "--db", url.c_str(), "--port-file", portFile.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the copy without running the test process's
        // exit handlers or flushing its buffers a second time, and WaitForPort then sees the child
        // gone.
        _exit(127);
    }
    return pid;
}

// Polls the file up to 600 times with 50 ms between, about 30 s in all. Returns -1 when the time
// runs out or the child has exited.
int WaitForPort(const std::string& portFile, pid_t pid) {
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(portFile);
        int port = 0;
        // An absent or empty file makes the read fail, which only means that the server is not
        // ready yet.
        if (in >> port && port > 0) return port;
        int status = 0;
        // WNOHANG makes this return 0 while the child runs, so a server that dies at start-up ends
        // the wait at once instead of after 30 s.
        if (waitpid(pid, &status, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

TEST_P(ScoresServers, TwoServersOnOneDatabaseServeOneSetOfBoards) {
    scores_test::TestDb db(GetParam());
    const std::string dir = ::testing::TempDir();
    // The process id keeps test processes that run side by side from sharing these files.
    const std::string portFiles[2] = {dir + "scores_a_" + std::to_string(getpid()), dir + "scores_b_" + std::to_string(getpid())};
    pid_t pids[2];
    int ports[2];
    for (int i = 0; i < 2; ++i) {
        // Both backends are tested in one process and so use the same file names. A file left by
        // the earlier one would hand WaitForPort an old port.
        std::remove(portFiles[i].c_str());
        pids[i] = StartServer(db.url, portFiles[i]);
    }
    // Waits only after both have been started, so the two servers may open the database at the
    // same time.
    for (int i = 0; i < 2; ++i) ports[i] = WaitForPort(portFiles[i], pids[i]);
    // Declared after db and therefore destroyed before it: both servers are stopped and waited for
    // while the database object still exists. Being a destructor, it also runs when an ASSERT
    // below leaves the test early.
    struct Stop {
        pid_t* pids;
        ~Stop() {
            for (int i = 0; i < 2; ++i) {
                kill(pids[i], SIGTERM);
                waitpid(pids[i], nullptr, 0);
            }
        }
    } stop{pids};
    ASSERT_GT(ports[0], 0);
    ASSERT_GT(ports[1], 0);

    // Players register on one server and submit to both, from four threads at once.
    constexpr int kPlayers = 8, kRuns = 10;
    std::vector<TestPlayer> players(kPlayers);
    // The threads only count, and the main thread checks after the join. A fatal assertion inside
    // a thread would return from its lambda alone and let the test go on.
    std::atomic<int> accepted{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes players t and t + 4, so no player is shared between threads and each
            // one's runs go out in order.
            for (int p = t; p < kPlayers; p += 4) {
                httplib::Client a("127.0.0.1", ports[p % 2]), b("127.0.0.1", ports[(p + 1) % 2]);
                // The challenge comes from one server and is redeemed at the other, so it has to
                // be known to both and not just held in one server's memory.
                auto reg = a.Post("/v1/register", players[p].RegisterBody(ChallengeFrom(b)), "application/json");
                if (!reg || reg->status != 200) {
                    ++failures;
                    continue;
                }
                for (int r = 1; r <= kRuns; ++r) {
                    // Odd runs go to the server the player registered on, even runs to the other,
                    // which must know the player from the database.
                    httplib::Client& to = r % 2 ? a : b;
                    auto res = to.Post("/v1/runs", players[p].RunBody(Honest(players[p], r, p * 100 + r), p * 100 + r, r),
                                       "application/json");
                    if (res && res->status == 200)
                        ++accepted;
                    else
                        ++failures;
                    // Reads from the other server while the writes go on.
                    auto read = (r % 2 ? b : a).Get("/v1/boards/endless?top=3");
                    if (!read || read->status != 200) ++failures;
                }
                // The same run sent to both servers is taken once.
                auto again = b.Post("/v1/runs", players[p].RunBody(Honest(players[p], 1, p * 100 + 1), p * 100 + 1, 1),
                                    "application/json");
                // Run 1 was odd and so went to a; b must refuse it from what a stored.
                if (!again || again->status != 409) ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(accepted, kPlayers * kRuns);
    json boards[2];
    for (int i = 0; i < 2; ++i) {
        httplib::Client c("127.0.0.1", ports[i]);
        auto r = c.Get("/v1/boards/endless?top=100");
        ASSERT_TRUE(r);
        boards[i] = json::parse(r->body);
    }
    EXPECT_EQ(boards[0], boards[1]);
    EXPECT_EQ(boards[0]["entries"], kPlayers);
    ASSERT_EQ(boards[0]["top"].size(), static_cast<std::size_t>(kPlayers));
    for (int i = 0; i < kPlayers; ++i) {
        EXPECT_EQ(boards[0]["top"][i]["rank"], i + 1);
        // Scores are p * 100 + r, so run 10 is each player's best and the last player leads: place
        // 0 has 7 * 100 + 10 = 710, place 7 has 10. One line per player makes 8 entries out of 80
        // runs.
        EXPECT_EQ(boards[0]["top"][i]["score"], (kPlayers - 1 - i) * 100 + kRuns);
    }
}

// Test names may hold only letters, digits and underscores, so a database URL cannot serve as one.
// Names must also be unique, which allows one backend besides "sqlite".
INSTANTIATE_TEST_SUITE_P(Backends, ScoresServers, ::testing::ValuesIn(scores_test::Backends()),
                         [](const auto& info) { return info.param == "sqlite" ? std::string("SQLite") : std::string("PostgreSQL"); });

} // namespace
