/*
 * Checks file lookup, reading, writing and folder handling against real files in a temporary
 * folder. The fixture replaces the FileUtils singleton before each test, so no search path or
 * cached lookup carries over, and files are usually put in place through FileUtils itself. Where a
 * test needs a change that FileUtils does not know of, it goes through the system instead.
 * Failures are judged by both the returned value and the number of log lines a LogCapture
 * collects.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BaseTestSupport.h"
#include "engine/base/FileUtils.h"

using eng::Data;
using eng::FileUtils;
using eng::Value;
using eng::ValueMap;

namespace {

class FileUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        // The old instance must go before the pointer is fetched and before makeTempDir, which
        // uses the singleton as well.
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        dir = basetest::makeTempDir();
    }
    void TearDown() override {
        // Uses the files pointer, so a test that destroys the singleton has to fetch it again
        // before it ends.
        files->removeDirectory(dir);
        FileUtils::destroyInstance();
    }
    // Creates the parent folders first. The ASSERT leaves only this helper, so the calling test
    // goes on after a failed write.
    void put(const std::string& relative, const std::string& content) {
        files->createDirectory(FileUtils::getDirectoryOfPath(dir + relative));
        ASSERT_TRUE(files->writeStringToFile(content, dir + relative));
    }

    FileUtils* files = nullptr;
    std::string dir;
};

TEST_F(FileUtilsTest, SearchPathsResolveInOrder) {
    put("high/pic/a.png", "high");
    put("low/pic/a.png", "low");
    put("low/pic/only_low.png", "only low");
    // One path is given without a trailing slash and one with it. Both are kept with one, so a
    // name can be appended directly.
    files->setSearchPaths({dir + "high", dir + "low/"});
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{dir + "high/", dir + "low/"}));

    EXPECT_EQ(files->fullPathForFilename("pic/a.png"), dir + "high/pic/a.png");
    EXPECT_EQ(files->getStringFromFile("pic/a.png"), "high");
    EXPECT_EQ(files->getStringFromFile("pic/only_low.png"), "only low");
    EXPECT_EQ(files->fullPathForFilename("pic/none.png"), "");
    // Absolute names bypass the search paths.
    EXPECT_EQ(files->fullPathForFilename(dir + "low/pic/a.png"), dir + "low/pic/a.png");
    EXPECT_EQ(files->fullPathForFilename(dir + "low/pic/none.png"), "");

    // The path is already in the list, so adding it at the front moves it there: the order becomes
    // low, high, and the same name now finds the other file.
    files->addSearchPath(dir + "low", true);
    EXPECT_EQ(files->getStringFromFile("pic/a.png"), "low");
    files->addSearchPath(dir + "low");  // already present: no duplicate
    EXPECT_EQ(files->getSearchPaths().size(), 2u);

    EXPECT_TRUE(files->isFileExist("pic/a.png"));
    EXPECT_FALSE(files->isFileExist("pic"));  // a directory is not a file
    EXPECT_TRUE(files->isDirectoryExist("pic"));
    EXPECT_TRUE(files->isDirectoryExist("pic/"));
    EXPECT_TRUE(files->isDirectoryExist(dir + "high"));
    EXPECT_FALSE(files->isDirectoryExist("pic/a.png"));
    EXPECT_FALSE(files->isFileExist(""));
    // The text "only low" is 8 bytes long. A folder gives -1, which cannot be mistaken for an
    // empty file.
    EXPECT_EQ(files->getFileSize("pic/only_low.png"), 8);
    EXPECT_EQ(files->getFileSize("pic"), -1);
}

TEST_F(FileUtilsTest, FoundPathsAreCachedUntilPurged) {
    put("b/x.txt", "b");
    // Folder a does not exist yet, but it stays in the search order and counts as soon as it
    // appears.
    files->setSearchPaths({dir + "a", dir + "b"});
    EXPECT_EQ(files->fullPathForFilename("x.txt"), dir + "b/x.txt");

    // A file appearing earlier in the search order is not seen until the cache is purged...
    ASSERT_EQ(::mkdir((dir + "a").c_str(), 0755), 0);
    // The shell writes the file behind the back of FileUtils. Using put() here could refresh the
    // cache and hide what is being tested.
    ASSERT_EQ(std::system(("echo a > '" + dir + "a/x.txt'").c_str()), 0);
    EXPECT_EQ(files->fullPathForFilename("x.txt"), dir + "b/x.txt");
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("x.txt"), dir + "a/x.txt");

    // ...but a miss is never cached, so a downloaded file is found at once.
    EXPECT_EQ(files->fullPathForFilename("late.txt"), "");
    ASSERT_EQ(std::system(("echo late > '" + dir + "b/late.txt'").c_str()), 0);
    EXPECT_EQ(files->fullPathForFilename("late.txt"), dir + "b/late.txt");

    // Removing through FileUtils forgets the stale entry.
    EXPECT_TRUE(files->removeFile(dir + "a/x.txt"));
    EXPECT_EQ(files->fullPathForFilename("x.txt"), dir + "b/x.txt");
}

TEST_F(FileUtilsTest, ReadingMissingFilesAndDirectoriesFailsCleanly) {
    // The length is passed explicitly because the first byte is zero, and a plain C string would
    // end there.
    put("sub/file.bin", std::string("\x00\x01\x02", 3));
    files->setSearchPaths({dir});
    basetest::LogCapture logs;

    Data data;
    ASSERT_TRUE(files->getContents("sub/file.bin", data));
    EXPECT_EQ(data, Data(std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(logs.count(), 0u);

    struct Case {
        const char* label;
        std::string name;
    };
    const Case cases[] = {{"missing", "sub/missing.bin"},
                          {"directory", "sub"},
                          {"absolute directory", dir},
                          {"empty name", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        logs.clear();
        // The output starts with old content, so the checks prove that a failed read clears it
        // instead of leaving it as it was.
        Data d(std::string("stale"));
        EXPECT_FALSE(files->getContents(c.name, d));
        EXPECT_TRUE(d.isNull());
        std::string s = "stale";
        EXPECT_FALSE(files->getContents(c.name, s));
        EXPECT_TRUE(s.empty());
        EXPECT_TRUE(files->getDataFromFile(c.name).isNull());
        EXPECT_TRUE(files->getValueMapFromFile(c.name).empty());
        // The four reads are the two getContents calls, getDataFromFile and getValueMapFromFile.
        // Logs are cleared at the top of each round, so the count covers one case only.
        EXPECT_EQ(logs.count(), 4u);  // one line per failed read
    }

    // An empty file is a successful read of nothing.
    put("empty.txt", "");
    std::string s;
    EXPECT_TRUE(files->getContents("empty.txt", s));
}

TEST_F(FileUtilsTest, PlistFilesReadAndWrite) {
    files->setSearchPaths({dir});
    // A nested dictionary, a string with braces and a number all have to survive the trip through
    // the file and compare equal.
    ValueMap map{{"frames", Value(ValueMap{{"a.png", Value("{{0,0},{1,1}}")}})}, {"n", Value(3)}};
    ASSERT_TRUE(files->writeValueMapToFile(map, dir + "sheet.plist"));
    EXPECT_EQ(files->getValueMapFromFile("sheet.plist"), map);
    ASSERT_TRUE(files->writeValueVectorToFile({Value(1), Value("two")}, dir + "list.plist"));
    EXPECT_EQ(files->getValueVectorFromFile("list.plist"), (eng::ValueVector{Value(1), Value("two")}));

    basetest::LogCapture logs;
    // The dictionary is never closed. The result must be an empty map with one log line, not a map
    // with the keys read so far.
    put("broken.plist", "<plist><dict><key>a</key>");
    EXPECT_TRUE(files->getValueMapFromFile("broken.plist").empty());
    EXPECT_EQ(logs.count(), 1u);
}

TEST_F(FileUtilsTest, DirectoriesListCreateRemoveRename) {
    EXPECT_TRUE(files->createDirectory(dir + "deep/er/still/"));
    EXPECT_TRUE(files->isDirectoryExist(dir + "deep/er/still"));
    EXPECT_TRUE(files->createDirectory(dir + "deep"));  // existing is fine
    put("deep/b.txt", "b");
    put("deep/a.txt", "a");
    // The list is sorted by name, not by creation: b.txt was written before a.txt. Folders are
    // marked with a trailing slash.
    EXPECT_EQ(files->listFiles(dir + "deep"), (std::vector<std::string>{"a.txt", "b.txt", "er/"}));
    EXPECT_TRUE(files->listFiles(dir + "nowhere").empty());

    {
        // The capture lives only in this block, so the normal log echo is back for the rest of the
        // test.
        basetest::LogCapture logs;
        EXPECT_FALSE(files->createDirectory(dir + "deep/a.txt/sub"));  // a file is in the way
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_FALSE(files->removeFile(dir + "deep/none.txt"));
        EXPECT_EQ(logs.count(), 1u);  // removing what is not there is not worth a line
        EXPECT_FALSE(files->renameFile(dir + "deep/none.txt", dir + "deep/c.txt"));
        EXPECT_EQ(logs.count(), 2u);
    }

    EXPECT_TRUE(files->renameFile(dir + "deep/a.txt", dir + "deep/c.txt"));
    EXPECT_EQ(files->listFiles(dir + "deep"), (std::vector<std::string>{"b.txt", "c.txt", "er/"}));
    EXPECT_TRUE(files->removeFile(dir + "deep/b.txt"));
    // The folder still holds c.txt and nested folders, so the removal has to be recursive.
    EXPECT_TRUE(files->removeDirectory(dir + "deep"));
    EXPECT_FALSE(files->isDirectoryExist(dir + "deep"));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeFileAndLeavesNoTemp) {
    const std::string path = dir + "store.xml";
    // The first text is longer than the second, so a write over the old bytes would leave a tail
    // behind and fail the comparison.
    ASSERT_TRUE(files->writeStringToFileAtomically("first version, rather long", path));
    ASSERT_TRUE(files->writeStringToFileAtomically("second", path));
    EXPECT_EQ(files->getStringFromFile(path), "second");
    EXPECT_EQ(files->listFiles(dir), (std::vector<std::string>{"store.xml"}));

    basetest::LogCapture logs;
    // An atomic write does not create missing parent folders, and a folder cannot be its target.
    // Each of the two failures logs one line and leaves the earlier file as it was.
    EXPECT_FALSE(files->writeStringToFileAtomically("x", dir + "missing-dir/store.xml"));
    EXPECT_FALSE(files->writeStringToFileAtomically("x", dir));
    EXPECT_EQ(logs.count(), 2u);
    EXPECT_EQ(files->getStringFromFile(path), "second");
}

TEST_F(FileUtilsTest, WritablePathFollowsXdgThenHomeAndCanBeOverridden) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate the pointers from getenv. Later the old
    // pointers are only compared with null, to tell an unset variable from an empty one.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", (dir + "xdg").c_str(), 1);
    // From here until the last line of the test the fixture's files pointer is stale, so every
    // call goes through getInstance().
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), dir + "xdg/tuppo/");
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(dir + "xdg/tuppo"));

    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", (dir + "home").c_str(), 1);
    // A relative XDG_DATA_HOME does not count, so the new instance falls back to .local/share
    // under HOME.
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), dir + "home/.local/share/tuppo/");

    FileUtils::getInstance()->setWritablePath(dir + "custom");
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), dir + "custom/");
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(dir + "custom"));

    // The checks above are EXPECTs, so a failed one still reaches this restore and later tests see
    // the real environment.
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    // The teardown removes the temporary folder through this pointer.
    files = FileUtils::getInstance();
}

TEST_F(FileUtilsTest, LookupsAndReadsAreSafeFromWorkerThreads) {
    for (int i = 0; i < 20; ++i) put("f" + std::to_string(i) + ".txt", std::to_string(i));
    // The first search path does not exist, so an uncached lookup has to go past it to the second
    // one.
    files->setSearchPaths({dir + "nothing-here", dir});
    std::vector<std::thread> workers;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // workers run. Each worker writes only its own element of good, so no lock is needed.
        workers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                int i = (round + t) % 20;
                if (files->getStringFromFile("f" + std::to_string(i) + ".txt") == std::to_string(i))
                    ++good[t];
            }
        });
    }
    // Purging while the workers read forces lookups to be repeated, so the cache is filled and
    // emptied at the same time.
    for (int round = 0; round < 50; ++round) files->purgeCachedEntries();
    // The counts may be read only after the joins, and each must be 200, one for every round.
    for (auto& w : workers) w.join();
    EXPECT_EQ(good, (std::vector<int>{200, 200, 200, 200}));
}

TEST(FileUtilsPaths, DirectoryAndExtensionOfPaths) {
    struct Case {
        const char* path;
        const char* dir;
        const char* ext;
    };
    const Case cases[] = {
        {"flygame/s1/pic/submarine.plist", "flygame/s1/pic/", ".plist"},
        {"/abs/File.PNG", "/abs/", ".png"},
        {"noext", "", ""},
        {"dir.v2/noext", "dir.v2/", ""},
        {"trailing/", "trailing/", ""},
    };
    // The directory keeps its slash, so directory plus file name gives the path again. The
    // extension is lower-cased with its dot, and a dot in a folder name, as in dir.v2/noext, does
    // not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUtils::getDirectoryOfPath(c.path), c.dir);
        EXPECT_EQ(FileUtils::getFileExtension(c.path), c.ext);
    }
}

}  // namespace
