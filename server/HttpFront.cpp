/*
 * Puts the scores service on HTTP or HTTPS. The constructor sets the limits and routes, Bind must
 * succeed before Run, and Run blocks until Stop is called from elsewhere. A connection waits in
 * the bounded queue for a worker; each of its requests then passes the origin and address checks,
 * reaches a route that calls the service, and leaves through Send as JSON. What a route throws is
 * turned into a reply by the exception handler.
 */
#include "HttpFront.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Db.h"

namespace scores {

namespace {

// httplib's own pool queues connections without bound; this one holds at most `queue` and
// makes the listener wait beyond that.
class BoundedQueue final : public httplib::TaskQueue {
public:
    // Both counts are raised to at least 1: without a thread no job would run, and with no room
    // enqueue would wait until shutdown.
    BoundedQueue(int threads, int queue) : _max(static_cast<std::size_t>(std::max(1, queue))) {
        for (int i = 0; i < std::max(1, threads); ++i) _threads.emplace_back([this] { Work(); });
    }
    ~BoundedQueue() override { shutdown(); }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(_mutex);
        // `_stop` is part of the condition so that shutdown can release a caller waiting on a full
        // queue.
        _space.wait(lock, [&] { return _jobs.size() < _max || _stop; });
        if (_stop) return;
        _jobs.push_back(std::move(fn));
        _ready.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(_mutex);
            // A second call, such as the destructor's after an explicit shutdown, finds the
            // threads already joined and returns.
            if (_stop && _threads.empty()) return;
            _stop = true;
        }
        // The lock is released before this point because the workers need it to finish; joining
        // them while holding it would deadlock.
        _ready.notify_all();
        _space.notify_all();
        for (auto& t : _threads) t.join();
        _threads.clear();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [&] { return _stop || !_jobs.empty(); });
                // Looks at the jobs and not at `_stop`, so jobs queued before a shutdown are still
                // run before the worker ends.
                if (_jobs.empty()) return;
                fn = std::move(_jobs.front());
                _jobs.pop_front();
                _space.notify_one();
            }
            // Runs without the lock, so a slow request holds up neither the other workers nor the
            // listener.
            fn();
        }
    }
    std::size_t _max;
    // Guards `_jobs` and `_stop`.
    std::mutex _mutex;
    // `_ready` wakes workers when a job arrives, `_space` wakes enqueue when one is taken;
    // shutdown signals both.
    std::condition_variable _ready, _space;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    bool _stop = false;
};

void Send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (reply.retryAfter > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter));
    // Text that is not valid UTF-8 is written with replacement characters; by default dump would
    // throw on it.
    res.set_content(reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

} // namespace

HttpFront::HttpFront(ScoresService& service, HttpOptions options) : _service(service), _options(std::move(options)) {
    if (!_options.cert.empty() && !_options.key.empty())
        _server = std::make_unique<httplib::SSLServer>(_options.cert.c_str(), _options.key.c_str());
    else
        _server = std::make_unique<httplib::Server>();
    const int threads = _options.threads, queue = _options.queue;
    // The library calls this when it starts to listen, and it owns and deletes the queue it gets.
    _server->new_task_queue = [threads, queue] { return new BoundedQueue(threads, queue); };
    _server->set_payload_max_length(_options.maxBody);
    _server->set_read_timeout(_options.timeoutSeconds, 0);
    _server->set_write_timeout(_options.timeoutSeconds, 0);
    _server->set_keep_alive_timeout(_options.timeoutSeconds);
    _server->set_keep_alive_max_count(100);
    // Replies are small and written in pieces: without this, delayed acknowledgements hold each
    // one back by tens of milliseconds.
    _server->set_tcp_nodelay(true);
    // The listening socket is kept to deepen its backlog once it listens (see Bind).
    _server->set_socket_options([this](socket_t sock) {
        // Setting a callback replaces the library's own, so its default options have to be applied
        // here.
        httplib::default_socket_options(sock);
        _listening = sock;
    });
    Routes();
}

HttpFront::~HttpFront() = default;

// The header counts only when the peer is a listed proxy. It is then read from the right: with
// proxies P and Q, peer P and the header "X, C, Q", Q is passed over, C is returned and X is never
// looked at. If every item is a listed proxy, the leftmost is returned; an empty item ends the
// walk with the last address found.
std::string HttpFront::ClientAddress(const std::string& peer, const std::string& forwarded,
                                     const std::vector<std::string>& proxies) {
    const auto trusted = [&](const std::string& a) { return std::find(proxies.begin(), proxies.end(), a) != proxies.end(); };
    if (forwarded.empty() || !trusted(peer)) return peer;
    // Each proxy appends the address it heard from: the last one no proxy of ours added is the
    // client (anything before it the client may have written itself).
    std::string address = peer;
    std::size_t end = forwarded.size();
    while (end > 0) {
        const std::size_t comma = forwarded.rfind(',', end - 1);
        const std::size_t start = comma == std::string::npos ? 0 : comma + 1;
        std::string item = forwarded.substr(start, end - start);
        // For an item of blanks only, npos makes the first erase remove everything, and npos + 1
        // wraps to 0 for the second, which then has nothing to do.
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty()) break;
        address = item;
        if (!trusted(item)) break;
        if (comma == std::string::npos) break;
        end = comma;
    }
    return address;
}

