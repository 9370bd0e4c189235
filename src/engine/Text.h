// Small text helpers shared across the layers.
#pragma once

#include <cctype>
#include <string>

namespace engine {

// `s` without the blanks (spaces, tabs, line ends) at either end.
inline std::string Trimmed(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The text in capitals (ASCII letters; other bytes are kept).
inline std::string Uppercased(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace engine
