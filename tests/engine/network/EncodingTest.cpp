#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Base64.h"
#include "engine/network/Md5.h"

using eng::Base64;
using eng::Md5;

namespace {

std::string asText(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, Rfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(Base64::encode(std::string(v.first)), v.second);
        std::vector<unsigned char> decoded;
        ASSERT_TRUE(Base64::decode(v.second, decoded));
        EXPECT_EQ(asText(decoded), v.first);
    }
}

TEST(Base64, BinaryRoundTripKeepsEveryByteValue) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(i));
    bytes.push_back(0);  // trailing zero byte must survive the padding arithmetic
    std::string text = Base64::encode(bytes);
    std::vector<unsigned char> back;
    ASSERT_TRUE(Base64::decode(text, back));
    EXPECT_EQ(back, bytes);
}

TEST(Base64, MalformedInputIsReportedAndLeavesNothing) {
    const char* invalid[] = {
        "Zg",        // not a multiple of four
        "Zg=",       // truncated padding
        "Z===",      // too much padding
        "Zm9v!A==",  // outside the alphabet
        "Zg==Zg==",  // padding in the middle
        "Zh==",      // non-zero bits after the last byte
        "Zm9=",      // same, one padding character
        "Zm 9v",     // blank inside
        "Zm9v\n",    // line break without asking for it
        "Zm-_",      // URL-safe alphabet is not this one
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        std::vector<unsigned char> out = {1, 2, 3};
        EXPECT_FALSE(Base64::decode(text, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(Base64, LineBreaksSkippedOnlyWhenAsked) {
    std::vector<unsigned char> out;
    ASSERT_TRUE(Base64::decode("Zm9v\r\nYmFy\n", out, Base64::LineBreaks::Skip));
    EXPECT_EQ(asText(out), "foobar");
    // Skipping line breaks does not make other blanks acceptable.
    EXPECT_FALSE(Base64::decode("Zm9v YmFy", out, Base64::LineBreaks::Skip));
}

TEST(Md5, Rfc1321VectorsAsLowercaseHex) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(Md5::hexDigest(std::string(v.first)), v.second);
    }
}

TEST(Md5, HashesEmbeddedZeroBytes) {
    const char data[] = {'a', '\0', 'b'};
    std::string digest = Md5::hexDigest(data, sizeof data);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_NE(digest, Md5::hexDigest(std::string("a")));
    EXPECT_NE(digest, Md5::hexDigest(std::string("ab")));
}

}  // namespace
