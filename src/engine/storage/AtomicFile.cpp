#include "engine/storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Runs the test hook for a step; on refusal makes sure errno says something.
bool StepAllowed(const FileHooks& hooks, FileStep step) {
    // With no hook set, errno is left alone.
    if (!hooks.beforeStep) return true;
    // Cleared first, so that a hook which sets nothing gets EIO below and not the leftover of some
    // earlier call.
    errno = 0;
    if (hooks.beforeStep(step)) return true;
    if (errno == 0) errno = EIO;
    return false;
}

int Sync(const FileHooks& hooks, int fd) { return hooks.sync ? hooks.sync(fd) : ::fsync(fd); }

// The folder's entries flushed, through the hooks.
bool SyncFolderWith(const FileHooks& hooks, const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = Sync(hooks, fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// write() may take fewer bytes than asked, so this goes on from where it stopped: of 100000 bytes,
// a first write of 65536 leaves 34464 for the next round. Zero bytes succeed without a call.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "saves/a.json" gives "a.json"; a path without a slash is returned whole.
std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Unique among the writers of one process; O_EXCL catches a name left over from an earlier one.
std::string TemporaryName(const std::string& path, int attempt) {
    // Shared by all threads, hence atomic. For "a.json" in process 812 the first name is
    // "a.json.tmp-812-0-0"; if that is taken, the retry gets "a.json.tmp-812-1-1", since the
    // counter moves on as well.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

} // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // A bare file name lies in the current folder, and "." can be opened where an empty string
    // cannot.
    if (slash == std::string::npos) return ".";
    // Cutting "/a.json" at its slash would leave nothing, so the root is named outright.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool SyncFolder(const std::string& folder) { return SyncFolderWith(FileHooks{}, folder); }

ReadStatus ReadWholeFile(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& out,
                         std::string* error, Links links) {
    // Emptied before anything can fail, so that Missing and Failed never leave old contents
    // behind.
    out.clear();
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // Absence is a result of its own, and `error` is not set for it; callers word that case
        // themselves.
        if (errno == ENOENT) return ReadStatus::Missing;
        // O_NOFOLLOW reports a link as ELOOP. When links are followed, ELOOP means a chain that
        // does not resolve, and the general message below covers it.
        if (errno == ELOOP && links == Links::Refuse) {
            if (error) *error = "is a symbolic link; not followed";
            return ReadStatus::Failed;
        }
        if (error) *error = "cannot be opened (" + ErrnoText(errno) + ")";
        return ReadStatus::Failed;
    }
    // Asks about the open descriptor and not the path, so the checks apply to the very file that
    // is read even if the name is moved meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (error) *error = "cannot be read (" + ErrnoText(errno) + ")";
        ::close(fd);
        return ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "is not a regular file";
        ::close(fd);
        return ReadStatus::Failed;
    }
    // A file of exactly maxSize bytes is accepted.
    if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        if (error) *error = "is too large (" + std::to_string(st.st_size) + " bytes)";
        ::close(fd);
        return ReadStatus::Failed;
    }
    // Read to the end rather than trusting the size, but never past the limit.
    out.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = "cannot be read (" + ErrnoText(errno) + ")";
            ::close(fd);
            out.clear();
            return ReadStatus::Failed;
        }
        if (n == 0) break;
        // The file may have grown since fstat. Checking before the insert keeps `out` from ever
        // holding more than maxSize bytes.
        if (out.size() + static_cast<std::size_t>(n) > maxSize) {
            if (error) *error = "is too large (over " + std::to_string(maxSize) + " bytes)";
            ::close(fd);
            out.clear();
            return ReadStatus::Failed;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// The bytes are taken over unchanged, with no check or conversion of their encoding. After Missing
// or Failed `out` is empty, as the byte reader leaves nothing to copy.
ReadStatus ReadTextFile(const std::string& path, std::size_t maxSize, std::string& out, std::string* error,
                        Links links) {
    std::vector<unsigned char> bytes;
    const ReadStatus status = ReadWholeFile(path, maxSize, bytes, error, links);
    out.assign(bytes.begin(), bytes.end());
    return status;
}

namespace {

// Renames `from` to `to` inside the folder `dir` unless `to` exists (errno EEXIST then).
bool RenameNoReplaceAt(int dir, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither the flag nor hard links; it belongs to this page
    // alone, so nothing can come between the look and the move.
    struct stat existing {};
    if (::fstatat(dir, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(dir, from, dir, to) == 0;
#endif
    // File systems without the flag: a hard link cannot replace anything either.
    if (::linkat(dir, from, dir, to, 0) != 0) return false;
    ::unlinkat(dir, from, 0);
    return true;
}

// Every step works by name inside the folder's own descriptor, taken once: the temporary is
// made, moved and the folder flushed in the one folder, whatever happens to the path meanwhile.
bool Publish(const std::string& path, std::span<const unsigned char> bytes, const FileHooks& hooks, bool replace,
             std::string* error) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (error) *error = "cannot open the folder of " + path + " (" + ErrnoText(errno) + ")";
        return false;
    }
    const std::string name = BaseName(path);
    std::string temp, tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryName(path, attempt);
        tempName = BaseName(temp);
        fd = ::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (error) *error = "cannot create " + temp + " (" + ErrnoText(errno) + ")";
        ::close(dir);
        return false;
    }

    auto fail = [&](const std::string& what) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlinkat(dir, tempName.c_str(), 0);
        ::close(dir);
        if (error) *error = what + " (" + ErrnoText(err) + ")";
        return false;
    };

    // Exactly owner read/write whatever the umask: stricter would lock us out of our own file.
    if (::fchmod(fd, 0600) != 0) return fail("cannot set the mode of " + temp);
    if (!StepAllowed(hooks, FileStep::Write)) return fail("cannot write " + temp);
    errno = 0; // a write hook may fail without setting it
    const bool written =
        hooks.write ? hooks.write(fd, bytes.data(), bytes.size()) : WriteAll(fd, bytes.data(), bytes.size());
    if (!written) {
        if (errno == 0) errno = EIO;
        return fail("cannot write " + temp);
    }
    if (!StepAllowed(hooks, FileStep::SyncFile) || Sync(hooks, fd) != 0) return fail("cannot flush " + temp);
    // close() can report a late write error (e.g. on network file systems).
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot write " + temp);
    if (!StepAllowed(hooks, FileStep::Rename)) return fail("cannot move " + temp + " to " + path);
    if (replace ? ::renameat(dir, tempName.c_str(), dir, name.c_str()) != 0
                : !RenameNoReplaceAt(dir, tempName.c_str(), name.c_str())) {
        if (errno == EEXIST) {
            ::unlinkat(dir, tempName.c_str(), 0);
            ::close(dir);
            if (error) *error = path + " already exists";
            errno = EEXIST;
            return false;
        }
        return fail("cannot move " + temp + " to " + path);
    }
    const bool flushed = StepAllowed(hooks, FileStep::SyncFolder) && Sync(hooks, dir) == 0;
    const int err = errno;
    ::close(dir);
    if (!flushed) {
        // The new file is in place; only its durability across a power cut is in doubt.
        if (error) *error = "saved " + path + " but cannot flush its folder (" + ErrnoText(err) + ")";
        errno = err;
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::span<const unsigned char> bytes, const FileHooks& hooks,
                         std::string* error) {
    return Publish(path, bytes, hooks, true, error);
}

bool CreateFileAtomically(const std::string& path, std::span<const unsigned char> bytes, std::string* error) {
    // Empty hooks, so every step is the real one.
    return Publish(path, bytes, FileHooks{}, false, error);
}

int OpenForAppending(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why, int fd = -1) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (error) *error = why;
        errno = err;
        return -1;
    };
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return fail("its folder cannot be opened (" + ErrnoText(errno) + ")");
    const std::string name = BaseName(path);
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) fd = ::openat(folder, name.c_str(), kFlags);
    const int err = errno;
    ::close(folder);
    errno = err;
    if (fd < 0) {
        if (errno == ELOOP) return fail("is a symbolic link; not followed");
        return fail("cannot be opened (" + ErrnoText(errno) + ")");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail("cannot be read (" + ErrnoText(errno) + ")", fd);
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return fail("is not a regular file", fd);
    }
    // Writes block as usual from here on.
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