void HttpFront::Routes() {
    httplib::Server& s = *_server;
    // The handlers outlive this call, so they capture these local lists by value.
    const auto origins = _options.origins;
    const auto proxies = _options.proxies;
    // CORS and the per-address limit come before any route.
    s.set_pre_routing_handler([this, origins, proxies](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty()) {
            const bool any = std::find(origins.begin(), origins.end(), "*") != origins.end();
            if (any || std::find(origins.begin(), origins.end(), origin) != origins.end()) {
                // With "*" listed the star itself is sent, otherwise the caller's origin is
                // echoed, which is why caches are told that the reply varies with it. An unlisted
                // origin gets no header, and the browser then keeps the reply from the page.
                res.set_header("Access-Control-Allow-Origin", any ? "*" : origin);
                res.set_header("Vary", "Origin");
            }
        }
        // A browser's preflight is answered here, before the address limit, so it does not count
        // against the caller. Browsers may reuse the answer for 600 seconds.
        if (req.method == "OPTIONS") {
            res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
            res.status = 204;
            return httplib::Server::HandlerResponse::Handled;
        }
        Reply limited;
        const std::string address = ClientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"), proxies);
        if (!_service.AddressAllowed(address, limited)) {
            Send(res, limited);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        Reply r;
        try {
            std::rethrow_exception(ep);
        } catch (const DbError& e) {
            std::fprintf(stderr, "scores: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            r.status = 503;
            r.retryAfter = 2;
            r.body = {{"error", "the boards cannot be reached just now"}};
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scores: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            r.status = 500;
            r.body = {{"error", "internal error"}};
        } catch (...) {
            r.status = 500;
            r.body = {{"error", "internal error"}};
        }
        Send(res, r);
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library also comes here for error replies the service wrote itself; those have a
        // body and are kept as they are.
        if (!res.body.empty()) return;
        const char* what = res.status == 413 ? "the body is too large" : res.status == 404 ? "no such path" : "bad request";
        res.set_content(nlohmann::json{{"error", what}}.dump(), "application/json");
    });

    // Finds the address the same way as the limit above, so the service sees one address per
    // request in both places.
    const auto address = [proxies](const httplib::Request& req) {
        return ClientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"), proxies);
    };
    s.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) { Send(res, _service.Health()); });
    s.Get("/v1/challenge", [this](const httplib::Request&, httplib::Response& res) {
        Send(res, _service.Challenge(std::time(nullptr)));
    });
    s.Post("/v1/register", [this, address](const httplib::Request& req, httplib::Response& res) {
        Send(res, _service.Register(req.body, address(req), std::time(nullptr)));
    });
    s.Post("/v1/name", [this, address](const httplib::Request& req, httplib::Response& res) {
        Send(res, _service.Rename(req.body, address(req), std::time(nullptr)));
    });
    s.Post("/v1/delete", [this, address](const httplib::Request& req, httplib::Response& res) {
        Send(res, _service.Delete(req.body, address(req), std::time(nullptr)));
    });
    s.Post("/v1/runs", [this, address](const httplib::Request& req, httplib::Response& res) {
        Send(res, _service.Submit(req.body, address(req), std::time(nullptr)));
    });
    // The pattern narrows the path's shape but not its dates: "daily/2027-99" still matches and is
    // handed to the service.
    s.Get(R"(/v1/boards/(endless|week|daily|week/[0-9W-]+|daily/[0-9-]+))",
          [this](const httplib::Request& req, httplib::Response& res) {
              int top = 100;
              if (req.has_param("top")) {
                  const std::string t = req.get_param_value("top");
                  // Checked before std::stoi so that it cannot throw: four digits are at most
                  // 9999, and a sign, a blank or an empty value is refused with 400.
                  if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) {
                      Send(res, Reply{400, {{"error", "parameter 'top': not a whole number up to 9999"}}, 0});
                      return;
                  }
                  top = std::stoi(t);
              }
              Send(res, _service.Board(req.matches[1], req.get_param_value("key"), top, std::time(nullptr)));
          });
    // Eighteen digits always fit in 64 bits, so std::stoll cannot overflow; a longer number
    // matches no route and gets a 404.
    s.Get(R"(/v1/runs/([0-9]{1,18})/replay)", [this](const httplib::Request& req, httplib::Response& res) {
        Send(res, _service.Replay(std::stoll(req.matches[1])));
    });
}

bool HttpFront::Bind(std::string& error) {
    // Port 0 lets the system choose a free port. Both branches leave the port in use in `_port`,
    // or a negative value on failure, so one test covers both.
    if (_options.port == 0)
        _port = _server->bind_to_any_port(_options.host.c_str());
    else
        _port = _server->bind_to_port(_options.host.c_str(), _options.port) ? _options.port : -1;
    if (_port <= 0) {
        error = "cannot listen on " + _options.host + ":" + std::to_string(_options.port);
        return false;
    }
    // The library listens with a backlog of 5: a burst of new connections beyond that has its
    // handshakes dropped, and each client waits a second before trying again. Listening again on
    // the same socket sets a deeper backlog (the kernel caps it at net.core.somaxconn).
    if (_listening >= 0 && ::listen(_listening, std::max(1, _options.backlog)) != 0) {
        error = "cannot listen on " + _options.host + ":" + std::to_string(_port) + " with a backlog of " +
                std::to_string(_options.backlog);
        return false;
    }
    return true;
}

void HttpFront::Run() { _server->listen_after_bind(); }
void HttpFront::Stop() { _server->stop(); }

} // namespace scores
