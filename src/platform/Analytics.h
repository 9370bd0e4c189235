// Where analytics and attribution events go. The game gives the services that report events a
// pointer to one of these at start; the desktop build appends them to a file in the data folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class Analytics {
public:
    virtual ~Analytics() = default;
    // One event with its parameters (an object; may be empty).
    virtual void Track(const std::string& name, const nlohmann::json& params) = 0;
};

class NoAnalytics : public Analytics {
public:
    void Track(const std::string&, const nlohmann::json&) override {}
};

} // namespace platform
