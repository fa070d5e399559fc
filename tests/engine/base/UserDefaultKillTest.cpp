// A writer process is SIGKILLed at random moments while it sets values and
// flushes; the store file must always be some complete flush, never a mix.
// This test is about the operating system, so it uses real time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "BaseTestSupport.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"
#include "engine/base/UserDefault.h"

using eng::FileUtils;
using eng::Plist;
using eng::UserDefault;
using eng::Value;
using eng::ValueMap;

namespace {

// Large enough that a write takes a while, different for every counter value.
std::string payloadFor(int k) {
    std::string s(24 * 1024, ' ');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>('a' + (k * 7 + static_cast<int>(i)) % 26);
    return s;
}

std::string expectedFile(int k) {
    ValueMap m{{"counter", Value(k)}, {"payload", Value(payloadFor(k))}, {"even", Value(k % 2 == 0)}};
    return Plist::serialize(m);
}

[[noreturn]] void runWriter(const std::string& path) {
    UserDefault::setStorePath(path);
    UserDefault* store = UserDefault::getInstance();
    int k = store->getIntegerForKey("counter", -1);
    while (true) {
        ++k;
        store->setIntegerForKey("counter", k);
        store->setStringForKey("payload", payloadFor(k));
        store->setBoolForKey("even", k % 2 == 0);
        store->flush();
    }
}

// The counter of the flush on disk, -1 with no store file yet.
int counterOnDisk(const std::string& path) {
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(path, bytes)) return -1;
    Value root;
    std::string error;
    if (!Plist::tryParse(bytes.data(), bytes.size(), root, error) || root.getType() != Value::Type::MAP)
        return -1;
    return eng::valueForKey(root.asValueMap(), "counter").asInt();
}

TEST(UserDefaultDurability, KilledWriterLeavesEitherTheOldOrTheNewFile) {
    const std::string dir = basetest::makeTempDir();
    const std::string path = dir + "settings.xml";
    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int> delayMicros(0, 6000);

    int last = -1;
    int advances = 0;
    const int kills = 200;
    for (int i = 0; i < kills; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) runWriter(path);
        // The kill comes at a random moment after the writer's first new flush,
        // however slow this machine or build is, so every round catches it at work.
        for (int polls = 0; counterOnDisk(path) <= last; ++polls) {
            ASSERT_LT(polls, 100000) << "the writer never flushed before kill " << i;
            ::usleep(200);
        }
        ::usleep(static_cast<useconds_t>(delayMicros(rng)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself at kill " << i;

        std::string bytes;
        if (!FileUtils::getInstance()->isFileExist(path)) {
            ASSERT_EQ(last, -1) << "store file vanished at kill " << i;
            continue;
        }
        ASSERT_TRUE(FileUtils::getInstance()->getContents(path, bytes));
        Value root;
        std::string error;
        ASSERT_TRUE(Plist::tryParse(bytes.data(), bytes.size(), root, error))
            << "kill " << i << ": " << error;
        int k = eng::valueForKey(root.asValueMap(), "counter").asInt();
        ASSERT_EQ(bytes, expectedFile(k)) << "kill " << i << ": not a complete flush";
        ASSERT_GE(k, last) << "kill " << i << ": the store went back in time";
        if (k > last) ++advances;
        last = k;
    }
    // Every round found the writer at work (each waited for a new flush).
    EXPECT_EQ(advances, kills);
    for (const std::string& name : FileUtils::getInstance()->listFiles(dir))
        EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
    FileUtils::getInstance()->removeDirectory(dir);
}

}  // namespace
