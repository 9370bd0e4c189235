// Floating-point numbers to and from text with std::from_chars / std::to_chars rules, also
// where the standard library lacks their floating-point forms (the browser build's).
//
// Reading: no white space, no '+', no hex, independent of the locale. Without the standard
// form the longest decimal number at the start is found here and converted by strtod, whose
// decimal point is '.' in the C locale the game runs in (and always, in the browser's C
// library); infinities and NaNs are refused as not a number, which every caller does anyway.
//
// Writing: the shortest text that reads back as the same value. Without the standard form the
// digits are found by trying each precision in turn, plainly and with an exponent.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

namespace chars_detail {

// The stand-ins, built everywhere so that they can be checked against the standard forms.
inline std::from_chars_result ScanDouble(const char* first, const char* last, double& value) {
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
    if (errno == ERANGE && (v > 1.0 || v < -1.0)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc()};
}

// As std::to_chars without a format: the fewest digits that read back as `value`, written
// plainly or with an exponent, whichever is shorter (plainly on a tie).
template <class T>
std::string ShortestByPrecision(T value) {
    auto readsBack = [value](const char* text) { return static_cast<T>(std::strtod(text, nullptr)) == value; };
    char buf[400];
    std::string best;
    for (int digits = 0; digits <= 17; ++digits) {
        const int n = std::snprintf(buf, sizeof buf, "%.*e", digits, static_cast<double>(value));
        if (n > 0 && n < static_cast<int>(sizeof buf) && readsBack(buf)) {
            best.assign(buf, static_cast<size_t>(n));
            break;
        }
    }
    const double magnitude = value < 0 ? -static_cast<double>(value) : static_cast<double>(value);
    if (magnitude < 1e64) {
        for (int decimals = 0; decimals <= 24; ++decimals) {
            const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
            if (n <= 0 || n >= static_cast<int>(sizeof buf)) break;
            if (!readsBack(buf)) continue;
            if (best.empty() || static_cast<size_t>(n) <= best.size()) best.assign(buf, static_cast<size_t>(n));
            break;
        }
    }
    return best;
}

} // namespace chars_detail

inline std::from_chars_result FromCharsDouble(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return chars_detail::ScanDouble(first, last, value);
#endif
}

// The shortest text that reads back as `value` ("0.012", "1e-05"); "" when there is none.
template <class T>
std::string ShortestText(T value) {
#if defined(__cpp_lib_to_chars)
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
#else
    return chars_detail::ShortestByPrecision(value);
#endif
}

} // namespace engine
