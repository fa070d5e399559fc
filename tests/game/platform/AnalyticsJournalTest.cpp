/*
 * Checks the analytics journal from a single formatted line up to whole files on disk. Events pass
 * through record into a buffer, and flush moves them to a file of one JSON object per line, with a
 * sequence number in front; at the size limit that file becomes the ".1" file and a new one
 * begins. The tests read the files back as text or through rapidjson, after a flush, because
 * buffered lines are not on disk yet.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/platform/umeng/JournalSink.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "rapidjson/document.h"

namespace {

using AnalyticsJournalTest = gametest::GameTestEnv;

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The searched key is 6 characters long, so the number starts 6 further on, and stoi stops at the
// comma after it: a line with "seq":57, gives 57. A line without the key gives -1.
int sequenceOf(const std::string& line) {
    std::size_t at = line.find("\"seq\":");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 6));
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(AnalyticsJournalTest, LinesAreJsonWithEscapedText) {
    umeng::AnalyticsEvent event;
    event.op = "event";
    event.name = "say \"hi\"\n\\ 你好";
    event.time = 1.5;
    // Quotes, backslashes and line breaks are escaped while the Chinese text stays as UTF-8. The
    // time has three decimals, and the unset label does not appear.
    EXPECT_EQ(umeng::JournalSink::toJsonLine(event, 7),
              "{\"seq\":7,\"time\":1.500,\"op\":\"event\",\"name\":\"say \\\"hi\\\"\\n\\\\ 你好\"}\n");

    umeng::AnalyticsEvent use;
    use.op = "use";
    use.name = "tuya";
    use.amount = 1;
    use.price = 100;
    // The fields depend on op: "use" adds amount and price, the latter with two decimals, and
    // "host" below adds type even when it is 0.
    EXPECT_EQ(umeng::JournalSink::toJsonLine(use, 1),
              "{\"seq\":1,\"time\":0.000,\"op\":\"use\",\"name\":\"tuya\",\"amount\":1,\"price\":100.00}\n");

    umeng::AnalyticsEvent host;
    host.op = "host";
    host.name = "more";
    EXPECT_EQ(umeng::JournalSink::toJsonLine(host, 2),
              "{\"seq\":2,\"time\":0.000,\"op\":\"host\",\"name\":\"more\",\"type\":0}\n");
}

// The SDK journals into the writable directory, flushes on background and
// end, and never writes the application key.
TEST_F(AnalyticsJournalTest, SdkWritesTheJournalOnBackgroundAndEndWithoutTheKey) {
    umeng::JournalSink journal;
    umeng::MobClickCpp::setSink(&journal);
    const std::string path = dataDir + "analytics.jsonl";

    umeng::MobClickCpp::startWithAppkey(GameApp::analyticsAppKey(), "O");
    umeng::MobClickCpp::startLevel("level2");
    // Either no file or an empty one is accepted, since only the absence of written lines matters
    // here.
    EXPECT_FALSE(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0);  // still buffered

    umeng::MobClickCpp::applicationDidEnterBackground();
    std::vector<std::string> lines = readLines(path);
    // Going to the background adds its own line before the flush, so the file holds start, level
    // and background.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"op\":\"start\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"label\":\"O\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"name\":\"level2\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"op\":\"background\""), std::string::npos);

    umeng::MobClickCpp::event("parent");
    umeng::MobClickCpp::end();
    lines = readLines(path);
    // The later flush appends: the three earlier lines stay, followed by the event and the end.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[4].find("\"op\":\"end\""), std::string::npos);
    // The line count above already shows that the file was read, so finding no key here is not
    // just the result of an empty string.
    EXPECT_EQ(readAll(path).find(GameApp::analyticsAppKey()), std::string::npos);
    // The journal is local to this test, so the SDK must stop pointing at it before it goes out of
    // scope.
    umeng::MobClickCpp::setSink(&analytics);
}

TEST_F(AnalyticsJournalTest, JournalRotatesKeepingOneOlderFile) {
    const std::string path = dataDir + "small.jsonl";
    // A line takes at least 48 bytes, so 200 of them come to more than 9600 and cross the limit
    // several times. Two files of 2000 can hold only the latest part, and the oldest lines are
    // lost.
    const std::size_t limit = 2000;
    {
        umeng::JournalSink journal(path, limit);
        umeng::AnalyticsEvent event;
        event.op = "event";
        for (int i = 0; i < 200; ++i) {
            event.name = "e" + std::to_string(i);
            journal.record(event);
            // Flushes after every tenth event (i = 9, 19 and so on), so rotation is tried over
            // many small writes and not one large one.
            if (i % 10 == 9) journal.flush(false);
        }
        journal.flush(true);
    }
    ASSERT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    EXPECT_LE(std::filesystem::file_size(path), limit);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), limit);
    // The newest line is in the current file, and the two files hold consecutive lines.
    std::vector<std::string> current = readLines(path);
    std::vector<std::string> older = readLines(path + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_NE(current.back().find("\"name\":\"e199\""), std::string::npos);
    // The numbers run on across the two files, which shows that rotation neither lost nor repeated
    // a line at the break.
    EXPECT_EQ(sequenceOf(current.front()), sequenceOf(older.back()) + 1);
}

TEST_F(AnalyticsJournalTest, UnwritableJournalDropsReportsQuietly) {
    // The directory is never created, so the file cannot be opened. Two flushes must still produce
    // a single error line between them.
    umeng::JournalSink journal(dataDir + "missing-dir/analytics.jsonl");
    umeng::AnalyticsEvent event;
    event.op = "event";
    journal.record(event);
    journal.flush(true);
    journal.flush(true);
    EXPECT_EQ(driver.errorLines().size(), 1u);
}

}  // namespace

namespace {

// Whatever text a report carries, each journal line is one JSON object that
// reads back to the same text (bytes that are not UTF-8 read back as U+FFFD),
// and lines written by earlier versions stay readable next to new ones.
TEST_F(AnalyticsJournalTest, AnyTextRoundTripsThroughTheJournal) {
    const std::string path = dataDir + "roundtrip.jsonl";
    const std::string olderLine =
        "{\"seq\":1,\"time\":0.500,\"op\":\"event\",\"name\":\"a\\u0001\\\"b\\\\\"}\n";
    // Puts a line in the file before the journal opens it, so the test also shows that a new
    // journal appends and does not overwrite.
    ASSERT_TRUE(eng::FileUtils::getInstance()->writeStringToFile(olderLine, path));
    struct Case {
        const char* what;
        std::string text;
        std::string readBack;
    };
    // The explicit length 8 keeps the NUL and the z after it. In the broken case C3 announces a
    // second byte that 28, a plain "(", cannot be, so C3 alone is replaced and the bracket
    // survives; FF is never valid UTF-8 and is replaced as well.
    const Case cases[] = {
        {"control characters", std::string("a\x01\x1f\x7f\b\f\0z", 8),
         std::string("a\x01\x1f\x7f\b\f\0z", 8)},
        {"quote and backslash", "say \"hi\" \\ \\\" /", "say \"hi\" \\ \\\" /"},
        {"non-ASCII", "鱼 fish 🐟 café", "鱼 fish 🐟 café"},
        {"line breaks", "one\ntwo\r\u2028three", "one\ntwo\r\u2028three"},
        {"broken UTF-8", "a\xC3\x28\xFF", "a\xEF\xBF\xBD(\xEF\xBF\xBD"},
    };
    {
        umeng::JournalSink journal(path);
        for (const Case& c : cases) {
            umeng::AnalyticsEvent event;
            event.op = "event";
            event.name = c.text;
            event.label = c.text;
            event.time = 2.25;
            journal.record(event);
        }
        journal.flush(true);
    }
    std::vector<std::string> lines = readLines(path);
    // One older line plus five cases. Splitting on line breaks works only because the breaks
    // inside the texts are escaped.
    ASSERT_EQ(lines.size(), 1 + std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        rapidjson::Document line;
        line.Parse(lines[i].c_str(), lines[i].size());
        ASSERT_FALSE(line.HasParseError());
        ASSERT_TRUE(line.IsObject());
        ASSERT_TRUE(line.HasMember("name") && line["name"].IsString());
        const std::string name(line["name"].GetString(), line["name"].GetStringLength());
        // The line written by hand has no label and a different time, so only its name is
        // compared.
        if (i == 0) {
            EXPECT_EQ(name, "a\x01\"b\\");
            continue;
        }
        const Case& c = cases[i - 1];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(name, c.readBack);
        EXPECT_EQ(std::string(line["label"].GetString(), line["label"].GetStringLength()), c.readBack);
        // 2.25 is exact both in binary and with three decimals, so plain equality holds.
        EXPECT_EQ(line["time"].GetDouble(), 2.25);
        // A new journal counts from 1 whatever the file already holds: the older line and the
        // first new one both have 1. Numbers are therefore not unique across a whole file.
        EXPECT_EQ(line["seq"].GetUint64(), i);
    }
}

}  // namespace
