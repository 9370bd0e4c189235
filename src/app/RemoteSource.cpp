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
    return source.rfind("https://", 0) == 0 || source.rfind("http://", 0) == 0;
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
    auto slot = std::make_shared<std::promise<platform::HttpResult>>();
    _pending = slot->get_future();
    platform::RunInBackground([slot, req](const std::atomic<bool>& stop) {
        platform::HttpRequest r = req;
        r.stop = &stop;
        slot->set_value(platform::HttpGet(r));
    });
    e.log.Info("Remote settings: fetching " + source);
}

void RemoteSource::Finish(engine::Engine& e) {
    if (!_pending.valid()) return;
    _pending.wait();
    Poll(e);
}

void RemoteSource::Poll(engine::Engine& e) {
    if (!_pending.valid() || _pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const platform::HttpResult r = _pending.get();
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
