// A small HTTP(S) client for the services that fetch something (remote settings, the web time,
// the score server, which also takes JSON POSTs). On the desktop it is a blocking GET over libcurl, run off the main thread; in the
// browser the browser's own fetch does the work and the reply comes back on the main thread.
//
// Only https addresses are fetched, and plain http only to a loopback host (tests and local
// tools); certificates are always verified and redirects never leave https.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

struct HttpResult {
    bool ok = false; // a complete reply with a 2xx status
    long status = 0; // the HTTP status, 0 when no reply came
    std::string body;
    std::string date;  // the reply's Date header, when it had one
    std::string error; // why it failed, for the log
};

struct HttpRequest {
    std::string url;
    long timeoutMs = 5000;
    std::size_t maxBytes = 4u << 20;         // a longer body fails rather than filling memory
    bool headOnly = false;                   // ask for the headers only (HEAD)
    std::string postBody;                    // set: a POST of this body, as application/json
    const std::atomic<bool>* stop = nullptr; // set: the transfer gives up as soon as it can
};

// Whether `url` may be fetched: https, or http to 127.0.0.1, [::1] or localhost. In the browser
// an address without a scheme ("settings.json", "/time") is fetched from the page's own server
// and is allowed too.
bool IsFetchableUrl(const std::string& url, std::string* why = nullptr);
// Whether an http or https address names this machine (no proxy is asked for it).
bool IsLoopbackUrl(const std::string& url);

// Blocks until the reply is complete (desktop only). A GET, or a POST when postBody is set.
HttpResult HttpGet(const HttpRequest& request);

// Fetches without blocking the caller and hands the reply to `done` exactly once: on the
// desktop from a worker thread (as RunInBackground), in the browser on the main thread from the
// browser's event loop. `done` must only fill a slot that the main thread polls.
void FetchInBackground(HttpRequest request, std::function<void(HttpResult)> done);

// Runs `work` on a worker thread. The process asks every worker to stop (the flag it is given)
// and waits for it before it exits, so no transfer is cut off while the libraries it uses are
// being torn down.
void RunInBackground(std::function<void(const std::atomic<bool>& stop)> work);

} // namespace platform
