#include "app/RemoteSource.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/Engine.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Json.h"
#include "engine/storage/RemoteSettings.h"

namespace app {

namespace {
constexpr long kFetchTimeoutMs = 8000;

// The kept copy is {"source": ADDRESS, "settings": {...}}: what arrived, and from where. A copy
// kept by an earlier version is the settings object alone, with no source.
struct KeptCopy {
    bool ok = false;
    std::string source; // "" when the copy does not say
    std::string settingsText;
    std::string error;
};

KeptCopy ReadKeptCopy(const std::string& path) {
    KeptCopy k;
    std::string text;
    switch (engine::ReadTextFile(path, engine::RemoteSettings::kMaxFileSize, text, &k.error, engine::Links::Refuse)) {
    case engine::ReadStatus::Missing: k.error = "no copy kept"; return k;
    case engine::ReadStatus::Failed: return k;
    case engine::ReadStatus::Ok: break;
    }
    nlohmann::json doc;
    if (!engine::ParseJson(text, doc, &k.error)) return k;
    const auto source = doc.is_object() ? doc.find("source") : doc.end();
    const auto settings = doc.is_object() ? doc.find("settings") : doc.end();
    if (doc.is_object() && doc.size() == 2 && source != doc.end() && source->is_string() && settings != doc.end() &&
        settings->is_object()) {
        k.source = source->get<std::string>();
        k.settingsText = settings->dump();
    } else {
        k.settingsText = text;
    }
    k.ok = true;
    return k;
}

// Where a kept copy came from, for the log.
std::string SourceOf(const KeptCopy& k) { return k.source.empty() ? std::string("an address not recorded") : k.source; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// A fetch still running when the game quits is stopped and joined at exit (RunInBackground).
RemoteSource::~RemoteSource() = default;

bool RemoteSource::IsAddress(const std::string& source) {
    // Schemes compare without case ("HTTPS://" is an address too, never a file name).
    const std::string s = Lower(source.substr(0, 8));
    if (s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0) return true;
#ifdef __EMSCRIPTEN__
    return true; // the browser has no files of its own to read settings from: a path is on the page's server
#else
    return false;
#endif
}

bool RemoteSource::UseKeptCopy(engine::Engine& e, const std::string& why) {
    const KeptCopy k = _cacheFile.empty() ? KeptCopy{} : ReadKeptCopy(_cacheFile);
    std::string error = k.error;
    if (k.ok && e.remote().ApplyJsonText(k.settingsText, &error)) {
        e.log.Warning("Remote settings: " + why + "; using the copy kept in " + _cacheFile + " (from " + SourceOf(k) +
                      ")");
        return true;
    }
    e.remote().Clear();
    e.log.Warning("Remote settings: " + why + "; using defaults" +
                  (_cacheFile.empty() ? std::string() : " (" + _cacheFile + ": " + error + ")"));
    return false;
}

void RemoteSource::Start(engine::Engine& e, const std::string& source, const std::string& cacheFile) {
    auto log = [&e](const std::string& line) { e.log.Info(line); };
    if (!IsAddress(source)) {
        e.remote().LoadFile(source, log);
        return;
    }
    _url = source;
    _cacheFile = cacheFile;
    std::string why;
    if (!platform::IsFetchableUrl(source, &why)) {
        UseKeptCopy(e, source + ": " + why);
        return;
    }
    // The last copy that arrived serves until the fetch is back (or for good when offline).
    std::error_code ec;
    if (!cacheFile.empty() && std::filesystem::exists(cacheFile, ec)) {
        const KeptCopy k = ReadKeptCopy(cacheFile);
        std::string error = k.error;
        if (k.ok && e.remote().ApplyJsonText(k.settingsText, &error))
            e.log.Info("(cached) Remote settings: the copy kept from " + SourceOf(k) +
                       " serves until the fetch is back");
        else e.log.Warning("Remote settings: " + cacheFile + ": " + error + "; the kept copy is not used");
    }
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
        UseKeptCopy(e, _url + ": " + r.error);
        return;
    }
    std::string error;
    if (!e.remote().ApplyJsonText(r.body, &error)) {
        UseKeptCopy(e, _url + ": " + error);
        return;
    }
    e.log.Info("Remote settings: applied the settings from " + _url);
    if (_cacheFile.empty()) return;
    nlohmann::json settings;
    if (!engine::ParseJson(r.body, settings, &error)) return; // applied above, so it parses
    const std::string kept = nlohmann::json{{"source", _url}, {"settings", settings}}.dump(
                                 -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(kept.data());
    std::string err;
    if (!engine::WriteFileAtomically(_cacheFile, {bytes, kept.size()}, {}, &err))
        e.log.Warning("Remote settings: could not keep a copy: " + err);
}

} // namespace app
