// The score server's HTTP face, on cpp-httplib: JSON in and out, every body capped, reads and
// writes timed out, at most `threads` connections served at once and `queue` waiting (past
// that the listener stops accepting until one is done, and new connections wait in the
// kernel's backlog, `backlog` deep). TLS when given a certificate and its key; CORS for the game page's origins.
//
//   GET  /v1/health                 {"ok": true, "simulation": N}
//   GET  /v1/challenge              {"challenge": HEX, "expires": T}
//   POST /v1/register               {"key", "challenge", "signature"}        -> {"name"}
//   POST /v1/name                   {"key", "challenge", "name", "signature"} -> {"name"}
//   POST /v1/delete                 {"key", "challenge", "signature"}         -> {"deleted": true}
//   POST /v1/runs                   {"key", "mode", "run", ["day"], "score", "replay", "signature"}
//   GET  /v1/boards/BOARD[?top=N&key=HEX]   BOARD: endless, week[/YYYY-Www], daily[/YYYY-MM-DD]
//   GET  /v1/runs/ID/replay         {"run", "replay"}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ScoresService.h"

namespace httplib {
class Server;
}

namespace scores {

struct HttpOptions {
    std::string host = "127.0.0.1";
    int port = 8787;                      // 0: any free port (Port() tells)
    std::vector<std::string> origins;     // allowed page origins ("*" for any)
    std::vector<std::string> proxies;     // addresses whose X-Forwarded-For is believed
    std::size_t maxBody = 512 * 1024;     // bytes of a request body
    int threads = 8;                      // connections served at once
    int queue = 64;                       // connections waiting for a thread
    int backlog = 1024;                   // connections the kernel holds before one is accepted
    int timeoutSeconds = 5;               // each read and write of a connection
    std::string cert, key;                // PEM files: TLS when both are given
};

class HttpFront {
public:
    HttpFront(ScoresService& service, HttpOptions options);
    ~HttpFront();
    bool Bind(std::string& error); // listens; the port is known from here on
    int Port() const { return _port; }
    void Run();  // serves until Stop()
    void Stop();
    // The client's address: the peer's, or when the peer is a trusted proxy, the last address
    // of X-Forwarded-For that is not one of the proxies.
    static std::string ClientAddress(const std::string& peer, const std::string& forwarded,
                                     const std::vector<std::string>& proxies);

private:
    void Routes();
    ScoresService& _service;
    HttpOptions _options;
    std::unique_ptr<httplib::Server> _server;
    int _port = 0;
    int _listening = -1; // the listening socket, once bound
};

} // namespace scores
