// The preferences file with a fixed key: whatever bytes are on the disk, the reader refuses or
// accepts without reading out of bounds, and what it accepts seals and reads back the same.
#include "FuzzTarget.h"
#include "engine/storage/PrefsFormat.h"
#include "engine/storage/PrefsKey.h"

#include <sodium.h>

#include <cstring>

namespace {

engine::PrefsKey FixedKey() {
    unsigned char bytes[engine::PrefsKey::kSize];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    return engine::PrefsKey::FromBytes(bytes);
}

} // namespace

TL_FUZZ_TARGET {
    static const bool ready = sodium_init() >= 0;
    fuzz::Check(ready, "libsodium starts");
    static const engine::PrefsKey key = FixedKey();

    // As a file: mostly refused by its authentication.
    const engine::PrefsFileResult file = engine::ParsePrefsFile({data, size}, key);
    fuzz::Check(file.fault == engine::PrefsFileFault::None || file.values.empty(), "a refused file gives no values");

    // As the plaintext inside an authentic file: the strict reader, then a round trip.
    engine::PrefsValues values;
    std::string error;
    if (engine::DecodePrefsJson(fuzz::Text(data, size), values, &error)) {
        std::string text;
        fuzz::Check(engine::EncodePrefsJson(values, text, &error), "decoded values encode again");
        const std::vector<unsigned char> sealed = engine::SealPrefsFile(text, key);
        const engine::PrefsFileResult back = engine::ParsePrefsFile(sealed, key);
        fuzz::Check(back.fault == engine::PrefsFileFault::None, "a sealed file reads back");
        fuzz::Check(back.values.size() == values.size(), "the same keys read back");
        for (const auto& [k, v] : values) {
            const auto it = back.values.find(k);
            fuzz::Check(it != back.values.end() && it->second.index() == v.index(), "the same types read back");
            if (const float* f = std::get_if<float>(&v)) {
                const float g = std::get<float>(it->second);
                fuzz::Check(std::memcmp(f, &g, sizeof g) == 0 || (*f != *f && g != g), "the same float reads back");
            } else {
                fuzz::Check(it->second == v, "the same value reads back");
            }
        }
    } else {
        fuzz::Check(!error.empty(), "a refusal says why");
    }
    return 0;
}
