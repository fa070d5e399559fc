/*
 * Runs eng::Utf8 in both directions and compares the results with hand-written literals. Decoding
 * is table driven: a row goes through both decoders, then its UTF-32 text, encoded again, serves
 * as the expected answer for validation and sanitizing. The encoding test starts from UTF-16 and
 * UTF-32 and ends with round trips around the code points where the encoded length changes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Utf8.h"

namespace {

using eng::Utf8;

// Well-formed text converts exactly; each maximal ill-formed subpart becomes
// one U+FFFD, and a broken sequence never swallows the character after it.
TEST(Utf8Test, DecodingToUtf16AndUtf32) {
    // The texts are string objects, not pointers, so that the embedded nul row keeps its length of
    // 3.
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::u32string utf32;
    };
    // E9 announces two more bytes, so in E9 B1 z the first two form one truncated subpart, giving
    // one U+FFFD, and z survives. E0 must be followed by A0 or higher, so in E0 80 AF no byte can
    // join another and three U+FFFD come out. The invalid lead literal is split because the letter
    // a would be read as part of the hex escape.
    const Case cases[] = {
        {"ascii", "sendMSG", u"sendMSG", U"sendMSG"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9", U"caf\u00E9"},
        {"three bytes", "\xE9\xB1\xBC", u"\u9C7C", U"\u9C7C"},
        {"four bytes", "a\xF0\x9F\xA6\x81z", u"a\xD83E\xDD81z", U"a\U0001F981z"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", U"\U0010FFFF"},
        {"empty", "", u"", U""},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u32string(U"a\0b", 3)},
        {"stray continuations", "a\x80\x80z", u"a\uFFFD\uFFFDz", U"a\uFFFD\uFFFDz"},
        {"truncated at end", "a\xF0\x9F\xA6", u"a\uFFFD", U"a\uFFFD"},
        {"truncated three bytes", "\xE4\xBD", u"\uFFFD", U"\uFFFD"},
        {"truncated before ascii", "\xE9\xB1z", u"\uFFFDz", U"\uFFFDz"},
        {"truncated before a lead", "\xE9\xB1\xE9\xB1\xBC", u"\uFFFD\u9C7C", U"\uFFFD\u9C7C"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead",
         "\xFF"
         "a",
         u"\uFFFDa", U"\uFFFDa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8::toUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf8::toUtf32(c.utf8), c.utf32);
        // Encoding the decoded text gives the input back just when nothing was replaced. Stray 80
        // bytes come back as EF BF BD, so that row must be reported invalid.
        const bool wellFormed = Utf8::fromUtf32(c.utf32) == c.utf8;
        EXPECT_EQ(Utf8::isValid(c.utf8), wellFormed);
        // Sanitizing gives the same characters as decoding, as valid UTF-8.
        EXPECT_EQ(Utf8::sanitized(c.utf8), Utf8::fromUtf32(c.utf32));
        EXPECT_TRUE(Utf8::isValid(Utf8::sanitized(c.utf8)));
    }
}

TEST(Utf8Test, EncodingFromUtf16AndUtf32) {
    EXPECT_EQ(Utf8::fromUtf16(u"a\xD83E\xDD81\u9C7C\u00E9"), "a\xF0\x9F\xA6\x81\xE9\xB1\xBC\xC3\xA9");
    // Lone surrogates (Java strings may hold them) become U+FFFD.
    EXPECT_EQ(Utf8::fromUtf16(u"\xD83E"
                              "a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(Utf8::fromUtf16(u"\xDD81"), "\xEF\xBF\xBD");
    // Code points that are not characters are never written as UTF-8.
    EXPECT_EQ(Utf8::fromUtf32(std::u32string{0xD800, 0x110000, 'x'}), "\xEF\xBF\xBD\xEF\xBF\xBDx");
    // Round trip over every plane boundary.
    for (char32_t cp : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        // Code points above U+FFFF need a surrogate pair: 10FFFF less 10000 is FFFFF, whose upper
        // and lower ten bits are both 3FF, giving DBFF DFFF.
        std::u16string units = cp >= 0x10000 ? std::u16string{char16_t(0xD800 + ((cp - 0x10000) >> 10)),
                                                              char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))}
                                             : std::u16string{char16_t(cp)};
        EXPECT_EQ(Utf8::toUtf16(Utf8::fromUtf16(units)), units) << std::hex << cp;
        EXPECT_EQ(Utf8::toUtf32(Utf8::fromUtf32(std::u32string(1, cp))), std::u32string(1, cp));
    }
    // Compared byte for byte, so the compiler has to store this literal as UTF-8.
    const std::string mixed = "狮子 lion";
    EXPECT_EQ(Utf8::fromUtf32(Utf8::toUtf32(mixed)), mixed);
}

}  // namespace