// Tries the kernel's own no-replace rename first, which checks and moves in one step, then falls
// back to other means where that is not supported.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These three codes say that the flag is not supported here. Any other error, EEXIST among
    // them, is the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither the flag nor hard links; it belongs to this page
    // alone, so nothing can come between the look and the move.
    struct stat existing {};
    // lstat and not stat, so that a link pointing nowhere still counts as a taken name.
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#endif
    // File systems without the flag: a hard link cannot replace anything either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::string KeepAside(const std::string& path, const FileHooks& hooks, std::string* error) {
    const std::time_t now = hooks.now ? hooks.now() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".bad-" + stamp;
    // Asked once, before any name is tried.
    if (!StepAllowed(hooks, FileStep::KeepAside)) {
        if (error) *error = "cannot move it to " + base + " (" + ErrnoText(errno) + ")";
        return std::string();
    }
    // The first try has no number, the second ends in "-2" and the last in "-999".
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (RenameNoReplace(path, name)) {
            // The result is ignored because the file has already moved, and the caller needs its
            // new name either way.
            SyncFolder(FolderOf(path));
            return name;
        }
        // Only a taken name leads to the next number; other errors would repeat for every name.
        if (errno != EEXIST) {
            if (error) *error = "cannot move it to " + name + " (" + ErrnoText(errno) + ")";
            return std::string();
        }
    }
    if (error) *error = "cannot move it aside: too many files named " + base + "-*";
    return std::string();
}

// The prefix matches temporaries of any process, a running one included, so call this only while
// nobody is writing `path`: a writer whose temporary vanished would fail at its rename.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = BaseName(path) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened, such as one not made yet, is passed over silently.
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace engine
