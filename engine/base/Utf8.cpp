/*
 * Converts text between UTF-8, UTF-32 and UTF-16 without failing on bad input. Everything that
 * reads UTF-8 steps through it with decode(), which reports how many bytes to advance, and
 * everything that builds UTF-8 code point by code point goes through append(). Both put U+FFFD in
 * place of what cannot be encoded, so the converters need no error path of their own.
 */
#include "engine/base/Utf8.h"

namespace eng {

namespace {

bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

}  // namespace

// The lead byte gives the sequence length and the top bits, and each further byte adds six. E2 82
// AC starts at 0x02, becomes 0x82, then 0x20AC. On failure length covers only the bytes accepted
// so far: E2 82 41 returns length 2, and the next call reads 41 as "A".
bool Utf8::decode(const char* p, std::size_t available, char32_t& cp, std::size_t& length) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = s[0];
    length = 1;
    if (lead < 0x80) {
        cp = lead;
        return true;
    }
    std::size_t expected;
    char32_t value;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only spell values below 0x80. They end in the last
    // branch with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        value = lead & 0x0F;
        // E0 9F BF would be 0x7FF, which fits in two bytes.
        if (lead == 0xE0) lo = 0xA0;
        // ED A0 80 would be 0xD800, the first surrogate.
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        value = lead & 0x07;
        // F0 8F BF BF would be 0xFFFF, which fits in three bytes.
        if (lead == 0xF0) lo = 0x90;
        // F4 90 80 80 would be 0x110000.
        if (lead == 0xF4) hi = 0x8F;
    } else {
        cp = kReplacement;
        return false;
    }
    while (length < expected) {
        // The bound is tested before the byte is read, so a sequence cut off at the end of the
        // buffer never reads past it.
        if (length >= available || s[length] < lo || s[length] > hi) {
            cp = kReplacement;
            return false;
        }
        value = (value << 6) | (s[length] & 0x3F);
        // The narrowed range holds for the second byte only.
        lo = 0x80;
        hi = 0xBF;
        ++length;
    }
    cp = value;
    return true;
}

void Utf8::append(char32_t cp, std::string& out) {
    if (isSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // U+1F600 comes out as F0 9F 98 80.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Utf8::isValid(const std::string& text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs, most of any text, without the decoder.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t length;
        if (!decode(text.data() + i, n - i, cp, length)) return false;
        i += length;
    }
    return true;
}

std::string Utf8::sanitized(const std::string& text) {
    if (isValid(text)) return text;
    std::string out;
    // The spare bytes allow for growth: one bad byte becomes the three bytes of U+FFFD.
    out.reserve(text.size() + 8);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t cp;
        std::size_t length;
        if (decode(text.data() + i, n - i, cp, length)) {
            out.append(text, i, length);
        } else {
            append(kReplacement, out);
        }
        i += length;
    }
    return out;
}

std::u32string Utf8::toUtf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t cp;
        std::size_t length;
        // The result can be ignored because cp is already U+FFFD on failure.
        decode(text.data() + i, n - i, cp, length);
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string Utf8::fromUtf32(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) append(cp, out);
    return out;
}

std::u16string Utf8::toUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t cp;
        std::size_t length;
        decode(text.data() + i, n - i, cp, length);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string Utf8::fromUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // The bound on i + 1 keeps a high surrogate at the very end from looking past the text; it
        // goes to append() alone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        append(cp, out);  // a lone surrogate comes out as U+FFFD
    }
    return out;
}

}  // namespace eng
