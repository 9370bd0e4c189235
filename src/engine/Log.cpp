/*
 * Prints a line to standard error with its level's prefix; listeners get it unprefixed, even with
 * echo off.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, const std::string& text) {
    if (echoToStderr) {
        const char* prefix = level == LogLevel::Info ? "" : (level == LogLevel::Warning ? "warning: " : "error: ");
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    }
    onLine.Raise(level, text);
}

} // namespace engine
