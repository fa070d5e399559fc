#include <gtest/gtest.h>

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

class UserDefaultTest : public testing::Test {
protected:
    void SetUp() override {
        dir = basetest::makeTempDir();
        path = dir + "settings.xml";
        UserDefault::setStorePath(path);
    }
    void TearDown() override {
        UserDefault::setStorePath("");
        FileUtils::getInstance()->removeDirectory(dir);
    }
    // A new instance reading what is on disk, as after a restart.
    UserDefault* restart() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    void writeStore(const std::string& text) {
        ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(text, path));
    }

    std::string dir, path;
};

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
    store->setIntegerForKey("total_score", 99);  // never flushed

    store = restart();
    EXPECT_EQ(store->getIntegerForKey("total_score", 100), 57);
    EXPECT_TRUE(store->getBoolForKey("musicOption", false));
    EXPECT_EQ(store->getStringForKey("username"), "Mei <&> \xE6\x98\x8E");
    EXPECT_EQ(store->getFloatForKey("volume"), 0.8f);
    EXPECT_EQ(store->getDoubleForKey("ratio"), 1.0 / 3.0);

    store->deleteValueForKey("level_2_star");
    EXPECT_EQ(store->getIntegerForKey("level_2_star", 0), 0);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(restart()->hasKey("level_2_star"));
    EXPECT_TRUE(UserDefault::getInstance()->hasKey("username"));
}

TEST_F(UserDefaultTest, LoadsLazilyAndFlushWritesOnlyWhenChanged) {
    UserDefault* store = UserDefault::getInstance();  // nothing read yet
    writeStore("<plist><dict><key>bullet</key><integer>150</integer></dict></plist>");
    EXPECT_EQ(store->getIntegerForKey("bullet", 200), 150);

    // Setting a value to what it already is leaves nothing to write.
    store->setIntegerForKey("bullet", 150);
    FileUtils::getInstance()->removeFile(path);
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));

    // A set before any read still keeps the keys already on disk.
    writeStore("<plist><dict><key>bullet</key><integer>150</integer></dict></plist>");
    store = restart();
    store->setIntegerForKey("guidedbullet", 10);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(restart()->getIntegerForKey("bullet", 0), 150);
}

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
        ++n;
        writeStore(bad);
        basetest::LogCapture logs;
        UserDefault* store = restart();
        EXPECT_EQ(store->getIntegerForKey("total_score", 100), 100);
        ASSERT_EQ(logs.count(), 1u);
        const std::string aside = path + ".corrupt-" + std::to_string(n);
        EXPECT_NE(logs.lines()[0].find(aside), std::string::npos) << logs.lines()[0];
        EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(aside), bad);
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(path));

        // The store works normally afterwards.
        store->setIntegerForKey("total_score", 7);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(restart()->getIntegerForKey("total_score", 100), 7);
    }
}

TEST_F(UserDefaultTest, FlushFailureKeepsValuesInMemory) {
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile("not a directory", dir + "blocker"));
    UserDefault::setStorePath(dir + "blocker/settings.xml");
    basetest::LogCapture logs;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("total_score", 42);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(logs.count(), 1u);
    EXPECT_EQ(store->getIntegerForKey("total_score", 0), 42);
}

TEST_F(UserDefaultTest, DefaultFileLivesInTheWritablePath) {
    UserDefault::setStorePath("");
    FileUtils::getInstance()->setWritablePath(dir + "data");
    EXPECT_EQ(UserDefault::getStorePath(), dir + "data/settings.xml");
    UserDefault::getInstance()->setBoolForKey("inFirst", false);
    ASSERT_TRUE(UserDefault::getInstance()->flush());
    ValueMap onDisk = FileUtils::getInstance()->getValueMapFromFile(dir + "data/settings.xml");
    EXPECT_EQ(onDisk, (ValueMap{{"inFirst", Value(false)}}));
    FileUtils::destroyInstance();
}

}  // namespace
