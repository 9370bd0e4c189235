// The entry point every fuzz target defines. With -DTL_FUZZ=ON the targets link against
// libFuzzer, which calls it with generated inputs; in the ordinary build each target links
// against Replay.cpp instead, which calls it once for every file of the corpora it is given,
// so crash inputs kept under fuzz/regressions/ are replayed by the test suite on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
#define TL_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A check that holds for every input; a violation aborts so the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

} // namespace fuzz
