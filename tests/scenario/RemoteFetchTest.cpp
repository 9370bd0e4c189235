// Remote settings from an address: fetched at start, kept for offline starts, refused over plain
// http to another machine. A tiny HTTP server on the loopback address plays the settings host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace {

// Answers every request with one fixed reply until stopped.
class TinyHttpServer {
public:
    explicit TinyHttpServer(std::string reply)
        : _reply(std::move(reply)) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
        _port = ntohs(a.sin_port);
        ::listen(_fd, 4);
        _thread = std::thread([this] {
            while (!_stop) {
                const int c = ::accept(_fd, nullptr, nullptr);
                if (c < 0) break;
                char buf[2048];
                (void)::recv(c, buf, sizeof buf, 0);
                ++requests;
                (void)::send(c, _reply.data(), _reply.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~TinyHttpServer() {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
    }
    int port() const { return _port; }
    std::atomic<int> requests{0};

private:
    std::string _reply;
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

std::string Reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

using tltest::ReadAll;

class RemoteFetchTest : public tltest::ScratchDirTest {
protected:
    // Runs the game briefly and returns its trace.
    std::string Run(const std::string& source, const std::string& environment = "") {
        const std::string trace = dir + "/trace.jsonl";
        const std::string cmd = environment + " " + tltest::GameBinary() +
                                " --headless --seed 1 --run-for 0.2 --data-dir " + dir + "/data --remote-settings '" +
                                source + "' --trace " + trace + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadAll(trace);
    }
};

TEST_F(RemoteFetchTest, FetchedSettingsAreAppliedAndKeptForAnOfflineStart) {
    const std::string body = R"({"VideosForOpenChar": 5})";
    std::string url;
    {
        TinyHttpServer server(Reply(body));
        url = "http://127.0.0.1:" + std::to_string(server.port()) + "/settings.json";
        const std::string trace = Run(url);
        EXPECT_NE(trace.find("applied the settings from " + url), std::string::npos) << trace;
        EXPECT_EQ(server.requests.load(), 1);
    }
    // The copy records where it came from.
    EXPECT_EQ(nlohmann::json::parse(ReadAll(dir + "/data/remote-settings.json")),
              (nlohmann::json{{"source", url}, {"settings", nlohmann::json::parse(body)}}));
    // The host is gone: the copy serves, and the failure is said with the copy's source.
    const std::string offline = Run(url);
    EXPECT_NE(offline.find("(cached) Remote settings: the copy kept from " + url), std::string::npos) << offline;
    EXPECT_NE(offline.find("; using the copy kept in " + dir + "/data/remote-settings.json (from " + url + ")"),
              std::string::npos)
        << offline;
}

// Every way an address can fail falls back to the kept copy, and says so: the fetch failing, a
// reply that is not settings, and an address refused outright (which used to ignore the copy).
TEST_F(RemoteFetchTest, EveryFailureUsesTheKeptCopyAndSaysWhereItCameFrom) {
    TinyHttpServer broken(Reply("<html>not json</html>"));
    std::uint16_t closedPort = 0;
    {
        TinyHttpServer gone(Reply("{}"));
        closedPort = static_cast<std::uint16_t>(gone.port());
    }
    const std::string keptFrom = "https://settings.example/s.json";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/",
         "http://127.0.0.1:" + std::to_string(closedPort) + "/: "},
        {"http://127.0.0.1:" + std::to_string(broken.port()) + "/",
         "http://127.0.0.1:" + std::to_string(broken.port()) + "/: "},
        {"http://example.invalid/s.json", "plain http is only allowed to this machine"},
    };
    for (const auto& [source, reason] : cases) {
        std::filesystem::create_directories(dir + "/data");
        std::ofstream(dir + "/data/remote-settings.json", std::ios::trunc)
            << nlohmann::json{{"source", keptFrom}, {"settings", {{"ShareString", "kept {0}"}}}}.dump();
        const std::string trace = Run(source);
        EXPECT_NE(trace.find(reason), std::string::npos) << source << "\n" << trace;
        EXPECT_NE(trace.find("using the copy kept in " + dir + "/data/remote-settings.json (from " + keptFrom + ")"),
                  std::string::npos)
            << source << "\n"
            << trace;
    }
}

// A proxy from the environment is never used for this machine: the settings come from the
// loopback host itself, not from the proxy's answer.
TEST_F(RemoteFetchTest, LoopbackAddressesNeverGoThroughAProxy) {
    TinyHttpServer server(Reply(R"({"VideosForOpenChar": 5})"));
    TinyHttpServer proxy(Reply(R"({"VideosForOpenChar": 99})"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/settings.json";
    const std::string p = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string trace =
        Run(url, "http_proxy=" + p + " HTTP_PROXY=" + p + " https_proxy=" + p + " all_proxy=" + p);
    EXPECT_NE(trace.find("applied the settings from " + url), std::string::npos) << trace;
    EXPECT_EQ(server.requests.load(), 1);
    EXPECT_EQ(proxy.requests.load(), 0);
}

// Schemes compare without case: an address in capitals is fetched, not opened as a file.
TEST_F(RemoteFetchTest, SchemesInCapitalsAreAddresses) {
    TinyHttpServer server(Reply(R"({"VideosForOpenChar": 5})"));
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/settings.json";
    const std::string trace = Run(url);
    EXPECT_NE(trace.find("applied the settings from " + url), std::string::npos) << trace;
    EXPECT_EQ(server.requests.load(), 1);
}

TEST_F(RemoteFetchTest, ABrokenReplyKeepsTheCopyThatWasThere) {
    std::filesystem::create_directories(dir + "/data");
    std::ofstream(dir + "/data/remote-settings.json") << R"({"VideosForOpenChar": 4})";
    TinyHttpServer server(Reply("<html>not json</html>"));
    const std::string trace = Run("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    EXPECT_NE(trace.find("using the copy kept in"), std::string::npos) << trace;
    EXPECT_EQ(ReadAll(dir + "/data/remote-settings.json"), R"({"VideosForOpenChar": 4})");
}

TEST_F(RemoteFetchTest, PlainHttpToAnotherMachineIsRefused) {
    const std::string trace = Run("http://example.invalid/settings.json");
    EXPECT_NE(trace.find("plain http is only allowed to this machine"), std::string::npos) << trace;
}

} // namespace
