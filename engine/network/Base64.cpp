/*
 * Converts between Base64 text and bytes, leaving the bulk work to libcrypto. decode() optionally
 * drops line breaks, checks length, alphabet and padding itself, and only then calls
 * EVP_DecodeBlock. A failed decode leaves the output empty.
 */
#include "engine/network/Base64.h"

#include <openssl/evp.h>

#include <climits>

namespace eng {

namespace {

// 0..63 for alphabet characters, -1 otherwise.
int sextet(unsigned char c) {
    // The ranges follow each other: a to z give 26 to 51, and 0 to 9 give 52 to 61.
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
    // The text has at least four characters here, so both lookups are in range. Misplaced padding
    // fails in the loop below: A=== counts as two, which leaves a = among the characters checked.
    std::size_t padding = 0;
    if (text[text.size() - 1] == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (sextet(static_cast<unsigned char>(text[i])) < 0) return false;
    }
    // The bits beyond the last whole byte must be zero (canonical encoding).
    if (padding > 0) {
        int last = sextet(static_cast<unsigned char>(text[text.size() - padding - 1]));
        // Two characters carry 12 bits for one byte, leaving 4 spare; three carry 18 bits for two
        // bytes, leaving 2. QQ== passes because Q is 16, while QR== fails because R is 17.
        int unusedMask = padding == 2 ? 0x0f : 0x03;
        if (last & unusedMask) return false;
    }

    out.resize(text.size() / 4 * 3);
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) != out.size()) {
        out.clear();
        return false;
    }
    // EVP_DecodeBlock counts padding as zero bytes: QQ== yields 3, trimmed here to 1.
    out.resize(out.size() - padding);
    return true;
}

std::string Base64::encode(const unsigned char* data, std::size_t size) {
    // The limit keeps both the input size and the encoded length within int.
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX / 4 * 3)) return std::string();
    // One extra byte for the terminating zero EVP_EncodeBlock writes: 5 input bytes need 8 + 1,
    // cut back to 8 below.
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

}  // namespace eng
