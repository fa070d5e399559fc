#pragma once
// Emscripten 3.1.6's libc++ has integer <charconv> only. The browser build
// force-includes this header: the floating-point from_chars/to_chars the
// engine uses, on strtod/snprintf (the locale there is always "C").
#ifdef __EMSCRIPTEN__

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    // from_chars takes no leading spaces, no '+' and no hex without a format.
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
        return {first, errc::invalid_argument};
    std::string text(first, last);
    const std::size_t x = text.find_first_of("xX");
    if (x != std::string::npos) text.resize(x > 0 ? x - 1 : 0);  // "0x..." reads as "0"
    char* stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    if (stop == text.c_str()) return {first, errc::invalid_argument};
    value = v;
    return {first + (stop - text.c_str()), errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    double v = 0;
    from_chars_result r = from_chars(first, last, v);
    if (r.ec == errc()) value = static_cast<float>(v);
    return r;
}

// Shortest text that reads back as the same value, like to_chars.
inline to_chars_result to_chars(char* first, char* last, double value) {
    char buf[40];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return {first + n, errc()};
}

inline to_chars_result to_chars(char* first, char* last, float value) {
    char buf[40];
    int n = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return {first + n, errc()};
}

}  // namespace std

#endif
