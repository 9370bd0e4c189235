#include "platform/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

std::once_flag g_curlInit;

// libcurl and the two dozen libraries it brings are loaded the first time a remote address is
// used, not at every start: most starts never reach the network, and linking them all costs a
// start that does not a noticeable part of its time to the first frame.
struct CurlApi {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    std::string error; // why it could not be loaded; empty when it was
    bool ready() const { return error.empty(); }
};

CurlApi LoadCurl() {
    CurlApi api;
    void* lib = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
        if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) {
        const char* why = dlerror();
        api.error = std::string("the HTTP library (libcurl) cannot be loaded: ") + (why ? why : "not found");
        return api;
    }
    // Kept loaded for the rest of the process: the workers may use it until exit.
    bool all = true;
    auto get = [&](auto& fn, const char* symbol) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, symbol));
        all = all && fn;
    };
    get(api.global_init, "curl_global_init");
    get(api.easy_init, "curl_easy_init");
    get(api.easy_setopt, "curl_easy_setopt");
    get(api.easy_perform, "curl_easy_perform");
    get(api.easy_getinfo, "curl_easy_getinfo");
    get(api.easy_cleanup, "curl_easy_cleanup");
    get(api.easy_strerror, "curl_easy_strerror");
    get(api.slist_append, "curl_slist_append");
    get(api.slist_free_all, "curl_slist_free_all");
    if (!all) api.error = "the HTTP library (libcurl) lacks a function the game needs";
    return api;
}

CurlApi& Curl() {
    static CurlApi api = LoadCurl();
    return api;
}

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
        if (Curl().ready()) Curl().global_init(CURL_GLOBAL_DEFAULT);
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

} // namespace

HttpResult HttpGet(const HttpRequest& request) {
    HttpResult r;
    if (!IsFetchableUrl(request.url, &r.error)) return r;
    InitOnce();
    const CurlApi& api = Curl();
    if (!api.ready()) {
        r.error = api.error;
        return r;
    }
    CURL* curl = api.easy_init();
    if (!curl) {
        r.error = "the HTTP library did not start";
        return r;
    }
    Sink sink{&r.body, &r.date, request.maxBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easy_setopt(curl, CURLOPT_USERAGENT, "TumboLunex/0.1");
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    if (request.headOnly) api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_slist* headers = nullptr;
    if (!request.postBody.empty()) {
        // The body is copied by the library only on request: it is the caller's and outlives the call.
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody.size()));
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody.data());
        headers = api.slist_append(headers, "Content-Type: application/json");
        api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // A redirect must not turn the POST into a GET of another address, nor resend it.
        api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    // This machine is reached directly, never through a proxy from the environment: plain http
    // to it would otherwise travel in clear to the proxy, and the proxy's reply would be used.
    if (IsLoopbackUrl(request.url)) api.easy_setopt(curl, CURLOPT_PROXY, "");
    if (request.stop) {
        api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        api.easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.stop));
        api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = api.easy_perform(curl);
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    api.easy_cleanup(curl);
    if (headers) api.slist_free_all(headers);
    if (sink.tooLong) {
        r.error = "the reply is longer than " + std::to_string(request.maxBytes) + " bytes";
        r.body.clear();
        return r;
    }
    if (code != CURLE_OK) {
        r.error = errbuf[0] ? errbuf : api.easy_strerror(code);
        return r;
    }
    r.ok = r.status >= 200 && r.status < 300;
    if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
    return r;
}

void FetchInBackground(HttpRequest request, std::function<void(HttpResult)> done) {
    RunInBackground([request = std::move(request), done = std::move(done)](const std::atomic<bool>& stop) {
        HttpRequest r = request;
        r.stop = &stop;
        done(HttpGet(r));
    });
}

void RunInBackground(std::function<void(const std::atomic<bool>& stop)> work) {
    InitOnce();
    TheWorkers().Run(std::move(work));
}

} // namespace platform
