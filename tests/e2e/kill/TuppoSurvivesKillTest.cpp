// The desktop executable itself, playing a generated script on one data
// folder, shot with SIGKILL at a random moment: while launching, while
// playing, or while it is writing the settings store. After every kill the
// store must open with the engine's own reader as it is (nothing set aside as
// unreadable), keep every key it had with the same type, never take back
// progress it had saved, and the next launch on that folder must reach home
// and leave cleanly through the exit dialog.
//
//   TUPPO_EXE_KILL_RUNS  kills (default 10; the long form is 100)
//   TUPPO_KILL_SEED      seed of the scripts and the kill moments (default fixed)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Plist.h"
#include "engine/base/UserDefault.h"
#include "engine/base/Value.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The home page's more-apps board logs this line each time home is built.
const char* const kHomeLine = "VNMoreIconLayer::changeTheIconImage()";
// The game's own exit question, answered by the script's `answer yes`.
const char* const kExitYesLine = "exit question answered yes";

long envLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A child's visit (or, short, one level and out): into levels, switching the
// language and shooting at the lanes (the language and the shell counts are
// what the exit saves; right words are saved as met), the puzzle,
// drawing and parents' buttons, the video button through the parents' gate
// (the right sum, or a wrong one and Back), stray taps and drags, Back with
// "no" to the exit question; at the end Back and "yes" until the game leaves.
std::string makeScript(std::mt19937_64& rng, bool shortVisit) {
    auto real = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const int kLevels[5][2] = {{217, 467}, {576, 245}, {938, 456}, {1405, 317}, {1693, 663}};
    static const int kLanes[4] = {820, 586, 334, 100};
    static const int kButtons[4][2] = {{160, 90}, {1814, 987}, {1760, 120}, {1160, 90}};
    std::ostringstream s;
    s << "# generated play\nwait " << real(2.5, 4.0) << "\n";
    const int actions = shortVisit ? 1 : 12 + pick(12);
    for (int i = 0; i < actions; ++i) {
        const double r = shortVisit ? 0.0 : real(0, 1);
        if (r < 0.4) {
            const int* at = kLevels[pick(5)];
            s << "tap " << at[0] << " " << at[1] << "\nwait " << real(2.0, 4.0) << "\n";
            // The language switch and the guided-shell button: changes the exit has to save.
            if (shortVisit || real(0, 1) < 0.5)
                for (int n = 1 + pick(3); n > 0; --n) s << "tap 1605 1010\nwait " << real(0.2, 0.6) << "\n";
            if (shortVisit || real(0, 1) < 0.5) s << "tap 1800 490\nwait 0.3\n";
            for (int shot = 3 + pick(10); shot > 0; --shot)
                s << "tap " << 700 + pick(1000) << " " << kLanes[pick(4)] << "\nwait " << real(0.2, 0.9)
                  << "\n";
            s << "key back\nwait " << real(0.5, 1.5) << "\n";
        } else if (r < 0.6) {
            s << "tap " << pick(1920) << " " << pick(1080) << "\nwait " << real(0.1, 1.5) << "\n";
        } else if (r < 0.7) {
            s << "drag " << pick(1920) << " " << pick(1080) << " " << pick(1920) << " " << pick(1080) << " "
              << real(0.1, 0.8) << "\n";
        } else if (r < 0.85) {
            const int button = pick(4);
            const int* at = kButtons[button];
            s << "tap " << at[0] << " " << at[1] << "\nwait " << real(0.5, 2.0) << "\n";
            // The video button asks the parents' gate.
            if (button == 3)
                s << (real(0, 1) < 0.5 ? "gate right\n" : "gate wrong\nkey back\n") << "wait 0.3\n";
        } else {
            s << "key back\nanswer no\nwait " << real(0.3, 1.2) << "\n";
        }
    }
    // Back closes a dialog, leaves a page, then asks the exit question.
    for (int i = 0; i < 4; ++i) s << "key back\nanswer yes\nwait 1\n";
    return s.str();
}

