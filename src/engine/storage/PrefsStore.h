// The game's preferences: typed key-value pairs (int, float, bool, string) kept encrypted in one
// file of the data folder (layout in PrefsFormat.h). Sets and deletes only change memory;
// Save() writes the whole store crash-safely (AtomicFile.h), on the spot or, given a writer,
// by handing the sealed bytes to it (FileWriter.h) so the disk never holds the caller's frame.
//
// Reading a key with a getter of another type than it was stored with gives the default, as
// for a missing key: GetInt on a float never rounds, GetBool on an int never guesses.
//
// A file that cannot be used (unreadable, truncated, foreign, a newer format, tampered, the
// wrong key, unexpected contents) is never overwritten: Open moves it aside under a new name,
// says so through the log, and the store starts from defaults. If it cannot be moved, saving
// stays off for this session so the file is left as it is.
//
// OpenReadOnly is for tools that show the store (a state dump): it reads the same way but
// changes nothing on disk, whatever it finds, and leaves saving off.
//
// One store per file and per process; not for use from several threads at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/AtomicFile.h"
#include "engine/storage/FileWriter.h"
#include "engine/storage/PrefsFormat.h"
#include "engine/storage/PrefsKey.h"

namespace engine {

class PrefsStore {
public:
    using LogFn = std::function<void(const std::string&)>;
    using Value = PrefsValue;

    enum class OpenResult {
        Loaded,    // the file was read
        Missing,   // no file yet; starting from defaults
        KeptAside, // the file was unusable and has been moved aside; starting from defaults
        Failed,    // no key, or an unusable file could not be moved (or, read-only, was left
                   // in place); saving is off
    };

    static constexpr std::size_t kMaxFileSize = 16u << 20; // bytes; larger files are not ours

    explicit PrefsStore(LogFn log = nullptr)
        : _log(std::move(log)) {}
    // Waits for the saves it handed to a writer, whose reports call back into the store.
    ~PrefsStore() {
        if (_writer) _writer->Wait();
    }
    PrefsStore(const PrefsStore&) = default; // tests read a store back from the disk by value
    PrefsStore& operator=(const PrefsStore&) = default;

    void SetLog(LogFn log) { _log = std::move(log); }
    void SetFileHooks(FileHooks hooks) { _hooks = std::move(hooks); }
    // Saves go through `writer` from now on (null: written on the spot). The writer must
    // outlive the store's saves; its reports (a failure logged, SetOnSaved's call) come from
    // its Poll and Wait.
    void SetWriter(FileWriter* writer) { _writer = writer; }
    FileWriter* writer() const { return _writer; }
    // Called after every save that put the new file in place (also when only the folder's
    // flush failed). Storage that lives in memory until
    // it is copied out (the browser's) persists itself from here.
    void SetOnSaved(std::function<void()> onSaved) { _onSaved = std::move(onSaved); }
    // Called when a save handed to the writer fails there (a full disk, a folder turned
    // read-only): Save had already said true, so this is the caller's only word of it.
    void SetOnWriteFailed(std::function<void()> onWriteFailed) { _onWriteFailed = std::move(onWriteFailed); }

    // Forgets what is in memory and reads `path` with `key`; every outcome is logged.
    OpenResult Open(const std::string& path, const PrefsKey& key);
    // As Open, but never writes, moves, creates or removes anything (not even the temporaries
    // an interrupted save left): an unusable file gives Failed with the store at defaults.
    // Saving stays off, so Save() always fails. Every outcome is logged.
    OpenResult OpenReadOnly(const std::string& path, const PrefsKey& key);
    // Writes everything to the file. False (and logged) when the save did not complete; the
    // file then still holds the last saved state, except when only the final flush of the
    // folder failed: the new file is in place but might not survive a power cut.
    // With a writer, the whole file is made here and handed over: true means it is in the
    // writer's line, and a write that fails there is logged when the writer reports it.
    bool Save();

    // Setters return false, changing nothing, when the key or text is not valid UTF-8.
    bool SetInt(const std::string& key, int value) { return Set(key, Value(std::int32_t{value})); }
    bool SetFloat(const std::string& key, float value) { return Set(key, Value(value)); }
    bool SetBool(const std::string& key, bool value) { return Set(key, Value(value)); }
    bool SetString(const std::string& key, const std::string& value) { return Set(key, Value(value)); }

    int GetInt(const std::string& key, int defaultValue) const { return Get<std::int32_t>(key, defaultValue); }
    float GetFloat(const std::string& key, float defaultValue) const { return Get<float>(key, defaultValue); }
    bool GetBool(const std::string& key, bool defaultValue) const { return Get<bool>(key, defaultValue); }
    std::string GetString(const std::string& key, const std::string& defaultValue) const {
        return Get<std::string>(key, defaultValue);
    }

    bool HasKey(const std::string& key) const { return _values.count(key) != 0; }
    bool DeleteKey(const std::string& key) { return _values.erase(key) != 0; } // false if there was none
    void DeleteAll() { _values.clear(); }

    std::vector<std::string> Keys() const; // sorted
    // Every key with its typed value, for dumps; use PrefsTypeName for the type's name.
    const PrefsValues& Values() const { return _values; }

    const std::string& Path() const { return _path; }
    bool CanSave() const { return _canSave; }

private:
    void Reset(const std::string& path, const PrefsKey& key); // forgets everything, saving off
    void Saved(const FileWriter::Outcome& outcome, const std::string& path); // a write's report
    // What reading the file found: Loaded and Missing as in OpenResult, anything else an
    // unusable file, with `reason` saying why.
    OpenResult Read(const std::string& path, const PrefsKey& key, std::string& reason);
    bool Set(const std::string& key, Value value);
    template <class T>
    T Get(const std::string& key, const T& defaultValue) const {
        const auto it = _values.find(key);
        if (it == _values.end()) return defaultValue;
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : defaultValue;
    }
    void Say(const std::string& text) const {
        if (_log) _log(text);
    }

    LogFn _log;
    FileHooks _hooks;
    std::function<void()> _onSaved;
    std::function<void()> _onWriteFailed;
    FileWriter* _writer = nullptr;
    std::string _path;
    PrefsKey _key;
    PrefsValues _values;
    bool _canSave = false;  // off until Open, and when an unusable file is still in place
    bool _readOnly = false; // opened with OpenReadOnly
};

} // namespace engine
