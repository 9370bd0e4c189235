// Floating-point numbers to and from text with std::from_chars / std::to_chars rules, also
// where the standard library lacks their floating-point forms (the browser build's).
//
// Reading: no white space, no '+', no hex, independent of the locale. Without the standard
// form the longest decimal number at the start is found here and converted by strtod, whose
// decimal point in that C library is always '.'; infinities and NaNs are refused as not a
// number, which every caller does with them anyway.
//
// Writing: the shortest text that reads back as the same value. Without the standard form the
// digits are found by trying each precision in turn.
#pragma once

#include <charconv>
#include <system_error>

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif
#include <string>

namespace engine {

inline std::from_chars_result FromCharsDouble(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    auto digits = [last](const char*& p) {
        const char* from = p;
        while (p < last && *p >= '0' && *p <= '9') ++p;
        return p != from;
    };
    const char* p = first;
    if (p < last && *p == '-') ++p;
    bool any = digits(p);
    if (p < last && *p == '.') {
        ++p;
        any = digits(p) || any;
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (digits(q)) p = q;
    }
    const std::string text(first, p);
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc()};
#endif
}

// The shortest text that reads back as `value` ("0.012", "1e-05"); "" when there is none.
template <class T>
std::string ShortestText(T value) {
    char buf[64];
#if defined(__cpp_lib_to_chars)
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
#else
    for (int precision = 1; precision <= 17; ++precision) {
        const int n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (n <= 0 || n >= static_cast<int>(sizeof buf)) return {};
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) return std::string(buf, static_cast<size_t>(n));
    }
    return {};
#endif
}

} // namespace engine
