#include "engine/storage/StorageSync.h"

namespace engine {

void StorageSync::Request() {
    if (_busy) {
        _again = true;
        return;
    }
    Run();
}

void StorageSync::Run() {
    // A copy that ends inside _start would otherwise start the next one from within the
    // call, deeper each time; the loop runs it here instead.
    do {
        _again = false;
        _busy = true;
        _inStart = true;
        _start([this](bool ok, const std::string& error) { Finished(ok, error); });
        _inStart = false;
    } while (!_busy && _again);
}

void StorageSync::Finished(bool ok, const std::string& error) {
    _busy = false;
    ++_completed;
    if (!ok) {
        ++_failed;
        if (_log)
            _log("Storage: could not keep the data folder: " + error +
                 (_again ? "; trying again" : "; will try at the next save"));
    }
    if (_again && !_inStart) Run();
}

} // namespace engine
