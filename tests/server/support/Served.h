// A score server of this tree on a free loopback port, serving in a thread of the test, with the
// test verifier (or the one given) and a fresh SQLite database. The per-key limit is loosened (at least 1000 in a
// burst) so a test's own submissions are never the ones refused.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "HttpFront.h"
#include "ScoresService.h"
#include "Store.h"
#include "server/support/FakeReplay.h"
#include "server/support/TestDb.h"

namespace scores_test {

class Served {
public:
    explicit Served(scores::ServiceConfig config = {}, scores::HttpOptions http = {},
                    std::unique_ptr<scores::Verifier> verifier = std::make_unique<FakeVerifier>())
        : _verifier(std::move(verifier)), _store(_db.url, 2), _service(_store, *_verifier, Loose(config)),
          _front(_service, Port0(http)) {
        std::string error;
        if (!_front.Bind(error)) throw std::runtime_error(error);
        _thread = std::thread([this] { _front.Run(); });
    }
    ~Served() {
        _front.Stop();
        _thread.join();
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", _front.Port());
        c.set_read_timeout(10, 0);
        return c;
    }
    int Port() const { return _front.Port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_front.Port()); }
    // A board read over HTTP (null when it could not be read).
    nlohmann::json Board(const std::string& path) const {
        httplib::Client c = Client();
        auto r = c.Get(path);
        return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
    }

private:
    static scores::ServiceConfig Loose(scores::ServiceConfig c) {
        c.keyBurst = std::max(c.keyBurst, 1000.0);
        return c;
    }
    static scores::HttpOptions Port0(scores::HttpOptions h) {
        h.port = 0;
        return h;
    }
    TestDb _db{"sqlite"};
    std::unique_ptr<scores::Verifier> _verifier;
    scores::Store _store;
    scores::ScoresService _service;
    scores::HttpFront _front;
    std::thread _thread;
};

} // namespace scores_test
