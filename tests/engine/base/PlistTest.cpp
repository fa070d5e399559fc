/*
 * Feeds hand-written property lists to the Plist reader and checks the values or the refusal that
 * comes out, then sends values through the writer and back. Most reads go through parseMap, which
 * labels its input "test", so a failure shows up as an empty map plus a log line carrying that
 * label. Since an empty map can also be a valid result, the tests hold a LogCapture across the
 * parse and count its lines to tell success from refusal. The nesting tests take their depth from
 * Plist::kMaxDepth, so they move with the limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BaseTestSupport.h"
#include "engine/base/Plist.h"

using eng::Plist;
using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

namespace {

ValueMap parseMap(const std::string& text) {
    return Plist::parseDictionary(text.data(), text.size(), "test");
}

// Builds depth arrays inside one another, the innermost empty. For depth 2 the text is
// <plist><array><array></array></array></plist>, so depth counts arrays and leaves out the plist
// element.
std::string nested(int depth) {
    std::string s = "<plist>";
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>";
}

// One document carries every accepted form at once. The DOCTYPE hides a ']' in a comment and a
// "]>" in a quoted entity, so a reader that stops at the first "]>" would leave the rest as stray
// text.
TEST(Plist, ReadsEveryElementTypeAndXmlConstruct) {
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"x.dtd\" [ <!-- a ] b --> <!ENTITY e \"]>\"> "
        "]>\n"
        "<!-- leading comment -->\n"
        "<plist version='1.0'>\n"
        "<dict>\n"
        "  <key>name_en</key><string>fish</string>\n"
        "  <key>name_ch</key><string>\xE9\xB1\xBC</string>\n"
        "  <key>entities</key><string>&amp;&lt;&gt;&quot;&apos;&#65;&#x4E2D;&#x1F41F;</string>\n"
        "  <key>cdata</key><string>a<![CDATA[<b>&amp;]]>c<!-- gone -->d</string>\n"
        "  <key>crlf</key><string>one\r\ntwo\rthree</string>\n"
        "  <key>spaces</key><string>  padded  </string>\n"
        "  <key>empty</key><string/>\n"
        "  <key>hit</key><integer> -12 </integer>\n"
        "  <key>big</key><integer>3000000000</integer>\n"
        "  <key>huge</key><integer>+9007199254740993</integer>\n"
        "  <key>scale</key><real>1.5e2</real>\n"
        "  <key>inf</key><real>-inf</real>\n"
        "  <key>on</key><true/>\n"
        "  <key>off</key><false></false>\n"
        "  <key>when</key><date>2024-05-01T10:00:00Z</date>\n"
        "  <key>blob</key><data>\n  AAEC\n  /w==\n</data>\n"
        "  <key>list</key><array><integer>1</integer><dict/><array/></array>\n"
        "  <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>\n"
        "</dict>\n"
        "</plist>\n<!-- trailing -->\n";
    // Has to exist before the parse: a count of zero afterwards shows that nothing in the document
    // was even warned about.
    basetest::LogCapture logs;
    ValueMap m = parseMap(text);
    EXPECT_EQ(logs.count(), 0u);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m["name_en"].asString(), "fish");
    EXPECT_EQ(m["name_ch"].asString(), "\xE9\xB1\xBC");
    EXPECT_EQ(m["entities"].asString(), "&<>\"'A\xE4\xB8\xAD\xF0\x9F\x90\x9F");
    // Inside CDATA the text is literal, so &amp; stays five characters there, while the comment
    // between c and d vanishes and the text around it joins up.
    EXPECT_EQ(m["cdata"].asString(), "a<b>&amp;cd");
    // XML folds line ends in raw text: both the \r\n pair and the lone \r arrive as a single \n.
    EXPECT_EQ(m["crlf"].asString(), "one\ntwo\nthree");
    EXPECT_EQ(m["spaces"].asString(), "  padded  ");
    EXPECT_EQ(m["empty"].getType(), Value::Type::STRING);
    EXPECT_EQ(m["hit"], Value(-12));
    // 3000000000 is above INT_MAX (2147483647) but fits 32 unsigned bits, so it is kept as an
    // unsigned integer.
    EXPECT_EQ(m["big"], Value(3000000000u));
    // Too large for 32 bits, so the integer turns into a double. Only the type is checked, because
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
    EXPECT_EQ(m["huge"].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(m["scale"], Value(150.0));
    EXPECT_EQ(m["inf"].asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(m["on"], Value(true));
    EXPECT_EQ(m["off"], Value(false));
    EXPECT_EQ(m["when"].asString(), "2024-05-01T10:00:00Z");
    // AAEC decodes to 00 01 02 and /w== to FF, with the line breaks and indentation skipped. The
    // expected string needs its explicit length of 4 because its first byte is zero.
    EXPECT_EQ(m["blob"].asString(), std::string("\x00\x01\x02\xFF", 4));
    const ValueVector& list = m["list"].asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].getType(), Value::Type::MAP);
    EXPECT_EQ(list[2].getType(), Value::Type::VECTOR);
    // A repeated key is no error; the later value replaces the earlier one.
    EXPECT_EQ(m["dup"], Value(2));
}

TEST(Plist, RootTypesAndTheTypedEntryPoints) {
    const std::string array = "<plist><array><string>a</string></array></plist>";
    const std::string bare = "<dict><key>k</key><true/></dict>";
    Value root;
    ASSERT_TRUE(Plist::parse(array.data(), array.size(), root));
    EXPECT_EQ(root, Value(ValueVector{Value("a")}));
    EXPECT_EQ(Plist::parseArray(array.data(), array.size()).size(), 1u);
    // The plist wrapper is optional: a bare dict is accepted as the root.
    EXPECT_EQ(parseMap(bare).at("k"), Value(true));

    basetest::LogCapture logs;
    EXPECT_TRUE(parseMap(array).empty());  // valid, but not a dict
    EXPECT_TRUE(Plist::parseArray(bare.data(), bare.size()).empty());
    // One line for each typed entry point whose root had the wrong type. The empty result alone
    // could not be told from an empty dict or array.
    EXPECT_EQ(logs.count(), 2u);
}

// Holds zero bytes right after the eight-byte PNG signature, so it must be passed with sizeof
// minus one for the terminator; a plain C string conversion would stop at the first zero.
const char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe";

TEST(Plist, MalformedInputGivesAnEmptyMapAndOneLogLine) {
    // 60 bytes long. Half of it ends inside the integer start tag, at "<inte", and dropping the
    // last 8 bytes removes exactly "</plist>".
    const std::string good = "<plist><dict><key>a</key><integer>1</integer></dict></plist>";
    struct Case {
        const char* label;
        std::string text;
    };
    // Strict reading refuses the whole document for a single bad value, so nothing is kept from
    // the good parts. The twenty-digit integer is refused here, although the sixteen-digit one in
    // the test above is accepted as a double.
    const Case cases[] = {
        {"empty file", ""},
        {"only whitespace and a comment", "  \n<!-- nothing -->\n"},
        {"truncated in the middle", good.substr(0, good.size() / 2)},
        {"truncated before the last tag", good.substr(0, good.size() - 8)},
        {"unclosed dict", "<plist><dict><key>a</key><integer>1</integer></plist>"},
        {"wrong nesting", "<plist><dict><array></dict></array></plist>"},
        {"end tag without start", "</dict>"},
        {"two roots", "<dict/><dict/>"},
        {"two values in plist", "<plist><dict/><dict/></plist>"},
        {"plist without value", "<plist/>"},
        {"text outside root", "junk<plist><dict/></plist>"},
        {"stray text in dict", "<plist><dict>oops<key>a</key><true/></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><integer>1</integer></dict></plist>"},
        {"element inside string", "<plist><string>a<b/>c</string></plist>"},
        {"integer with letters", "<plist><integer>12ab</integer></plist>"},
        {"integer empty", "<plist><integer></integer></plist>"},
        {"integer overflow", "<plist><integer>99999999999999999999</integer></plist>"},
        {"integer as real", "<plist><integer>1.5</integer></plist>"},
        {"real garbage", "<plist><real>1.2.3</real></plist>"},
        {"real out of range", "<plist><real>1e999</real></plist>"},
        {"text in true", "<plist><true>yes</true></plist>"},
        {"bad base64", "<plist><data>AB$D</data></plist>"},
        {"base64 data after padding", "<plist><data>QQ==QQ==</data></plist>"},
        {"unknown element", "<plist><thing/></plist>"},
        {"unknown entity", "<plist><string>&nbsp;</string></plist>"},
        {"bare ampersand", "<plist><string>a & b</string></plist>"},
        {"reference to NUL", "<plist><string>&#0;</string></plist>"},
        {"reference to a surrogate", "<plist><string>&#xD800;</string></plist>"},
        {"reference out of range", "<plist><string>&#x110000;</string></plist>"},
        {"raw control byte", std::string("<plist><string>a\x01</string></plist>")},
        {"invalid UTF-8", "<plist><string>\xC3\x28</string></plist>"},
        {"overlong UTF-8", "<plist><string>\xC0\xAF</string></plist>"},
        {"unterminated comment", "<plist><!-- <dict/></plist>"},
        {"unterminated CDATA", "<plist><string><![CDATA[abc</string></plist>"},
        {"unquoted attribute", "<plist version=1.0><dict/></plist>"},
        {"DOCTYPE after root", "<plist><dict/></plist><!DOCTYPE x>"},
        {"binary garbage", std::string(kPngStart, sizeof kPngStart - 1)},
        {"too deep", nested(Plist::kMaxDepth + 1)},
        {"absurdly deep", nested(100000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Created anew for each case, so the count starts at zero and a second line about the same
        // input would fail the check.
        basetest::LogCapture logs;
        EXPECT_TRUE(parseMap(c.text).empty());
        // ASSERT rather than EXPECT, since the next line indexes the first log line and must not
        // run when there is none.
        ASSERT_EQ(logs.count(), 1u);
        EXPECT_NE(logs.lines()[0].find("test"), std::string::npos) << logs.lines()[0];
    }
}

// Pairs with the "too deep" case above: kMaxDepth arrays are read and one more is refused, which
// pins the boundary from both sides.
TEST(Plist, DepthCapAllowsTheLimitItself) {
    std::string text = nested(Plist::kMaxDepth);
    Value root;
    EXPECT_TRUE(Plist::parse(text.data(), text.size(), root));
}

TEST(Plist, SerializedValuesReadBackEqual) {
    // 1e-310 is a subnormal double, below the smallest normal one. It has to be read back although
    // it underflows the normal range, while 1e999 is refused as out of range.
    ValueMap inner{{"x", Value(1.25f)}, {"tiny", Value(1e-310)}, {"nan", Value(std::nan(""))}};
    // The text value holds a raw \r\n, which the reader would fold to \n, so equality needs the
    // writer to escape the carriage return. The binary value has a zero byte and an FF byte,
    // neither of which can stand in XML text. INT_MIN is spelled -2147483647 - 1 because
    // 2147483648 does not fit an int.
    ValueMap original{
        {"text", Value("a & b < c > d \"q\" 'a' \r\n end  ")},
        {"unicode", Value("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x90\x9F")},
        {"binary", Value(std::string("\x00\x01\xFF\x7F", 4))},
        {"negative", Value(-2147483647 - 1)},
        {"unsigned", Value(4294967295u)},
        {"pi", Value(3.141592653589793)},
        {"flags", Value(ValueVector{Value(true), Value(false), Value(ValueVector{}), Value(ValueMap{})})},
        {"inner", Value(inner)},
        {"empty", Value("")},
    };
    std::string text = Plist::serialize(original);
    Value back;
    ASSERT_TRUE(Plist::parse(text.data(), text.size(), back)) << text;
    ValueMap m = back.asValueMap();
    EXPECT_EQ(m.at("text"), original.at("text"));
    EXPECT_EQ(m.at("unicode"), original.at("unicode"));
    EXPECT_EQ(m.at("binary"), original.at("binary"));
    EXPECT_EQ(m.at("negative"), original.at("negative"));
    EXPECT_EQ(m.at("unsigned"), original.at("unsigned"));
    EXPECT_EQ(m.at("pi"), original.at("pi"));
    EXPECT_EQ(m.at("flags"), original.at("flags"));
    EXPECT_EQ(m.at("empty"), original.at("empty"));
    // Floats come back as doubles that round to the same float.
    const ValueMap& in = m.at("inner").asValueMap();
    EXPECT_EQ(in.at("x").asFloat(), 1.25f);
    EXPECT_EQ(in.at("tiny"), Value(1e-310));
    // NaN compares unequal even to itself, so equality cannot test it; this is also why the inner
    // map is checked value by value.
    EXPECT_TRUE(std::isnan(in.at("nan").asDouble()));

    // Deterministic text: the same map (any insertion order) writes the same bytes.
    ValueMap reordered;
    for (auto it = original.begin(); it != original.end(); ++it) reordered.insert(*it);
    EXPECT_EQ(Plist::serialize(reordered), text);
    // A sample of the order on which the stable bytes rest: keys come out sorted.
    EXPECT_LT(text.find("<key>binary</key>"), text.find("<key>empty</key>"));
}

TEST(Plist, WriterLeavesOutNullsAndKeysThatCannotBeXml) {
    basetest::LogCapture logs;
    ValueMap m{{"ok", Value(1)}, {"nothing", Value()}, {std::string("bad\x01key"), Value(2)}};
    std::string text = Plist::serialize(m);
    // Two of the three entries are left out, yet the whole write logs a single line.
    EXPECT_EQ(logs.count(), 1u);
    ValueMap back = parseMap(text);
    EXPECT_EQ(back, (ValueMap{{"ok", Value(1)}}));
}

}  // namespace
