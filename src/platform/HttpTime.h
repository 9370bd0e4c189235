// Network time over HTTP: one GET of a time endpoint on a worker thread (in the browser, the
// browser's fetch), its answer read as Unix seconds.
//
// The endpoint answers with a plain decimal body of Unix seconds. When the body is not one
// (empty, text, a number that is not positive), the reply's Date header stands in, so any
// https server can serve as the source. Only a complete 2xx reply counts.
//
// The request runs on its own and touches nothing but its shared slot, so the
// caller (the main thread) polls `Done()` / `Result()` and may drop the handle at any time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Http.h"

namespace platform {

// A decimal integer of Unix seconds with nothing else but surrounding white space; nothing
// when it is not one or not positive.
std::optional<std::int64_t> ParseUnixSecondsBody(const std::string& body);

// An HTTP date in the preferred form ("Sun, 06 Nov 1994 08:49:37 GMT") as Unix seconds;
// nothing when it is not one.
std::optional<std::int64_t> ParseHttpDate(const std::string& date);

struct HttpTimeResult {
    bool ok = false;
    std::int64_t unixSeconds = -1; // when ok
    std::string body;              // the reply's body as received
    std::string error;             // why it failed, for the log
};

// What a finished request says: the body, else the Date header, of a successful reply.
HttpTimeResult ReadHttpTime(const HttpResult& reply);

class HttpTimeRequest {
public:
    // Starts the GET at once; `timeoutMs` bounds the worker, not the caller.
    static std::shared_ptr<HttpTimeRequest> Start(const std::string& url, long timeoutMs = 3000);

    bool Done() const;
    // The answer once Done(); nothing before.
    std::optional<HttpTimeResult> Result() const;
    // Blocks until done or the wait is over; true when done. For tools and tests.
    bool WaitFor(std::chrono::milliseconds wait) const;

private:
    struct Slot {
        mutable std::mutex lock;
        mutable std::condition_variable doneSignal;
        bool done = false;
        HttpTimeResult result;
    };
    std::shared_ptr<Slot> _slot = std::make_shared<Slot>();
};

} // namespace platform
