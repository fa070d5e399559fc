#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Plist.h"

using eng::Plist;
using eng::Value;
using eng::ValueMap;

namespace {

struct Entry {
    std::string key;
    std::string xml;  // the value as written
    Value value;
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = {
        {"level_1_star", "<integer>3</integer>", Value(3)},
        {"name", "<string>a &amp; b <![CDATA[<c>]]></string>", Value("a & b <c>")},
        {"userbuydraw", "<true/>", Value(true)},
        {"words", "<array><string>fish</string><dict><key>n</key><integer>1</integer></dict></array>",
         Value(eng::ValueVector{Value("fish"), Value(ValueMap{{"n", Value(1)}})})},
        {"language", "<integer>2</integer>", Value(2)},
    };
    return list;
}

// A settings file cut at any byte (a crash mid-write on a filesystem without
// atomic rename, a full disk) keeps exactly the entries written in full
// before the cut, whether or not anything follows their last tag; read
// strictly, every cut before the end fails.
TEST(PlistRecovery, ACutAnywhereKeepsExactlyTheEntriesBeforeIt) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>";
    std::vector<std::size_t> ends;  // where each entry's value ends
    for (const Entry& e : entries()) {
        text += "<key>" + e.key + "</key>" + e.xml;
        ends.push_back(text.size());
    }
    text += "</dict>\n</plist>\n";

    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + ": ..." + text.substr(cut > 30 ? cut - 30 : 0, 30));
        ValueMap expected;
        for (std::size_t i = 0; i < entries().size(); ++i)
            if (ends[i] <= cut) expected[entries()[i].key] = entries()[i].value;

        ValueMap kept;
        Plist::Salvage report;
        std::string error;
        const bool read = Plist::parseDictionaryKeepingReadable(text.data(), cut, kept, report, error);
        const std::size_t dictOpen = text.find("<dict>") + 6;
        if (cut < dictOpen) {
            EXPECT_FALSE(read);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(kept, expected);
        // Nothing is ever kept silently from a cut file, unless the cut is after the dict closed.
        if (cut < text.find("</dict>") + 7) {
            EXPECT_FALSE(report.complete());
        }

        Value strict;
        if (cut < text.find("</plist>") + 8) {
            EXPECT_FALSE(Plist::tryParse(text.data(), cut, strict, error));
            EXPECT_FALSE(error.empty());
        }
    }
}

// Bad bytes end the reading where they are, like a cut.
TEST(PlistRecovery, InvalidBytesActLikeACutAtTheirPlace) {
    const std::string text =
        "<plist><dict><key>a</key><integer>1</integer><key>b</key><string>x\xC3\x28</string>"
        "<key>c</key><true/></dict></plist>";
    ValueMap kept;
    Plist::Salvage report;
    std::string error;
    ASSERT_TRUE(Plist::parseDictionaryKeepingReadable(text.data(), text.size(), kept, report, error));
    EXPECT_EQ(kept, (ValueMap{{"a", Value(1)}}));
    ASSERT_EQ(report.dropped.size(), 1u);
    EXPECT_NE(report.dropped[0].find("UTF-8"), std::string::npos) << report.dropped[0];
}

}  // namespace
