#include <gtest/gtest.h>

#include <string>

#include "engine/jni/JniHelper.h"

namespace {

using eng::JniHelper;

// Standard UTF-8 in, UTF-16 out: characters outside the BMP become surrogate
// pairs, broken input becomes U+FFFD (one per broken sequence) and never
// swallows the character after it.
TEST(JniHelperTest, Utf8ToUtf16) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ascii", "sendMSG", u"sendMSG"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"three bytes", "\xE9\xB1\xBC", u"\u9C7C"},
        {"four bytes", "a\xF0\x9F\xA6\x81z", u"a\xD83E\xDD81z"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"empty", "", u""},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray continuation", "a\x80\x80z", u"a\uFFFDz"},
        {"truncated at end", "a\xF0\x9F\xA6", u"a\uFFFD"},
        {"truncated before ascii", "\xE9\xB1z", u"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"invalid lead",
         "\xFF"
         "a",
         u"\uFFFDa"},
    };
    for (const Case& c : cases) EXPECT_EQ(JniHelper::utf8ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(JniHelperTest, Utf16ToUtf8) {
    EXPECT_EQ(JniHelper::utf16ToUtf8(u"a\xD83E\xDD81\u9C7C\u00E9"), "a\xF0\x9F\xA6\x81\xE9\xB1\xBC\xC3\xA9");
    // Lone surrogates (Java strings may hold them) become U+FFFD.
    EXPECT_EQ(JniHelper::utf16ToUtf8(u"\xD83E"
                                     "a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(JniHelper::utf16ToUtf8(u"\xDD81"), "\xEF\xBF\xBD");
    // Round trip over every plane boundary.
    for (char32_t cp : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::u16string units = cp >= 0x10000 ? std::u16string{char16_t(0xD800 + ((cp - 0x10000) >> 10)),
                                                              char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))}
                                             : std::u16string{char16_t(cp)};
        EXPECT_EQ(JniHelper::utf8ToUtf16(JniHelper::utf16ToUtf8(units)), units) << std::hex << cp;
    }
}

TEST(JniHelperTest, WithoutAVmEverythingFailsSoftly) {
    JniHelper::reset();
    EXPECT_EQ(JniHelper::getEnv(), nullptr);
    EXPECT_EQ(JniHelper::findClass("com/varnelo/tuppo/TuppoActivity"), nullptr);
    eng::JniMethodInfo info;
    EXPECT_FALSE(
        JniHelper::getStaticMethodInfo(info, "com/varnelo/tuppo/TuppoActivity", "isNetWorkOk", "()Z"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_FALSE(JniHelper::cacheClassLoaderOf("com/varnelo/tuppo/TuppoActivity"));
}

}  // namespace
