#pragma once

#include <cstddef>
#include <string>

namespace eng {

// MD5 (RFC 1321) through libcrypto. Used for cache file names, not security.
class Md5 {
public:
    // 32 lowercase hex digits; "" if the digest is unavailable.
    static std::string hexDigest(const void* data, std::size_t size);
    static std::string hexDigest(const std::string& text) { return hexDigest(text.data(), text.size()); }
};

}  // namespace eng
