#pragma once

#include <cstddef>
#include <string>

namespace eng {

// The one place text changes encoding. Ill-formed UTF-8 is handled the way
// Unicode recommends (and Java and browsers do): each maximal ill-formed
// subpart becomes one U+FFFD, so a broken sequence never swallows the
// character after it. Readers that must refuse bad text ask isValid().
class Utf8 {
public:
    static constexpr char32_t kReplacement = 0xFFFD;

    // Decodes the character at p (available > 0). Always sets `length` to the
    // bytes to step over (at least 1); false for an ill-formed sequence, with
    // `cp` set to U+FFFD.
    static bool decode(const char* p, std::size_t available, char32_t& cp, std::size_t& length);
    // Appends a code point; surrogates and values past U+10FFFF become U+FFFD.
    static void append(char32_t cp, std::string& out);

    static bool isValid(const std::string& text);
    // The text with every ill-formed subpart replaced.
    static std::string sanitized(const std::string& text);

    static std::u32string toUtf32(const std::string& text);
    static std::string fromUtf32(const std::u32string& text);
    // Characters outside the BMP become surrogate pairs.
    static std::u16string toUtf16(const std::string& text);
    // Lone surrogates (Java strings may hold them) become U+FFFD.
    static std::string fromUtf16(const std::u16string& text);
};

}  // namespace eng
