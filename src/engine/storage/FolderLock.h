// One game at a time per data folder: two copies writing one store would undo each other's
// saves. The lock is an advisory lock on a file in the folder, held for as long as the object
// lives; the system drops it when the process ends, however it ends, so a crash or a kill never
// leaves the folder locked.
#pragma once

#include <string>

namespace engine {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result { Locked, InUse, Failed };

    // Takes the lock on FOLDER/tumbolunex.lock and writes this process's id into it. InUse
    // when another process holds it (`error` names the folder and that process's id when it is
    // known); Failed when the file cannot be made (a folder that cannot be written). A lock file
    // that cannot be one (a folder, a link, a file that cannot be opened) is kept aside under a
    // new name (keptAside() says which and why) and a new one is taken.
    Result Acquire(const std::string& folder, std::string& error);
    const std::string& keptAside() const { return _keptAside; }
    bool held() const { return _fd >= 0; }
    void Release();

    static constexpr const char* kFileName = "tumbolunex.lock";

private:
    int _fd = -1;
    std::string _keptAside; // a line for the log about the lock file kept aside; "" when none
};

} // namespace engine
