#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::once_flag g_curlInit;

// The workers of RunInBackground. Made after the HTTP library starts, so it is torn down before
// the library's own clean-up at exit: every worker is told to stop and joined first.
class Workers {
public:
    ~Workers() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(_lock);
            for (auto& s : _stops) s->store(true);
            threads.swap(_threads);
        }
        for (auto& t : threads)
            if (t.joinable()) t.join();
    }
    void Run(std::function<void(const std::atomic<bool>&)> work) {
        auto stop = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard<std::mutex> g(_lock);
        _stops.push_back(stop);
        _threads.emplace_back([stop, work = std::move(work)] { work(*stop); });
    }

private:
    std::mutex _lock;
    std::vector<std::shared_ptr<std::atomic<bool>>> _stops;
    std::vector<std::thread> _threads;
};

Workers& TheWorkers() {
    static Workers w;
    return w;
}

void InitOnce() {
    std::call_once(g_curlInit, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        TheWorkers();
    });
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop && stop->load() ? 1 : 0; // non-zero aborts the transfer
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct Sink {
    std::string* body;
    std::string* date;
    std::size_t max;
    bool tooLong = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        sink->tooLong = true;
        return 0; // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (Lower(line.substr(0, 5)) == "date:") {
        std::string v = line.substr(5);
        const auto b = v.find_first_not_of(" \t");
        const auto e = v.find_last_not_of(" \t\r\n");
        *sink->date = b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
    }
    return n;
}

// Whether the address (already lower case, after its scheme) names this machine.
bool IsLoopbackAuthority(std::string host) {
    host = host.substr(0, host.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (host.rfind("[::1]", 0) == 0) return true;
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "localhost";
}

// This machine, by an http or https address.
bool IsLoopbackUrl(const std::string& url) {
    const std::string u = Lower(url);
    if (u.rfind("https://", 0) == 0) return IsLoopbackAuthority(u.substr(8));
    if (u.rfind("http://", 0) == 0) return IsLoopbackAuthority(u.substr(7));
    return false;
}

} // namespace

bool IsFetchableUrl(const std::string& url, std::string* why) {
    const std::string u = Lower(url);
    if (u.rfind("https://", 0) == 0) return true;
    if (u.rfind("http://", 0) == 0) {
        if (IsLoopbackAuthority(u.substr(7))) return true;
        if (why) *why = "plain http is only allowed to this machine; use https";
        return false;
    }
    if (why) *why = "not an http(s) address";
    return false;
}

HttpResult HttpGet(const HttpRequest& request) {
    HttpResult r;
    if (!IsFetchableUrl(request.url, &r.error)) return r;
    InitOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "the HTTP library did not start";
        return r;
    }
    Sink sink{&r.body, &r.date, request.maxBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "TumboLunex/0.1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    if (request.headOnly) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // This machine is reached directly, never through a proxy from the environment: plain http
    // to it would otherwise travel in clear to the proxy, and the proxy's reply would be used.
    if (IsLoopbackUrl(request.url)) curl_easy_setopt(curl, CURLOPT_PROXY, "");
    if (request.stop) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.stop));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(curl);
    if (sink.tooLong) {
        r.error = "the reply is longer than " + std::to_string(request.maxBytes) + " bytes";
        r.body.clear();
        return r;
    }
    if (code != CURLE_OK) {
        r.error = errbuf[0] ? errbuf : curl_easy_strerror(code);
        return r;
    }
    r.ok = r.status >= 200 && r.status < 300;
    if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
    return r;
}

void RunInBackground(std::function<void(const std::atomic<bool>& stop)> work) {
    InitOnce();
    TheWorkers().Run(std::move(work));
}

} // namespace platform
