#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// Base64 of RFC 4648 (standard alphabet, '=' padding), the same on every platform.
class Base64 {
public:
    enum class LineBreaks { Reject, Skip };

    // Strict: the length must be a multiple of four, padding only at the end,
    // unused bits zero, nothing outside the alphabet (CR/LF are skipped when
    // asked, for encoders that wrap lines). On failure `out` is emptied and
    // false returned.
    static bool decode(const std::string& in, std::vector<unsigned char>& out,
                       LineBreaks lineBreaks = LineBreaks::Reject);
    static bool decode(const char* data, std::size_t size, std::vector<unsigned char>& out,
                       LineBreaks lineBreaks = LineBreaks::Reject);

    static std::string encode(const unsigned char* data, std::size_t size);
    static std::string encode(const std::vector<unsigned char>& data) {
        return encode(data.data(), data.size());
    }
    static std::string encode(const std::string& data) {
        return encode(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    }
};

}  // namespace eng
