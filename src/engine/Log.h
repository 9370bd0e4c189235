// The engine's log. Every line goes to the listeners (the trace records them) and, unless
// silenced, to standard error. Game code writes its debug lines through its own debug log,
// which only forwards them in development builds.
#pragma once

#include <string>

#include "engine/Event.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    void Info(const std::string& text) { Write(LogLevel::Info, text); }
    void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
    void Error(const std::string& text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, const std::string& text);

    bool echoToStderr = true; // headless tools may turn the console echo off
    Event<LogLevel, const std::string&> onLine;
};

} // namespace engine
