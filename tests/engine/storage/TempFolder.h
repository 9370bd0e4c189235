// A fresh folder per test, removed afterwards, with small file helpers.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "tl-storage-XXXXXX";
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Restore permissions a test may have taken away so the folder can be removed.
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

    // Names of the entries, sorted.
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(_path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string _path;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

inline unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// What is at a path, for checking that something left the disk exactly as it was.
struct Entry {
    char kind = '?';   // 'f' regular file, 'd' folder, 'p' FIFO, 'l' symbolic link
    unsigned mode = 0; // permission bits
    std::string bytes; // the contents of a regular file, the target of a link
    bool operator==(const Entry&) const = default;
};

inline Entry EntryAt(const std::string& path) {
    struct stat st {};
    Entry e;
    if (::lstat(path.c_str(), &st) != 0) return e;
    e.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
        e.kind = 'f';
        e.bytes = ReadBytes(path); // never opens a FIFO, which would block
    } else if (S_ISDIR(st.st_mode)) {
        e.kind = 'd';
    } else if (S_ISFIFO(st.st_mode)) {
        e.kind = 'p';
    } else if (S_ISLNK(st.st_mode)) {
        e.kind = 'l';
        e.bytes = std::filesystem::read_symlink(path).string();
    }
    return e;
}

// Every entry of the folder (not of its subfolders) by name.
inline std::map<std::string, Entry> Snapshot(const TempFolder& folder) {
    std::map<std::string, Entry> all;
    for (const auto& name : folder.List()) all[name] = EntryAt(folder / name);
    return all;
}

// Collects what a component writes to its log.
struct LogLines {
    std::vector<std::string> lines;
    std::function<void(const std::string&)> Fn() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    // True when one line holds every fragment.
    bool Has(std::initializer_list<std::string> fragments) const {
        for (const auto& line : lines) {
            bool all = true;
            for (const auto& f : fragments) all = all && line.find(f) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    std::string All() const {
        std::string s;
        for (const auto& line : lines) s += line + "\n";
        return s;
    }
};

} // namespace engine::test
