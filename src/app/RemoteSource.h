// Where the remote settings come from: a JSON file, or an https address fetched off the main
// thread at start. A fetched copy is kept in the data folder, so a start without network uses
// the last settings that arrived; until something arrives every setting reads its default.
#pragma once

#include <future>
#include <string>

#include "platform/Http.h"

namespace engine {
class Engine;
}

namespace app {

class RemoteSource {
public:
    RemoteSource() = default;
    ~RemoteSource();
    RemoteSource(const RemoteSource&) = delete;
    RemoteSource& operator=(const RemoteSource&) = delete;

    // `source` is a file path or an address; `cacheFile` keeps the last fetched copy.
    void Start(engine::Engine& e, const std::string& source, const std::string& cacheFile);
    // Applies a finished fetch; call once a frame on the main thread.
    void Poll(engine::Engine& e);
    bool fetching() const { return _pending.valid(); }
    // Waits for the fetch and applies it (headless runs: the settings arrive before the first
    // frame, so a run is the same every time).
    void Finish(engine::Engine& e);

    static bool IsAddress(const std::string& source);

private:
    // Every failure of an address falls back to the copy kept from the last fetch, and the log
    // says why and where that copy came from; without one, every setting reads its default.
    bool UseKeptCopy(engine::Engine& e, const std::string& why);

    std::future<platform::HttpResult> _pending;
    std::string _url;
    std::string _cacheFile;
};

} // namespace app