// One run of tuppo, its output in a log file, the data folder watched for
// the store's writes (temp file created, renamed over the store).
class GameRun {
public:
    GameRun(const std::string& exe, const std::string& dataDir, const std::string& script,
            const std::string& log)
        : _dataDir(dataDir), _log(log) {
        std::remove(log.c_str());  // the last run's log would say home was reached
        _watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_watch >= 0) ::inotify_add_watch(_watch, dataDir.c_str(), IN_OPEN | IN_MOVED_TO);
        _pid = ::fork();
        if (_pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            ::execl(exe.c_str(), exe.c_str(), "--null-render", "--headless", "--script", script.c_str(),
                    "--data-dir", dataDir.c_str(), "--assets", TUPPO_ASSETS_DIR, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        _started = Clock::now();
    }
    ~GameRun() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            finish();
        }
        if (_watch >= 0) ::close(_watch);
    }

    bool started() const { return _pid > 0 && _watch >= 0; }
    int saveStarts() const { return _saveStarts; }
    // A save was under way: the temp file was opened after the last rename.
    bool inSave() const { return _saveStarts > _saves; }
    const std::vector<std::string>& versions() const { return _versions; }
    bool exited() const { return _reaped; }
    int status() const { return _status; }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - _started).count(); }

    bool homeReached() {
        if (!_home) _home = readFile(_log).find(kHomeLine) != std::string::npos;
        return _home;
    }

    // Watches for up to `wait`; true when `until` held, false when the process ended or time ran out.
    bool pollUntil(const std::function<bool()>& until, milliseconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            drain(1);
            if (until()) return true;
            if (reapIfDone()) return until();
        }
        return until();
    }

    void killNow() {
        ::kill(_pid, SIGKILL);
        finish();
    }

    // Waits for the process to end on its own (bounded); false when it did not.
    bool waitExit(milliseconds wait) {
        if (pollUntil([this] { return _reaped; }, wait)) return true;
        killNow();
        return false;
    }

