/*
 * Holds the key in a value type that wipes itself, and obtains keys from a file, from hex text or
 * from the random source. Failure has one form throughout: an invalid PrefsKey, with the reason in
 * `error` where the function takes one. LoadOrCreateKeyFile and LoadKeyFile share their open flags
 * and ReadKeyFile, but only the first changes anything on disk. Local buffers that held key bytes
 * are cleared with sodium_memzero, because a plain memset on a buffer about to go away may be
 * optimised out.
 */
#include "engine/storage/PrefsKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sodium.h>

#include "engine/storage/AtomicFile.h"

namespace engine {

PrefsKey::PrefsKey(const PrefsKey& other)
    : _bytes(other._bytes),
      _valid(other._valid) {}

// Moving an array copies its bytes, so without the wipe the source would keep a second live key
// until its destructor ran.
PrefsKey::PrefsKey(PrefsKey&& other) noexcept
    : _bytes(other._bytes),
      _valid(other._valid) {
    other.Wipe();
}

PrefsKey& PrefsKey::operator=(const PrefsKey& other) {
    if (this != &other) {
        _bytes = other._bytes;
        _valid = other._valid;
    }
    return *this;
}

PrefsKey& PrefsKey::operator=(PrefsKey&& other) noexcept {
    // Without this test, moving a key onto itself would end in Wipe and lose it.
    if (this != &other) {
        _bytes = other._bytes;
        _valid = other._valid;
        other.Wipe();
    }
    return *this;
}

// `bytes` must point to kSize readable bytes; nothing is checked. Validity is kept in the flag and
// never judged from the bytes.
PrefsKey PrefsKey::FromBytes(const unsigned char* bytes) {
    PrefsKey key;
    std::memcpy(key._bytes.data(), bytes, kSize);
    key._valid = true;
    return key;
}

PrefsKey PrefsKey::Random() {
    PrefsKey key;
    // sodium_init may be called repeatedly and returns 1 when already done, so only a negative
    // result is a failure.
    if (sodium_init() < 0) return key;
    randombytes_buf(key._bytes.data(), kSize);
    key._valid = true;
    return key;
}

// Clearing the flag along with the bytes makes SealPrefsFile and ParsePrefsFile refuse a wiped
// key.
void PrefsKey::Wipe() {
    sodium_memzero(_bytes.data(), kSize);
    _valid = false;
}

// Two invalid keys are equal. Valid ones go through sodium_memcmp, whose running time does not
// depend on where the bytes differ.
bool PrefsKey::operator==(const PrefsKey& other) const {
    if (_valid != other._valid) return false;
    return !_valid || sodium_memcmp(_bytes.data(), other._bytes.data(), kSize) == 0;
}

namespace {

void Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The mask drops the file type bits, so 0100644 reads "0644".
std::string ModeText(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

// O_NONBLOCK so that a FIFO in the key's place cannot hang the open; ReadKeyFile refuses it.
constexpr int kKeyOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Reads the key from an open key file. When others can get at it, its mode is tightened, or
// with `tighten` false only warned about. A file that is not a key is not touched at all.
PrefsKey ReadKeyFile(int fd, const std::string& path, bool tighten, std::string* error,
                     const std::function<void(const std::string&)>& log) {
    struct stat st {};
    // Examines the open descriptor and not the path, so the file that is checked, read and
    // tightened is the same one even if the path is replaced meanwhile. Closing it is left to the
    // caller.
    if (::fstat(fd, &st) != 0) {
        Fail(error, "key file " + path + ": cannot be read (" + std::strerror(errno) + ")");
        return PrefsKey();
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(error, "key file " + path + ": is not a regular file");
        return PrefsKey();
    }
    // The one extra byte reveals an oversized file without reading all of it: 33 bytes received
    // means too long.
    unsigned char buf[PrefsKey::kSize + 1];
    std::size_t got = 0;
    // read() may deliver less than asked for or be interrupted by a signal, so it repeats until
    // the buffer is full or the file ends.
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            sodium_memzero(buf, sizeof buf);
            Fail(error, "key file " + path + ": cannot be read (" + std::strerror(errno) + ")");
            return PrefsKey();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != PrefsKey::kSize) {
        sodium_memzero(buf, sizeof buf);
        Fail(error, "key file " + path + ": holds " + (got > PrefsKey::kSize ? "more than 32" : std::to_string(got)) +
                        " bytes, a key is exactly 32; left as it is");
        return PrefsKey();
    }
    PrefsKey key = PrefsKey::FromBytes(buf);
    sodium_memzero(buf, sizeof buf);
    // 077 covers the permission bits of group and others: 0600 leaves 0, 0640 leaves 040. From
    // here on the key is returned whatever happens; a loose mode only leads to a warning.
    if ((st.st_mode & 077) == 0) return key;
    if (!tighten) {
        if (log) log("warning: key file " + path + " has mode " + ModeText(st.st_mode) + "; it should be 0600");
    } else if (::fchmod(fd, 0600) == 0) {
        // `st` was filled before the fchmod, so this reports the old mode.
        if (log) log("warning: key file " + path + " had mode " + ModeText(st.st_mode) + "; tightened to 0600");
    } else if (log) {
        log("warning: key file " + path + " has mode " + ModeText(st.st_mode) + " and cannot be tightened (" +
            std::strerror(errno) + ")");
    }
    return key;
}

} // namespace

// A key is returned only when it was read from the file or has just been stored there. One that
// could not be stored is dropped, since anything sealed with it would be unreadable at the next
// start.
PrefsKey LoadOrCreateKeyFile(const std::string& path, std::string* error,
                             const std::function<void(const std::string&)>& log) {
    RemoveStaleTemporaries(path); // a creation cut short by a kill leaves one behind
    // Two rounds: when another process publishes its key between our look and our create,
    // we read theirs.
    for (int round = 0; round < 2; ++round) {
        const int fd = ::open(path.c_str(), kKeyOpenFlags);
        if (fd >= 0) {
            PrefsKey key = ReadKeyFile(fd, path, true, error, log);
            ::close(fd);
            return key;
        }
        if (errno == ELOOP) {
            Fail(error, "key file " + path + ": is a symbolic link; not followed");
            return PrefsKey();
        }
        // Only a missing file leads on to making a key; one that exists but cannot be opened is
        // reported.
        if (errno != ENOENT) {
            Fail(error, "key file " + path + ": cannot be opened (" + std::strerror(errno) + ")");
            return PrefsKey();
        }
        PrefsKey key = PrefsKey::Random();
        if (!key.IsValid()) {
            Fail(error, "key file " + path + ": no secure random source to make a key");
            return key;
        }
        std::string why;
        if (CreateFileAtomically(path, std::span<const unsigned char>(key.Bytes(), PrefsKey::kSize), &why)) {
            if (log) log("created key file " + path);
            return key;
        }
        // Relies on CreateFileAtomically leaving its cause in errno. On EEXIST the key made here
        // is discarded and the next round opens the other one.
        if (errno != EEXIST) {
            Fail(error, "key file " + path + ": cannot be created: " + why);
            return PrefsKey();
        }
    }
    // Reached when, in both rounds, the file was absent at the open and present at the create.
    Fail(error, "key file " + path + ": keeps changing while being read");
    return PrefsKey();
}

PrefsKey LoadKeyFile(const std::string& path, std::string* error, const std::function<void(const std::string&)>& log,
                     bool* missing) {
    // Cleared first, so it is true only for ENOENT.
    if (missing) *missing = false;
    const int fd = ::open(path.c_str(), kKeyOpenFlags);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int err = errno;
        if (err == ENOENT) {
            if (missing) *missing = true;
            Fail(error, "key file " + path + ": does not exist");
        } else if (err == ELOOP) {
            Fail(error, "key file " + path + ": is a symbolic link; not followed");
        } else {
            Fail(error, "key file " + path + ": cannot be opened (" + std::strerror(err) + ")");
        }
        return PrefsKey();
    }
    PrefsKey key = ReadKeyFile(fd, path, false, error, log);
    ::close(fd);
    return key;
}

PrefsKey KeyFromHex(const std::string& hex, std::string* error) {
    constexpr std::size_t kDigits = PrefsKey::kSize * 2;
    // With the length fixed at 64, hex[i + 1] below stays in range.
    if (hex.size() != kDigits) {
        Fail(error, "key must be " + std::to_string(kDigits) + " hex digits, got " + std::to_string(hex.size()) +
                        " characters");
        return PrefsKey();
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    unsigned char bytes[PrefsKey::kSize];
    for (std::size_t i = 0; i < kDigits; i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            sodium_memzero(bytes, sizeof bytes);
            // Positions count from 1: with i = 4, a bad second digit is character 6.
            Fail(error, "key: character " + std::to_string(hi < 0 ? i + 1 : i + 2) + " is not a hex digit");
            return PrefsKey();
        }
        // "a7" gives 10 * 16 + 7 = 167.
        bytes[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
    }
    PrefsKey key = PrefsKey::FromBytes(bytes);
    sodium_memzero(bytes, sizeof bytes);
    return key;
}

} // namespace engine
