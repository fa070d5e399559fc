/*
 * Runs the UserDefault store against real files in a temporary directory: defaults, flushing, lazy
 * loading, type checks, and what survives a damaged file. The usual path is to write a store file
 * by hand, call restart for a fresh instance, then read keys, which triggers the load. The tests
 * then look at the log lines, at the file itself and at the ".corrupt-N" copy beside it. The store
 * path, the instance and the count keys are shared by the whole process, so the fixtures set them
 * up and put them back around each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BaseTestSupport.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"
#include "engine/base/UserDefault.h"

using eng::FileUtils;
using eng::UserDefault;
using eng::Value;
using eng::ValueMap;

namespace {

// Gives each test its own directory, so store files and numbered corrupt copies never meet those
// of another test.
class UserDefaultTest : public testing::Test {
protected:
    void SetUp() override {
        dir = basetest::makeTempDir();
        // Plain concatenation, so dir has to end with a separator; the tests below build their
        // paths the same way.
        path = dir + "settings.xml";
        UserDefault::setStorePath(path);
    }
    void TearDown() override {
        UserDefault::setStorePath("");
        FileUtils::getInstance()->removeDirectory(dir);
    }
    // A new instance reading what is on disk, as after a restart.
    UserDefault* restart() {
        // Destroying the instance does not flush it, so unflushed values are lost as in a real
        // exit. Pointers obtained before this call must be replaced by the returned one.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    // Writes behind the store's back: an instance that has already loaded keeps its own values
    // until restart.
    void writeStore(const std::string& text) {
        ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    }

    std::string dir, path;
};

// Each getter returns the caller's default for a missing key, and a default left out for a string
// means "". Asking does not add the key or create the file.
TEST_F(UserDefaultTest, MissingKeysGiveTheCallersDefault) {
    basetest::LogCapture logs;
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 100);
    EXPECT_EQ(store->getBoolForKey("inFirst", true), true);
    EXPECT_EQ(store->getStringForKey("username"), "");
    EXPECT_EQ(store->getDoubleForKey("x", 0.5), 0.5);
    EXPECT_FALSE(store->hasKey("total_score"));
    EXPECT_EQ(logs.count(), 0u);  // no file yet is the normal first run
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));
}

TEST_F(UserDefaultTest, FlushedValuesSurviveARestartAndUnflushedOnesDoNot) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("total_score", 57);
    store->setBoolForKey("musicOption", true);
    store->setStringForKey("username", "Mei <&> \xE6\x98\x8E");
    store->setFloatForKey("volume", 0.8f);
    store->setDoubleForKey("ratio", 1.0 / 3.0);
    store->setIntegerForKey("level_2_star", 3);
    ASSERT_TRUE(store->flush());
    // Changes memory only. The restart below must therefore see 57, not 99 and not the default of
    // 100.
    store->setIntegerForKey("total_score", 99);  // never flushed

    store = restart();
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 57);
    EXPECT_TRUE(store->getBoolForKey("musicOption", false));
    EXPECT_EQ(store->getStringForKey("username"), "Mei <&> \xE6\x98\x8E");
    // Exact comparison on purpose: neither 0.8f nor 1/3 has a finite binary form, so the text must
    // carry enough digits to give back the same bits.
    EXPECT_EQ(store->getFloatForKey("volume"), 0.8f);
    EXPECT_EQ(store->getDoubleForKey("ratio"), 1.0 / 3.0);

    store->deleteValueForKey("level_2_star");
    EXPECT_EQ(store->getIntegerForKey("level_2_star", 0), 0);
    ASSERT_TRUE(store->flush());
    // This restart replaces the instance, and the getInstance call on the next line reads from
    // that new one.
    EXPECT_FALSE(restart()->hasKey("level_2_star"));
    EXPECT_TRUE(UserDefault::getInstance()->hasKey("username"));
}

TEST_F(UserDefaultTest, LoadsLazilyAndFlushWritesOnlyWhenChanged) {
    UserDefault* store = UserDefault::getInstance();  // nothing read yet
    writeStore("<plist><dict><key>bullet</key><integer>150</integer></dict></plist>");
    // Sees 150 although the file was written after getInstance, because the load waits for the
    // first access.
    EXPECT_EQ(store->getIntegerForKey("bullet", 200), 150);

    // Setting a value to what it already is leaves nothing to write.
    store->setIntegerForKey("bullet", 150);
    // With the file gone, any write by flush would bring it back, so its absence afterwards proves
    // that nothing was written. Flush still returns true, as having nothing to write counts as
    // success.
    FileUtils::getInstance()->removeFile(path);
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));

    // A set before any read still keeps the keys already on disk.
    writeStore("<plist><dict><key>bullet</key><integer>150</integer></dict></plist>");
    store = restart();
    // The setter has to load the file first. Otherwise flush would write a store holding
    // guidedbullet alone, and bullet would be lost.
    store->setIntegerForKey("guidedbullet", 10);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(restart()->getIntegerForKey("bullet", 0), 150);
}

// A stored value of the wrong type is treated as if the key were missing, without conversion: the
// integer 1 is not true, 7 is not "7", and the real 2.0 is not an integer even though it is whole.
TEST_F(UserDefaultTest, ValuesOfAnotherTypeReadAsTheDefault) {
    writeStore(
        "<plist><dict>"
        "<key>total_score</key><string>100</string>"
        "<key>musicOption</key><integer>1</integer>"
        "<key>username</key><integer>7</integer>"
        "<key>level</key><real>2.0</real>"
        "<key>nested</key><dict/>"
        "<key>count</key><integer>4</integer>"
        "</dict></plist>");
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 100);
    EXPECT_EQ(store->getBoolForKey("musicOption", false), false);
    EXPECT_EQ(store->getStringForKey("username", "none"), "none");
    EXPECT_EQ(store->getIntegerForKey("level", 1), 1);
    EXPECT_EQ(store->getIntegerForKey("nested", 5), 5);
    EXPECT_EQ(store->getFloatForKey("nested", 2.5f), 2.5f);
    // Integers widen to float/double; that is the one conversion allowed.
    EXPECT_EQ(store->getFloatForKey("count", 0), 4.0f);
    EXPECT_EQ(store->getDoubleForKey("level", 0), 2.0);

    // Writing the key with its proper type replaces the stray value.
    store->setIntegerForKey("total_score", 120);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(restart()->getIntegerForKey("total_score", 100), 120);
}

// None of these inputs yields a single entry: nothing at all, a cut inside the first value, an
// array as root, and binary bytes. The last one has an explicit length because it begins with a
// zero byte.
TEST_F(UserDefaultTest, CorruptFileIsKeptAsideAndTheStoreStartsFromDefaults) {
    const std::vector<std::string> badFiles = {
        "",
        "<plist><dict><key>total_score</key><integer>5",
        "<plist><array><integer>1</integer></array></plist>",
        std::string("\x00\xff\x13garbage", 10),
    };
    int n = 0;
    for (const std::string& bad : badFiles) {
        SCOPED_TRACE(n);
        // Raised before use because the copies are numbered from 1. Earlier copies stay in the
        // directory, so each round must get the next free number.
        ++n;
        writeStore(bad);
        basetest::LogCapture logs;
        UserDefault* store = restart();
        // This first read is what loads the file, so the log line and the renaming happen here and
        // not in restart.
        EXPECT_EQ(store->getIntegerForKey("total_score", 100), 100);
        ASSERT_EQ(logs.count(), 1u);
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        EXPECT_NE(logs.lines()[0].find(aside), std::string::npos) << logs.lines()[0];
        EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(aside), bad);
        // The bad file was moved away, and with no entry rescued nothing takes its place until the
        // flush below.
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));

        // The store works normally afterwards.
        store->setIntegerForKey("total_score", 7);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(restart()->getIntegerForKey("total_score", 100), 7);
    }
}

TEST_F(UserDefaultTest, FlushFailureKeepsValuesInMemory) {
    // A regular file where the store path needs a directory makes the write fail whatever the
    // user's permissions are.
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile("not a directory", dir + "blocker"));
    UserDefault::setStorePath(dir + "blocker/settings.xml");
    basetest::LogCapture logs;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("total_score", 42);
    EXPECT_FALSE(store->flush());
    // The failed flush accounts for the only line: loading from a path that cannot exist counts as
    // a first run and stays quiet.
    EXPECT_EQ(logs.count(), 1u);
    EXPECT_EQ(store->getIntegerForKey("total_score", 0), 42);
}

TEST_F(UserDefaultTest, DefaultFileLivesInTheWritablePath) {
    UserDefault::setStorePath("");
    // Given without a trailing separator and not created by the test. The path still comes out
    // well formed, and the flush below has to succeed with the directory missing beforehand.
    FileUtils::getInstance()->setWritablePath(dir + "data");
    EXPECT_EQ(UserDefault::getStorePath(), dir + "data/settings.xml");
    UserDefault::getInstance()->setBoolForKey("inFirst", false);
    ASSERT_TRUE(UserDefault::getInstance()->flush());
    ValueMap onDisk = FileUtils::getInstance()->getValueMapFromFile(dir + "data/settings.xml");
    EXPECT_EQ(onDisk, (ValueMap{{"inFirst", Value(false)}}));
    // Drops the writable path set above, so later tests do not write into a directory that is
    // about to be removed.
    FileUtils::destroyInstance();
}

}  // namespace

namespace {

// What the game keeps in the store: stars, coins, a purchase, word records.
const char* const kStoreHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "  <key>level_1_star</key><integer>3</integer>\n"
    "  <key>total_score</key><integer>250</integer>\n";
// Follows the entry under test, so two good keys stand before the damage and two after it. A
// reader that gave up at the damage would lose these two.
const char* const kStoreTail =
    "  <key>userbuydraw</key><true/>\n"
    "  <key>round104</key><true/>\n"
    "</dict>\n</plist>\n";

// Adds a reset of the count keys, which are static and would otherwise change how negative values
// read in later tests.
class UserDefaultRecoveryTest : public UserDefaultTest {
protected:
    void TearDown() override {
        UserDefault::setCountKeys({});
        UserDefaultTest::TearDown();
    }
    // The four good keys of kStoreHead / kStoreTail are all there.
    void expectGoodKeys(UserDefault* store) {
        // The defaults passed here all differ from the stored values, so a lost key cannot pass
        // for a kept one.
        EXPECT_EQ(store->getIntegerForKey("level_1_star", 0), 3);
        EXPECT_EQ(store->getIntegerForKey("total_score", 100), 250);
        EXPECT_TRUE(store->getBoolForKey("userbuydraw", false));
        EXPECT_TRUE(store->getBoolForKey("round104", false));
    }
};

// Damage confined to one value costs only the key it belongs to. A bad value deep in an array
// drops the whole array, not just the inner item. In the last case a value lacks its key and a key
// lacks its value, and the userbuydraw key that follows must not be swallowed as that value.
TEST_F(UserDefaultRecoveryTest, AnUnreadableValueLeavesOutOnlyItsKey) {
    struct Case {
        const char* what;
        std::string entry;
    };
    const Case cases[] = {
        {"letters in an integer", "  <key>bullet</key><integer>abc</integer>\n"},
        {"a bad real", "  <key>bullet</key><real>1.2.3</real>\n"},
        {"bad Base64", "  <key>bullet</key><data>!!!</data>\n"},
        {"an unknown element", "  <key>bullet</key><number>5</number>\n"},
        {"text in a boolean", "  <key>bullet</key><true>yes</true>\n"},
        {"an element inside an integer", "  <key>bullet</key><integer>1<b/>2</integer>\n"},
        {"a bad value deep in an array",
         "  <key>bullet</key><array><dict><key>x</key><integer>q</integer>"
         "</dict><integer>1</integer></array>\n"},
        {"a value without a key", "  <integer>9</integer>\n  <key>bullet</key>\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const std::string text = std::string(kStoreHead) + c.entry + kStoreTail;
        writeStore(text);
        basetest::LogCapture logs;
        UserDefault* store = restart();
        expectGoodKeys(store);
        EXPECT_EQ(store->getIntegerForKey("bullet", 200), 200);
        EXPECT_FALSE(store->hasKey("bullet"));
        // One line names what was left out and where the old file went.
        ASSERT_EQ(logs.count(), 1u);
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        EXPECT_NE(logs.lines()[0].find("left out"), std::string::npos) << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find(aside), std::string::npos) << logs.lines()[0];
        // The copy holds the original bytes, damage included, so nothing left out of the store is
        // lost for good.
        EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(aside), text);

        // The store on disk is readable again: the next launch keeps every key, silently.
        logs.clear();
        // The test calls no flush before this restart, so the readable file must have been written
        // by the load that mended it.
        expectGoodKeys(restart());
        EXPECT_EQ(logs.count(), 0u);
    }
}

TEST_F(UserDefaultRecoveryTest, ACutFileKeepsTheKeysBeforeTheCut) {
    // Ends after a digit but before the end tag. The 1 could be the start of a longer number such
    // as 150, so bullet is dropped and not read as 1.
    const std::string text = std::string(kStoreHead) + "  <key>bullet</key><integer>1";
    writeStore(text);
    basetest::LogCapture logs;
    UserDefault* store = restart();
    EXPECT_EQ(store->getIntegerForKey("level_1_star", 0), 3);
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 250);
    EXPECT_FALSE(store->hasKey("bullet"));
    ASSERT_EQ(logs.count(), 1u);
    EXPECT_NE(logs.lines()[0].find("everything from there on"), std::string::npos) << logs.lines()[0];
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(path + ".corrupt-1"), text);
    // The two rescued keys were written back during the load, so they survive another restart
    // although the cut file was moved away.
    EXPECT_EQ(restart()->getIntegerForKey("total_score", 100), 250);
}

// Two separate mendings: an integer outside the int range goes to the nearest limit for any key,
// and a negative value becomes 0 only under a count key. For example, total_score -500 reads as 0,
// while language -3 stays -3.
TEST_F(UserDefaultRecoveryTest, IntegersBeyondIntAreClampedAndNegativeCountsReadAsZero) {
    // In a count key, %d stands for digits: level_2_star matches the pattern and level_x_star does
    // not. Set before the restart so that the load already applies it.
    UserDefault::setCountKeys({"total_score", "level_%d_star"});
    writeStore(
        "<plist><dict>"
        "<key>total_score</key><integer>-500</integer>"
        "<key>level_2_star</key><integer>-1</integer>"
        "<key>level_x_star</key><integer>-1</integer>"
        "<key>language</key><integer>-3</integer>"
        "<key>bullet</key><integer>99999999999</integer>"
        "<key>guidedbullet</key><integer>123456789012345678901234567890</integer>"
        "<key>memorycard_score</key><integer>-99999999999</integer>"
        "</dict></plist>");
    basetest::LogCapture logs;
    UserDefault* store = restart();
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 0);
    EXPECT_EQ(store->getIntegerForKey("level_2_star", 9), 0);
    EXPECT_EQ(store->getIntegerForKey("level_x_star", 9), -1) << "not a count key";
    EXPECT_EQ(store->getIntegerForKey("language", 1), -3) << "not a count";
    EXPECT_EQ(store->getIntegerForKey("bullet", 200), INT_MAX);
    // Thirty digits overflow 64 bits too, yet the result is the same limit as for the eleven-digit
    // bullet. The strict reader refuses such a number outright.
    EXPECT_EQ(store->getIntegerForKey("guidedbullet", 10), INT_MAX);
    EXPECT_EQ(store->getIntegerForKey("memorycard_score", 0), INT_MIN);
    ASSERT_EQ(logs.count(), 2u);
    // Joined so that the check does not depend on which of the two lines names which key.
    const std::string all = logs.lines()[0] + "\n" + logs.lines()[1];
    for (const char* key :
         {"bullet", "guidedbullet", "memorycard_score", "total_score -500", "level_2_star -1"})
        EXPECT_NE(all.find(key), std::string::npos) << key << " in " << all;
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path + ".corrupt-1")) << "nothing was unreadable";

    // A negative count set in play is stored as 0 as well; the file holds the mended values.
    store->setIntegerForKey("total_score", -5);
    // The clamp is applied when the value is set, so memory reads 0 before any flush.
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 0);
    ASSERT_TRUE(store->flush());
    logs.clear();
    // Reads the file directly, bypassing the store, so the mended numbers are seen as written and
    // not as clamped again by a getter.
    ValueMap onDisk = FileUtils::getInstance()->getValueMapFromFile(path);
    EXPECT_EQ(onDisk["level_2_star"], Value(0));
    EXPECT_EQ(onDisk["bullet"], Value(INT_MAX));
}

TEST_F(UserDefaultRecoveryTest, AnOversizedFileIsSetAsideUnreadAndAnOversizedStoreIsNotWritten) {
    // The text is well formed and starts with good keys, so its size is the only reason to refuse
    // it. The filler alone reaches kMaxFileBytes, and the markup around it goes over.
    std::string big = std::string(kStoreHead) + "  <key>junk</key><string>";
    big.append(static_cast<std::size_t>(UserDefault::kMaxFileBytes), 'x');
    big += "</string>\n" + std::string(kStoreTail);
    writeStore(big);
    basetest::LogCapture logs;
    UserDefault* store = restart();
    // The file holds 250 under this key; getting the default shows that nothing was rescued from
    // it.
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 100);
    ASSERT_EQ(logs.count(), 1u);
    EXPECT_NE(logs.lines()[0].find("more than a store can hold"), std::string::npos) << logs.lines()[0];
    // Compares sizes to show that the whole file was set aside, not cut at the limit.
    EXPECT_EQ(FileUtils::getInstance()->getFileSize(path + ".corrupt-1"), static_cast<long long>(big.size()));
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));

    // A store that grew too big in memory is refused on write; the file keeps the last good store.
    store->setIntegerForKey("total_score", 300);
    ASSERT_TRUE(store->flush());
    // The value alone is as long as the limit, so with its markup the serialized store must exceed
    // it. The setter accepts it; the size is judged on flush.
    store->setStringForKey("junk", std::string(static_cast<std::size_t>(UserDefault::kMaxFileBytes), 'y'));
    logs.clear();
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(logs.count(), 1u) << "the refusal is logged once";
    UserDefault* again = restart();
    // The refused flushes left the earlier file as it was, so 300 is still there and junk was
    // never stored.
    EXPECT_EQ(again->getIntegerForKey("total_score", 100), 300);
    EXPECT_FALSE(again->hasKey("junk"));
}

}  // namespace