private:
    void finish() {
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _status = status;
        _reaped = true;
        drain(0);
    }

    bool reapIfDone() {
        if (_reaped) return true;
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) != _pid) return false;
        _status = status;
        _reaped = true;
        drain(0);
        return true;
    }

    // Counts temp-file creations; reads each version renamed over the store.
    void drain(int timeoutMs) {
        pollfd p{_watch, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(_watch, buffer, sizeof buffer);
            if (n <= 0) return;
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string name = event->len ? event->name : "";
                // Only the game opens the temp file (a stale one from an earlier kill is reopened).
                if ((event->mask & IN_OPEN) && name == "settings.xml.tmp") ++_saveStarts;
                if ((event->mask & IN_MOVED_TO) && name == "settings.xml") {
                    ++_saves;
                    _versions.push_back(readFile(_dataDir + "settings.xml"));
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    std::string _dataDir, _log;
    int _watch = -1;
    pid_t _pid = -1;
    bool _reaped = false, _home = false;
    int _status = 0;
    int _saveStarts = 0, _saves = 0;
    std::vector<std::string> _versions;
    Clock::time_point _started;
};

// Progress the game only ever adds: stars (a best), previews seen, the bought
// drawing page, solved puzzles ("round" + level + object).
bool onlyGrows(const std::string& key) {
    if (key == "userbuydraw") return true;
    if (key.size() == 7 && key.compare(0, 5, "round") == 0) return true;
    if (key.compare(0, 6, "level_") == 0) {
        const std::size_t end = key.find('_', 6);
        if (end == std::string::npos) return false;
        const std::string what = key.substr(end + 1);
        return what == "star" || what == "preview";
    }
    return false;
}

double asNumber(const eng::Value& v) {
    return v.getType() == eng::Value::Type::BOOLEAN ? (v.asBool() ? 1.0 : 0.0) : v.asDouble();
}

class TuppoSurvivesKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tuppo-exe-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        dataDir = root + "data/";
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override {
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath(std::string());
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        } else {
            std::printf("kill test: the folder is kept for a look: %s\n", root.c_str());
        }
    }

    int setAside() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            if (entry.path().filename().string().find(".corrupt") != std::string::npos) ++n;
        return n;
    }

    // The store as a new process finds it; checks it reads whole. Empty when there is none yet.
    eng::ValueMap openStore(const char* when) {
        const std::string path = dataDir + "settings.xml";
        if (!std::filesystem::exists(path)) return {};
        const std::string bytes = readFile(path);
        eng::Value root;
        std::string error;
        EXPECT_TRUE(eng::Plist::tryParse(bytes.data(), bytes.size(), root, error))
            << when << ": the store does not parse: " << error;
        EXPECT_EQ(root.getType(), eng::Value::Type::MAP) << when;
        eng::UserDefault::setStorePath(path);
        eng::ValueMap values = eng::UserDefault::getInstance()->getValues();
        eng::UserDefault::destroyInstance();
        EXPECT_EQ(setAside(), 0) << when << ": the store was set aside as unreadable";
        return values;
    }

    // Every key of `before` is still there with its type, and progress stands.
    static void expectOldOrNew(const eng::ValueMap& before, const eng::ValueMap& now, const char* when) {
        for (const auto& entry : before) {
            auto found = now.find(entry.first);
            if (found == now.end()) {
                ADD_FAILURE() << when << ": key " << entry.first << " was lost";
                continue;
            }
            EXPECT_EQ(found->second.getType(), entry.second.getType())
                << when << ": key " << entry.first << " changed type: " << entry.second.getDescription()
                << " -> " << found->second.getDescription();
            if (onlyGrows(entry.first)) {
                EXPECT_GE(asNumber(found->second), asNumber(entry.second))
                    << when << ": saved progress " << entry.first << " went back from "
                    << entry.second.getDescription() << " to " << found->second.getDescription();
            }
        }
    }

    std::string root, dataDir;
};

