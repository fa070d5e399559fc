/*
 * Hashes a buffer with libcrypto's one-shot call and spells the result in hex; on failure it
 * returns an empty string and logs once per process.
 */
#include "engine/network/Md5.h"

#include <openssl/evp.h>

#include "engine/base/Log.h"

namespace eng {

std::string Md5::hexDigest(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            log("md5: digest unavailable in this crypto library");
        }
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0x3a gives "3a", so 16 bytes give 32 digits.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace eng
