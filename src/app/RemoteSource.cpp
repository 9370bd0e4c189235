#include "app/RemoteSource.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/Engine.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/RemoteSettings.h"

namespace app {

namespace {
constexpr long kFetchTimeoutMs = 8000;
}

// A fetch still running when the game quits is stopped and joined at exit (RunInBackground).
RemoteSource::~RemoteSource() = default;

bool RemoteSource::IsAddress(const std::string& source) {
#ifdef __EMSCRIPTEN__
    (void)source;
    return true; // the browser has no files of its own to read settings from: a path is on the page's server
#else
    return source.rfind("https://", 0) == 0 || source.rfind("http://", 0) == 0;
#endif
}

void RemoteSource::Start(engine::Engine& e, const std::string& source, const std::string& cacheFile) {
    auto log = [&e](const std::string& line) { e.log.Info(line); };
    if (!IsAddress(source)) {
        e.remote().LoadFile(source, log);
        return;
    }
    std::string why;
    if (!platform::IsFetchableUrl(source, &why)) {
        e.log.Warning("Remote settings: " + source + ": " + why + "; using defaults");
        return;
    }
    _url = source;
    _cacheFile = cacheFile;
    // The last copy that arrived serves until the fetch is back (or for good when offline).
    std::error_code ec;
    if (!cacheFile.empty() && std::filesystem::exists(cacheFile, ec))
        e.remote().LoadFile(cacheFile, [&e](const std::string& line) { e.log.Info("(cached) " + line); });
    platform::HttpRequest req;
    req.url = source;
    req.timeoutMs = kFetchTimeoutMs;
    req.maxBytes = engine::RemoteSettings::kMaxFileSize;
    _pending = std::make_shared<Slot>();
    platform::FetchInBackground(std::move(req), [slot = _pending](platform::HttpResult reply) {
        std::lock_guard<std::mutex> guard(slot->lock);
        slot->reply = std::move(reply);
    });
    e.log.Info("Remote settings: fetching " + source);
}

void RemoteSource::Finish(engine::Engine& e) {
    while (_pending) {
        Poll(e);
        if (_pending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void RemoteSource::Poll(engine::Engine& e) {
    if (!_pending) return;
    platform::HttpResult r;
    {
        std::lock_guard<std::mutex> guard(_pending->lock);
        if (!_pending->reply) return;
        r = std::move(*_pending->reply);
    }
    _pending.reset();
    if (!r.ok) {
        e.log.Warning("Remote settings: " + _url + ": " + r.error + "; keeping what there was");
        return;
    }
    std::string error;
    if (!e.remote().ApplyJsonText(r.body, &error)) {
        e.log.Warning("Remote settings: " + _url + ": " + error + "; keeping what there was");
        if (!_cacheFile.empty()) e.remote().LoadFile(_cacheFile, nullptr);
        return;
    }
    e.log.Info("Remote settings: applied the settings from " + _url);
    if (_cacheFile.empty()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(r.body.data());
    std::string err;
    if (!engine::WriteFileAtomically(_cacheFile, {bytes, r.body.size()}, {}, &err))
        e.log.Warning("Remote settings: could not keep a copy: " + err);
}

} // namespace app
