/*
 * Converts between bytes and Base64 text, four characters for three bytes. Decoding first drops
 * line breaks if asked, then checks the length, strips the padding and feeds six bits per
 * character into an accumulator that gives up a byte whenever it holds eight. The result is built
 * aside and swapped in at the end, so a failure leaves the output empty.
 */
#include "engine/base/Base64.h"

#include <climits>

namespace eng {

namespace {

// The position of a character is its six-bit value, so this order must match sextet().
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
    // From here the text has at least four characters, so looking at the last two stays in range.
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // At most two '=' are stripped. One anywhere else, as in "ab=c" or "A===", stays among the
    // digits and is turned down by sextet().
    std::size_t padding = 0;
    if (text[text.size() - 1] == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    const std::size_t digits = text.size() - padding;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned int accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int value = sextet(static_cast<unsigned char>(text[i]));
        if (value < 0) return false;
        // Old high bits fall off the unsigned accumulator, which does no harm because at most the
        // low 12 bits are still needed. "TWE=" has the values 19, 22 and 4: the first two give
        // 1238, and 1238 >> 4 is 77 ('M'); the third gives 'a' and leaves two zero bits. "TWF="
        // would leave 01 and be refused.
        accumulator = (accumulator << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xff));
        }
    }
    // The bits beyond the last whole byte must be zero (canonical encoding).
    if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0) return false;
    out.swap(bytes);
    return true;
}

std::string Base64::encode(const unsigned char* data, std::size_t size) {
    // The limit keeps the encoded length within an int. Oversized input gives the same empty
    // string as empty input.
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX / 4 * 3)) return std::string();
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        // The last block may hold one or two bytes; its missing bytes count as zero bits and '='
        // replaces the characters they would fill. "Ma" gives "TWE=".
        const std::size_t n = size - i < 3 ? size - i : 3;
        unsigned int block = static_cast<unsigned int>(data[i]) << 16;
        if (n > 1) block |= static_cast<unsigned int>(data[i + 1]) << 8;
        if (n > 2) block |= data[i + 2];
        out.push_back(kAlphabet[(block >> 18) & 63]);
        out.push_back(kAlphabet[(block >> 12) & 63]);
        out.push_back(n > 1 ? kAlphabet[(block >> 6) & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[block & 63] : '=');
    }
    return out;
}

}  // namespace eng
