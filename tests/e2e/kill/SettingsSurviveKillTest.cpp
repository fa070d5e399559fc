// The game process killed with SIGKILL at random moments: while launching,
// while playing and in the middle of saving, many times over one writable
// directory. After every kill the settings store must open as it is (nothing
// renamed aside as unreadable) and each shared value must be that of the last
// generation announced or of the one before it, never anything else.
//
//   TUPPO_KILL_RUNS  kills (default 12; the long form is 100)
//   TUPPO_KILL_SEED  seed of the kill moments and of the players (default fixed)

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/base/UserDefault.h"

namespace {

long envLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

// A running player with its stdout on a pipe.
struct Player {
    pid_t pid = -1;
    int out = -1;
    std::string buffer;
    long saving = -1;  // last "saving g" read
    long saved = -1;   // last "saved g" read
    long home = -1;    // generation it started from, once home

    bool start(const std::string& dataDir, std::uint64_t seed) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const std::string seedText = std::to_string(seed);
            ::execl(TUPPO_KILL_PLAYER, TUPPO_KILL_PLAYER, dataDir.c_str(), seedText.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
        return true;
    }

    // Reads what is there (blocking up to `wait` for something); false at end of file.
    bool pump(std::chrono::milliseconds wait) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(out, &set);
        timeval tv{static_cast<time_t>(wait.count() / 1000),
                   static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
        if (::select(out + 1, &set, nullptr, nullptr, &tv) <= 0) return true;
        char chunk[4096];
        const ssize_t n = ::read(out, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            long g = 0;
            if (std::sscanf(line.c_str(), "saving %ld", &g) == 1)
                saving = g;
            else if (std::sscanf(line.c_str(), "saved %ld", &g) == 1)
                saved = g;
            else if (std::sscanf(line.c_str(), "home %ld", &g) == 1)
                home = g;
        }
        return true;
    }

    // SIGKILL, then everything it managed to write; the wait status.
    int kill() {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        while (pump(std::chrono::milliseconds(100))) {
        }
        ::close(out);
        return status;
    }
};

// The keys the player encodes its generation g in, as value = base + g.
constexpr int kKeys = 3;
const char* const kKeyNames[kKeys] = {"total_level", "total_score", "guidedbullet"};
constexpr long kKeyBase[kKeys] = {100, 1000, 5000};
constexpr long kMissing = -1000000;

struct Generations {
    long value[kKeys];
};

class SettingsSurviveKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tuppo-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern + "/";
    }
    void TearDown() override {
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath(std::string());
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Files the store set aside as unreadable.
    int setAside() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            if (entry.path().filename().string().find(".corrupt") != std::string::npos) ++n;
        return n;
    }

    std::string dataDir;
};

TEST_F(SettingsSurviveKillTest, StoreHoldsOldOrNewValuesAfterEveryKill) {
    const long runs = envLong("TUPPO_KILL_RUNS", 12);
    const auto seed = static_cast<std::uint64_t>(envLong("TUPPO_KILL_SEED", 4242));
    std::printf("kill test: seed %llu, %ld kills (TUPPO_KILL_SEED=%llu to replay)\n",
                static_cast<unsigned long long>(seed), runs, static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    std::mt19937_64 rng(seed);
    Generations before;  // what the store held before this run
    for (long& v : before.value) v = kMissing;
    long generation = 0;
    long midSave = 0, duringLaunch = 0, whilePlaying = 0, mixed = 0;

    for (long run = 0; run < runs; ++run) {
        SCOPED_TRACE("kill seed " + std::to_string(seed) + ", run " + std::to_string(run));
        Player player;
        ASSERT_TRUE(player.start(dataDir, seed + static_cast<std::uint64_t>(run)));
        // Where to shoot: a few saves in (or during the launch), then a random few milliseconds more.
        const int saves = std::uniform_int_distribution<int>(-1, 5)(rng);
        const auto extra = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 15000)(rng));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool alive = true;
        if (saves < 0) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(rng)));
        } else {
            while (alive && player.saving < (player.home < 0 ? 0 : player.home) + saves &&
                   std::chrono::steady_clock::now() < deadline)
                alive = player.pump(std::chrono::milliseconds(50));
            ASSERT_TRUE(alive) << "the player ended on its own (it prints why on stderr)";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the player stopped saving";
            std::this_thread::sleep_for(extra);
        }
        const int status = player.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the player did not die by our SIGKILL: status " << status;
        if (player.home < 0)
            ++duringLaunch;
        else if (player.saving > player.saved)
            ++midSave;
        else
            ++whilePlaying;

        // A new process opening the store.
        eng::UserDefault::setStorePath(dataDir + "settings.xml");
        eng::UserDefault* store = eng::UserDefault::getInstance();
        ASSERT_EQ(setAside(), 0) << "the store was unreadable after the kill";
        Generations now;
        for (int k = 0; k < kKeys; ++k)
            now.value[k] = store->hasKey(kKeyNames[k])
                               ? store->getIntegerForKey(kKeyNames[k], 0) - kKeyBase[k]
                               : kMissing;
        eng::UserDefault::destroyInstance();

        // Each key saves with its own flush, so a kill mid-save leaves keys of two
        // generations; but every key is one that was written whole.
        const long last = player.home >= 0 && player.saving > player.home ? player.saving : -1;
        for (int k = 0; k < kKeys; ++k) {
            const long v = now.value[k];
            bool fine;
            if (last < 0)
                fine = v == before.value[k];  // nothing announced: nothing may have changed
            else if (last - 1 > player.home)
                fine = v == last || v == last - 1;  // the save before the last one completed
            else
                fine = v == last || v == before.value[k];
            EXPECT_TRUE(fine) << kKeyNames[k] << " holds generation " << v << " (before the run "
                              << before.value[k] << "; the run started from " << player.home
                              << " and last announced " << last << ")";
        }
        if (now.value[0] != now.value[1] || now.value[0] != now.value[2]) ++mixed;
        if (std::getenv("TUPPO_KILL_VERBOSE"))
            std::printf("run %ld: from %ld, saving %ld, saved %ld -> level %ld score %ld guided %ld\n", run,
                        player.home, player.saving, player.saved, now.value[0], now.value[1], now.value[2]);
        before = now;
        generation = std::max(generation, now.value[0]);
    }
    std::printf(
        "kill test: %ld kills: %ld during launch, %ld mid-save (%ld left values of two generations), "
        "%ld while playing; last generation %ld\n",
        runs, duringLaunch, midSave, mixed, whilePlaying, generation);
}

}  // namespace
