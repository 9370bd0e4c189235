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
    // known); Failed when the file cannot be made.
    Result Acquire(const std::string& folder, std::string& error);
    bool held() const { return _fd >= 0; }
    void Release();

    static constexpr const char* kFileName = "tumbolunex.lock";

private:
    int _fd = -1;
};

} // namespace engine
