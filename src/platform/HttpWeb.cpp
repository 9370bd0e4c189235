// The browser's HTTP: the browser's own fetch (through the runtime's fetch layer), which never
// blocks; the reply comes back on the main thread from the browser's event loop. GETs, HEADs and
// JSON POSTs (the score server's); blocking requests and worker threads do not exist here.
#include "platform/Http.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace platform {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// What a running fetch needs at its end. It is allocated in FetchInBackground, travels as userData
// and is freed by Finished.
struct Pending {
    HttpRequest request;
    std::function<void(HttpResult)> done;
};

// The Date header out of the raw header block ("name: value\r\n" lines).
std::string DateHeader(emscripten_fetch_t* fetch) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return {};
    // One byte more than the headers, for the terminating zero; the resize below drops it again.
    std::string block(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, block.data(), block.size());
    block.resize(std::strlen(block.c_str()));
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(at, end - at);
        at = end + 1;
        if (Lower(line.substr(0, 5)) != "date:") continue;
        // The search starts after the five characters of "date:". In "Date: Sun", b is 6 and e is
        // 8, giving three characters.
        const auto b = line.find_first_not_of(" \t", 5);
        const auto e = line.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
    }
    return {};
}

void Finished(emscripten_fetch_t* fetch) {
    // Takes ownership back, so the request and callback are freed on leaving, whatever the
    // outcome.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
    HttpResult r;
    r.status = fetch->status;
    if (fetch->status == 0) {
        r.error = "no reply (network error, time-out or a blocked address)";
    } else if (fetch->numBytes > pending->request.maxBytes) {
        r.error = "the reply is longer than " + std::to_string(pending->request.maxBytes) + " bytes";
    } else {
        // The data carries no terminating zero, so its length comes from numBytes. A status such
        // as 404 also lands here and keeps its body and date, with ok false.
        if (!pending->request.headOnly && fetch->data) r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
        r.date = DateHeader(fetch);
        r.ok = r.status >= 200 && r.status < 300;
        if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
    }
    // Closing frees the fetch and its data; r holds copies by now, so the callback can use them.
    emscripten_fetch_close(fetch);
    pending->done(std::move(r));
}

} // namespace

// Fails at once with status 0, without looking at the request.
HttpResult HttpGet(const HttpRequest&) {
    HttpResult r;
    r.error = "a blocking fetch is not possible in the browser";
    return r;
}

void FetchInBackground(HttpRequest request, std::function<void(HttpResult)> done) {
    HttpResult refused;
    if (!IsFetchableUrl(request.url, &refused.error)) {
        done(std::move(refused));
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const bool post = !request.postBody.empty() && !request.headOnly;
    std::strcpy(attr.requestMethod, request.headOnly ? "HEAD" : post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, request.timeoutMs));
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    const std::string url = request.url;
    auto* pending = new Pending{std::move(request), std::move(done)};
    if (post) {
        // The body stays with the request until its end (the runtime reads it when it sends);
        // the type is the desktop's, which the score server's CORS answer allows.
        static const char* const kJsonHeaders[] = {"Content-Type", "application/json", nullptr};
        attr.requestHeaders = kJsonHeaders;
        attr.requestData = pending->request.postBody.data();
        attr.requestDataSize = pending->request.postBody.size();
    }
    attr.userData = pending;
    emscripten_fetch(&attr, url.c_str());
}

} // namespace platform
