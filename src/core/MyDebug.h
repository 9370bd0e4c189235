// The game's debug log: lines reach the engine's log only in development builds. The colour
// variants exist for call sites that want to stand out; they add no markup.
#pragma once

#include <string>

class MyDebug {
public:
    static void Log(const std::string& text);
    static void LogRed(const std::string& text) { Log(text); }
    static void LogBlue(const std::string& text) { Log(text); }
    static void LogGreen(const std::string& text) { Log(text); }
    static void LogWhite(const std::string& text) { Log(text); }
    static void LogGray(const std::string& text) { Log(text); }
};
