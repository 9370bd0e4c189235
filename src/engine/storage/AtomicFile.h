// Whole-file reads and crash-safe whole-file writes for the small files in the data folder.
//
// A write goes to a temporary file beside the target ("<name>.tmp-<random>"), is flushed to
// the disk, renamed over the target, and then the folder is flushed so the rename itself is
// durable. A crash or power cut at any point leaves either the old or the new file under the
// target name, never a mix; at worst a stray temporary file is left behind.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class FileStep {
    Write,      // writing the temporary file
    SyncFile,   // flushing the temporary file
    Rename,     // moving it over the target
    SyncFolder, // flushing the folder entry; the new file is already in place
    KeepAside,  // moving an unreadable file out of the way
};

// The points where tests break into file handling. Empty members mean the real thing.
struct FileHooks {
    // Replaces the write of the temporary file's bytes. Return false with errno set to fail.
    std::function<bool(int fd, const unsigned char* data, std::size_t size)> write;
    // Runs before each step; returning false fails that step (with errno, or EIO if unset).
    std::function<bool(FileStep step)> beforeStep;
    // Replaces fsync() of the temporary file and of the folder (same contract: 0, or -1 with
    // errno), so that a test sees what is flushed and when.
    std::function<int(int fd)> sync;
    // The clock used to name files kept aside.
    std::function<std::time_t()> now;
};

enum class ReadStatus { Ok, Missing, Failed };

// Whether a read follows a symbolic link in the file's place. The files of the data folder are
// the game's own and are never links (the writes replace a link with a file anyway), so their
// readers refuse one: a link planted there cannot make the game read, or keep aside, a file
// elsewhere. Files the player or a tool names on the command line are followed.
enum class Links { Follow, Refuse };

// Reads a regular file of at most maxSize bytes. On Failed, `error` says why (without the path).
ReadStatus ReadWholeFile(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& out,
                         std::string* error, Links links = Links::Follow);

// The same for a text file, into a string.
ReadStatus ReadTextFile(const std::string& path, std::size_t maxSize, std::string& out, std::string* error,
                        Links links = Links::Follow);

// Replaces `path` with `bytes` as described above (new files get mode 0600). On failure the
// old file is untouched, the temporary file is removed, and `error` names the file and step.
bool WriteFileAtomically(const std::string& path, std::span<const unsigned char> bytes, const FileHooks& hooks,
                         std::string* error);

// As WriteFileAtomically, but only creates: when `path` already exists nothing is written and
// the call fails with errno EEXIST. Two processes racing to create the file cannot replace
// each other's.
bool CreateFileAtomically(const std::string& path, std::span<const unsigned char> bytes, std::string* error);

// Opens a file of the data folder to append to (a log the game keeps), as the folder's own
// files are written: relative to the folder's descriptor, never through a symbolic link in the
// file's place, a new file created exclusively (mode 0600), and anything but a regular file (a
// FIFO, a device, a folder) refused without waiting on it. Returns the descriptor, or -1 with
// `error` saying why (without the path).
int OpenForAppending(const std::string& path, std::string* error);

// Renames `from` to `to` unless `to` exists; returns false with errno EEXIST in that case.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Moves `path` to "<path>.bad-YYYYMMDD-HHMMSS" (local time), adding "-2", "-3", ... when
// that name is taken, so an earlier file kept aside is never replaced. Returns the new name,
// or "" with `error` set.
std::string KeepAside(const std::string& path, const FileHooks& hooks, std::string* error);

// Removes "<name>.tmp-*" files that an interrupted write left beside `path`.
void RemoveStaleTemporaries(const std::string& path);

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

// Flushes a folder's entries to disk.
bool SyncFolder(const std::string& folder);

} // namespace engine
