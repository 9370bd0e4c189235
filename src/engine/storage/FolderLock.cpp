#include "engine/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/storage/AtomicFile.h"

namespace engine {

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
    if (_fd < 0) return;
    ::close(_fd); // closing drops the lock
    _fd = -1;
}

namespace {

// The lock file opened, or -1 with errno; anything but a regular file is refused (EINVAL)
// without waiting on it.
int OpenLockFile(const std::string& path, int extra) {
    // No O_TRUNC: the holder's id stays readable until we own the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | extra, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string& error) {
    Release();
    _keptAside.clear();
    const std::string path = folder + "/" + kFileName;
    int fd = OpenLockFile(path, 0);
    const int err = errno;
    if (fd < 0 && (err == ELOOP || err == EISDIR || err == EINVAL || err == EACCES || err == EPERM || err == ENXIO)) {
        // Not a lock file we can use: put it out of the way (nothing in it is ours to lose) and
        // make a new one. In a folder that cannot be written, the move fails too.
        std::string moveError;
        const std::string aside = KeepAside(path, FileHooks{}, &moveError);
        if (!aside.empty()) {
            _keptAside = path + " could not be used (" +
                         (err == EINVAL ? std::string("not a plain file") : std::string(std::strerror(err))) +
                         "); kept aside as " + aside;
            fd = OpenLockFile(path, O_EXCL);
        } else {
            errno = err;
        }
    }
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            error = "another copy of the game is using the data folder " + folder +
                    (pid.empty() ? std::string() : " (process " + pid + ")");
            ::close(fd);
            return Result::InUse;
        }
        error = "cannot lock " + path + ": " + std::strerror(err);
        ::close(fd);
        return Result::Failed;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        // The lock holds without the id; only the message of a second copy is poorer.
    }
    _fd = fd;
    return Result::Locked;
}

} // namespace engine
