/*
 * Holds preferences in memory and moves them to and from one encrypted file. Opening clears the
 * old state first, then reads and parses the file. Only the read-write open may turn saving on,
 * and only once no unusable file is left at the path. Saving encodes all values, seals them and
 * passes the bytes to a file writer, whose report comes back through one shared handler.
 */
#include "engine/storage/PrefsStore.h"

#include <sodium.h>

namespace engine {

// Runs before each read and on both no-key exits, so values from an earlier file can't mix with
// the new one. It turns saving off, so Open must set _canSave after Read, not before.
void PrefsStore::Reset(const std::string& path, const PrefsKey& key) {
    _path = path;
    _key = key;
    _values.clear();
    _canSave = false;
}

PrefsStore::OpenResult PrefsStore::Read(const std::string& path, const PrefsKey& key, std::string& reason) {
    Reset(path, key);

    std::vector<unsigned char> bytes;
    switch (ReadWholeFile(path, kMaxFileSize, bytes, &reason, Links::Refuse)) { // the data folder holds no links
    case ReadStatus::Missing: return OpenResult::Missing;
    case ReadStatus::Ok: {
        PrefsFileResult parsed = ParsePrefsFile(bytes, _key);
        // Wiped before the fault is checked, so the loaded and the failed outcome both leave the
        // buffer zeroed.
        sodium_memzero(bytes.data(), bytes.size());
        if (parsed.fault == PrefsFileFault::None) {
            _values = std::move(parsed.values);
            return OpenResult::Loaded;
        }
        reason = parsed.reason;
        return OpenResult::Failed;
    }
    case ReadStatus::Failed: break;
    }
    return OpenResult::Failed;
}

PrefsStore::OpenResult PrefsStore::Open(const std::string& path, const PrefsKey& key) {
    // Cleared before the key check so that a later refused Save gives the right reason, even when
    // this open ends early.
    _readOnly = false;
    // Without a key the function returns before any disk work, so even a good file is neither read
    // nor moved aside.
    if (!key.IsValid()) {
        Reset(path, key);
        Say("Preferences " + path + ": no key; not reading or saving this file; starting from defaults");
        return OpenResult::Failed;
    }

    // What this store handed over must be on the disk before the file is read back, and the
    // writer must not be making a temporary file that the next line would take for a stray.
    if (_writer) _writer->Wait();
    // Only ever partial copies of something saved later or earlier; nothing is lost.
    RemoveStaleTemporaries(path);

    std::string reason;
    switch (Read(path, key, reason)) {
    case OpenResult::Missing:
        _canSave = true;
        Say("Preferences " + path + ": no file yet; starting from defaults");
        return OpenResult::Missing;
    case OpenResult::Loaded:
        _canSave = true;
        Say("Preferences " + path + ": loaded " + std::to_string(_values.size()) + " values");
        return OpenResult::Loaded;
    default: break;
    }

    std::string why;
    // An empty name means the move failed. Saving then stays off, as Read left it, and the next
    // Save can't overwrite the file.
    const std::string aside = KeepAside(path, _hooks, &why);
    if (aside.empty()) {
        Say("Preferences " + path + ": " + reason + "; " + why +
            "; starting from defaults, and saving is off so the file stays as it is");
        return OpenResult::Failed;
    }
    _canSave = true;
    Say("Preferences " + path + ": " + reason + "; kept aside as " + aside + "; starting from defaults");
    return OpenResult::KeptAside;
}

// Waits for the writer like Open, so earlier saves are read back, but skips the removal of
// temporaries and the move aside. Read never yields KeptAside, so the result is Loaded, Missing or
// Failed.
PrefsStore::OpenResult PrefsStore::OpenReadOnly(const std::string& path, const PrefsKey& key) {
    if (_writer) _writer->Wait();
    _readOnly = true;
    if (!key.IsValid()) {
        Reset(path, key);
        Say("Preferences " + path + " (read-only): no key; not reading this file; showing defaults");
        return OpenResult::Failed;
    }
    std::string reason;
    const OpenResult result = Read(path, key, reason);
    switch (result) {
    case OpenResult::Missing: Say("Preferences " + path + " (read-only): no file; showing defaults"); break;
    case OpenResult::Loaded:
        Say("Preferences " + path + " (read-only): loaded " + std::to_string(_values.size()) + " values");
        break;
    default: Say("Preferences " + path + " (read-only): " + reason + "; left as it is; showing defaults"); break;
    }
    return result;
}

bool PrefsStore::Save() {
    if (!_canSave) {
        const std::string name = _path.empty() ? std::string("(not opened)") : _path;
        if (_readOnly) Say("Preferences " + name + ": not saved (opened read-only)");
        else Say("Preferences " + name + ": not saved (saving is off; see the message from opening it)");
        return false;
    }
    std::string plaintext;
    std::string why;
    if (!EncodePrefsJson(_values, plaintext, &why)) {
        Say("Preferences " + _path + ": save failed: " + why);
        return false;
    }
    std::vector<unsigned char> file = SealPrefsFile(plaintext, _key);
    // The plain text is wiped before the result is checked, so a failed seal doesn't leave it in
    // memory either.
    sodium_memzero(plaintext.data(), plaintext.size());
    if (file.empty()) {
        Say("Preferences " + _path + ": save failed: cannot encrypt (no secure random source)");
        return false;
    }
    if (_writer) {
        // The path is copied into the report, so its message names the file that was written,
        // whatever _path holds by then.
        _writer->Write(_path, std::move(file), _hooks, [this, path = _path](const FileWriter::Outcome& outcome) {
            Saved(outcome, path);
            if (!outcome.ok && _onWriteFailed) _onWriteFailed();
        });
        return true;
    }
    FileWriter here(FileWriter::Mode::Inline);
    bool saved = false;
    // The report captures locals by reference and `saved` is read right after, so this relies on
    // the report arriving before Write returns.
    here.Write(_path, std::move(file), _hooks, [&](const FileWriter::Outcome& outcome) {
        saved = outcome.ok;
        Saved(outcome, _path);
    });
    return saved;
}

// The two checks are independent: an outcome that is not ok but is in place gets logged and still
// calls _onSaved.
void PrefsStore::Saved(const FileWriter::Outcome& outcome, const std::string& path) {
    if (!outcome.ok) Say("Preferences " + path + ": save failed: " + outcome.error);
    if (outcome.inPlace && _onSaved) _onSaved();
}

std::vector<std::string> PrefsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_values.size());
    for (const auto& entry : _values) keys.push_back(entry.first);
    return keys;
}

// Both checks come before the assignment, so a refused call keeps the old value. An accepted one
// replaces the type too: after SetInt on a key that held a float, GetFloat gives its default.
bool PrefsStore::Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) return false;
    if (const auto* s = std::get_if<std::string>(&value); s && !IsValidUtf8(*s)) return false;
    _values[key] = std::move(value);
    return true;
}

} // namespace engine
