// Lengths around MD5's 64-byte blocks and its 56-byte tail limit, where a
// hand-written digest goes wrong first (the libcrypto one is checked the same way).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Base64.h"
#include "engine/network/Md5.h"

namespace {

TEST(Md5, DigestsAcrossTheBlockBoundaries) {
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"},  {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},  {119, "e84905d4214f4d1ca56c2cdcc152b143"},
        {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes(c.first);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
        EXPECT_EQ(eng::Md5::hexDigest(bytes.data(), bytes.size()), c.second) << c.first << " bytes";
    }
}

TEST(Base64, EveryLengthRoundTrips) {
    std::vector<unsigned char> bytes;
    for (int n = 0; n < 70; ++n) {
        std::vector<unsigned char> back;
        ASSERT_TRUE(eng::Base64::decode(eng::Base64::encode(bytes), back)) << n;
        EXPECT_EQ(back, bytes) << n;
        bytes.push_back(static_cast<unsigned char>(n * 37 + 11));
    }
}

}  // namespace