TEST_F(TuppoSurvivesKillTest, StoreOpensWithOldOrNewValuesAndTheNextLaunchLeavesCleanly) {
#ifndef TUPPO_EXE
    GTEST_SKIP() << "this build has no desktop executable";
#else
    const long runs = envLong("TUPPO_EXE_KILL_RUNS", 10);
    const auto seed = static_cast<std::uint64_t>(envLong("TUPPO_KILL_SEED", 4242));
    std::printf("tuppo kill test: seed %llu, %ld kills of %s (TUPPO_KILL_SEED=%llu to replay)\n",
                static_cast<unsigned long long>(seed), runs, TUPPO_EXE,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    eng::setLogEcho(false);
    std::mt19937_64 rng(seed);
    const std::string relaunch = root + "relaunch.txt";
    {
        std::ofstream out(relaunch);
        out << "wait 3\n";
        for (int i = 0; i < 3; ++i) out << "key back\nanswer yes\nwait 1\n";
    }

    eng::ValueMap before;
    std::set<std::string> generations;
    long duringLaunch = 0, midSave = 0, whilePlaying = 0, endedFirst = 0, savesStarted = 0;
    double killedSeconds = 0;
    for (long run = 0; run < runs; ++run) {
        SCOPED_TRACE("kill seed " + std::to_string(seed) + ", run " + std::to_string(run));
        // 0: during the launch; 1: while playing; 2: inside one of the saves, most of them at the
        // exit after a short visit (the shells it fired make the exit write each changed key).
        const int mode = std::uniform_int_distribution<int>(0, 2)(rng);
        const std::string script = root + "play.txt";
        {
            std::ofstream out(script);
            out << makeScript(rng, mode == 2);
        }
        const int launchMs = std::uniform_int_distribution<int>(0, 500)(rng);
        const int playMs = std::uniform_int_distribution<int>(0, 2500)(rng);
        // A short visit often saves only once, at the exit: mostly the first save, sometimes the second.
        const int nthSave = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 2 : 1;
        const int saveUs = std::uniform_int_distribution<int>(0, 400)(rng);

        GameRun game(TUPPO_EXE, dataDir, script, root + "play.log");
        ASSERT_TRUE(game.started());
        if (mode == 0) {
            game.pollUntil([] { return false; }, milliseconds(launchMs));
        } else {
            game.pollUntil([&game] { return game.homeReached(); }, milliseconds(60000));
            if (mode == 1) {
                game.pollUntil([] { return false; }, milliseconds(playMs));
            } else {
                const int target = game.saveStarts() + nthSave;
                game.pollUntil([&game, target] { return game.saveStarts() >= target; }, milliseconds(20000));
                const auto until = Clock::now() + std::chrono::microseconds(saveUs);
                while (Clock::now() < until) {
                }
            }
        }
        const double killedAt = game.seconds();
        if (!game.exited()) {
            killedSeconds += killedAt;
            game.killNow();
        }
        savesStarted += game.saveStarts();
        for (const std::string& v : game.versions()) generations.insert(v);
        if (WIFSIGNALED(game.status())) {
            ASSERT_EQ(WTERMSIG(game.status()), SIGKILL)
                << "tuppo died by another signal; see " << root << "play.log";
            if (game.inSave())
                ++midSave;
            else if (!game.homeReached())
                ++duringLaunch;
            else
                ++whilePlaying;
        } else {
            ++endedFirst;
            ASSERT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 0)
                << "tuppo ended on its own with status " << game.status() << "; see " << root << "play.log";
        }

        const eng::ValueMap afterKill = openStore("after the kill");
        if (!before.empty()) {
            ASSERT_TRUE(std::filesystem::exists(dataDir + "settings.xml")) << "the store vanished";
        }
        expectOldOrNew(before, afterKill, "after the kill");
        if (HasFailure()) return;

        // The next launch reaches home and leaves through the exit dialog.
        GameRun next(TUPPO_EXE, dataDir, relaunch, root + "relaunch.log");
        ASSERT_TRUE(next.started());
        ASSERT_TRUE(next.waitExit(milliseconds(120000)))
            << "the next launch did not end; see " << root << "relaunch.log";
        for (const std::string& v : next.versions()) generations.insert(v);
        const std::string log = readFile(root + "relaunch.log");
        EXPECT_TRUE(WIFEXITED(next.status()) && WEXITSTATUS(next.status()) == 0)
            << "the next launch ended with status " << next.status() << ":\n"
            << log;
        EXPECT_NE(log.find(kHomeLine), std::string::npos) << "the next launch did not reach home:\n" << log;
        EXPECT_NE(log.find(kExitYesLine), std::string::npos) << "the next launch did not leave by the dialog";
        const eng::ValueMap afterNext = openStore("after the next launch");
        expectOldOrNew(afterKill, afterNext, "after the next launch");
        if (HasFailure()) return;
        before = afterNext;
        if (std::getenv("TUPPO_KILL_VERBOSE"))
            std::printf(
                "run %ld: mode %d, %d saves started, killed at %.2f s (in a save: %d), next launch %.2f s, "
                "%zu keys\n",
                run, mode, game.saveStarts(), killedAt, game.inSave() ? 1 : 0, next.seconds(), before.size());
    }
    std::printf(
        "tuppo kill test: %ld runs: %ld killed during launch, %ld mid-save, %ld while playing, %ld ended "
        "before "
        "the kill; %ld saves started in killed runs, %zu store generations seen, %zu keys at the end; "
        "%.1f s of play before the kills\n",
        runs, duringLaunch, midSave, whilePlaying, endedFirst, savesStarted, generations.size(),
        before.size(), killedSeconds);
#endif
}

}  // namespace
