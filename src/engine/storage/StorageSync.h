// Keeps a durable copy of the data folder in step with its files, for storage that lives in
// memory until it is copied out (the browser's file system, copied to IndexedDB).
//
// A copy is asked for after every save. Copies never overlap, and none is lost: asked for while
// one runs, exactly one more follows it, however many saves came in between, so the last save
// always reaches the durable copy. A copy that fails is logged; the next request tries again.
#pragma once

#include <functional>
#include <string>

namespace engine {

class StorageSync {
public:
    // Reports the end of one copy: whether it worked, and why not.
    using Done = std::function<void(bool ok, const std::string& error)>;
    // Starts one copy and calls `done` when it is over (at once or later, exactly once).
    using Start = std::function<void(Done done)>;
    using LogFn = std::function<void(const std::string&)>;

    StorageSync(Start start, LogFn log)
        : _start(std::move(start)),
          _log(std::move(log)) {}

    // Asks for a copy of the folder as it is now.
    void Request();

    bool busy() const { return _busy; }          // a copy is running
    bool pending() const { return _again; }      // another copy follows the running one
    int completed() const { return _completed; } // copies finished, failed ones included
    int failed() const { return _failed; }

private:
    void Run();
    void Finished(bool ok, const std::string& error);

    Start _start;
    LogFn _log;
    bool _busy = false;
    bool _again = false;
    bool _inStart = false; // inside _start: a copy that ends at once must not start the next from there
    int _completed = 0;
    int _failed = 0;
};

} // namespace engine
