#include "engine/network/Base64.h"

#ifndef __EMSCRIPTEN__
#include <openssl/evp.h>
#endif

#include <climits>

namespace eng {

namespace {

// 0..63 for alphabet characters, -1 otherwise.
int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool Base64::decode(const std::string& in, std::vector<unsigned char>& out, LineBreaks lineBreaks) {
    return decode(in.data(), in.size(), out, lineBreaks);
}

bool Base64::decode(const char* data, std::size_t size, std::vector<unsigned char>& out,
                    LineBreaks lineBreaks) {
    out.clear();
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (lineBreaks == LineBreaks::Skip && (c == '\r' || c == '\n')) continue;
        text.push_back(c);
    }
    if (text.empty()) return true;
    // libcrypto decodes leniently (it skips blanks, accepts stray padding);
    // validate first so malformed input is reported, not guessed at.
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(INT_MAX)) return false;
    std::size_t padding = 0;
    if (text[text.size() - 1] == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (sextet(static_cast<unsigned char>(text[i])) < 0) return false;
    }
    // The bits beyond the last whole byte must be zero (canonical encoding).
    if (padding > 0) {
        int last = sextet(static_cast<unsigned char>(text[text.size() - padding - 1]));
        int unusedMask = padding == 2 ? 0x0f : 0x03;
        if (last & unusedMask) return false;
    }

    out.resize(text.size() / 4 * 3);
#ifdef __EMSCRIPTEN__
    // No OpenSSL in the browser build; the text is already validated above.
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned int bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = text[i + k] == '=' ? 0 : sextet(static_cast<unsigned char>(text[i + k]));
            bits = (bits << 6) | static_cast<unsigned int>(v);
        }
        out[at++] = static_cast<unsigned char>(bits >> 16);
        out[at++] = static_cast<unsigned char>(bits >> 8);
        out[at++] = static_cast<unsigned char>(bits);
    }
#else
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) != out.size()) {
        out.clear();
        return false;
    }
#endif
    out.resize(out.size() - padding);
    return true;
}

std::string Base64::encode(const unsigned char* data, std::size_t size) {
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX / 4 * 3)) return std::string();
#ifdef __EMSCRIPTEN__
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t n = size - i < 3 ? size - i : 3;
        unsigned int bits = static_cast<unsigned int>(data[i]) << 16;
        if (n > 1) bits |= static_cast<unsigned int>(data[i + 1]) << 8;
        if (n > 2) bits |= data[i + 2];
        out.push_back(kAlphabet[(bits >> 18) & 63]);
        out.push_back(kAlphabet[(bits >> 12) & 63]);
        out.push_back(n > 1 ? kAlphabet[(bits >> 6) & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[bits & 63] : '=');
    }
    return out;
#else
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
#endif
}

}  // namespace eng
