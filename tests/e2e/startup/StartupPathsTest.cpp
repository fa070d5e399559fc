// The desktop executable started the way a person starts it: from some
// working directory, with relative or wrong paths. Relative paths mean the
// same folders for the whole run; a folder the game cannot use stops it with
// one line and a failure status before anything opens.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"
#include "engine/base/Value.h"
#include "engine/render/Image.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 in three cases: fork failed, a signal ended the child, or the deadline
// killed it. A test can therefore tell a refusal to start from a crash or a hang.
struct RunResult {
    int status = -1;  // exit status, -1 if it did not end by itself
    std::string output;
};

// Runs tuppo in `cwd` with `args`; its stdout and stderr together (kept in `log`).
RunResult runTuppo(const std::string& cwd, const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Exit codes 126 and 127 mark a child that never became the game, because the chdir or the
        // exec failed. They look like ordinary failure statuses, so a test that expects failure
        // must check the output too.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        // This runs after the chdir, so a relative log name would land in cwd. O_TRUNC empties the
        // log first, which keeps one launch's lines out of the next launch's output.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        std::vector<char*> argv;
        // execv takes pointers to non-const char, hence the casts. The strings still belong to
        // args, which lives in the child's copy of memory until the exec replaces it. The list
        // must end with a null pointer.
        argv.push_back(const_cast<char*>(TUPPO_EXE));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TUPPO_EXE, argv.data());
        ::_exit(127);
    }
    RunResult result;
    if (pid < 0) return result;
    // A guard against a hung run only; every run here ends by itself within seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended, so
    // the loop polls every 20 ms and leaves as soon as there is a status to read.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The log is not read on this path, so a killed run gives status -1 and an empty
            // output.
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    // The child has ended by now, so the log holds all it wrote.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

// Returns the whole lines that contain part, in their order in the text and without their
// newlines. The result is empty if none match.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

class StartupPathsTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TUPPO_ASSETS_DIR) / "home/home.plist"))
            GTEST_SKIP() << "the generated assets are missing";
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so leftovers are removed before the folder is made.
        dir = fs::temp_directory_path() / ("tuppo-startup-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // This script ends the game by itself. It is passed by its bare name, which works because
        // those runs use dir as their working directory.
        writeFile("quit.txt", "wait 1\nquit\n");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void writeFile(const std::string& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any run starts.
        std::ofstream(dir / relative) << text;
    }
    RunResult run(const std::string& cwd, const std::vector<std::string>& args) {
        return runTuppo(cwd, args, (dir / "output.txt").string());
    }
    // Reads the store in the test process through an absolute path, so the check does not depend
    // on how the game resolved its own relative path.
    eng::ValueMap storeAt(const std::string& relative) {
        return eng::FileUtils::getInstance()->getValueMapFromFile((dir / relative).string());
    }

    fs::path dir;
};

TEST_F(StartupPathsTest, ARelativeDataDirectoryKeepsTheProgressAcrossLaunches) {
    writeFile("play/data/settings.xml",
              "<plist><dict><key>total_score</key><integer>777</integer>"
              "<key>level_1_star</key><integer>3</integer>"
              "<key>userbuydraw</key><true/></dict></plist>");
    // The first launch reads the seeded store and the second reads what the first left behind, so
    // progress lost or moved on exit shows up in round two.
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        // The local variable hides the method of the same name even inside its own initializer,
        // hence this->.
        RunResult run = this->run(dir.string(), {"--null-render", "--script", "quit.txt", "--assets",
                                                 TUPPO_ASSETS_DIR, "--data-dir", "play/data"});
        ASSERT_EQ(run.status, 0) << run.output;
        eng::ValueMap store = storeAt("play/data/settings.xml");
        EXPECT_EQ(store["total_score"].asInt(), 777) << run.output;
        EXPECT_EQ(store["level_1_star"].asInt(), 3);
        EXPECT_TRUE(store["userbuydraw"].asBool());
        EXPECT_FALSE(fs::exists(dir / "play/data/settings.xml.corrupt-1")) << run.output;
    }
}

TEST_F(StartupPathsTest, ARelativeAssetsFolderShowsTheHomeScreen) {
    // The canonical path has no links, dots or trailing slash, so it splits cleanly: /x/assets
    // gives the working directory /x and the relative argument "assets".
    const fs::path assets = fs::canonical(TUPPO_ASSETS_DIR);
    const std::string shot = (dir / "home.png").string();
    // The working directory is the parent of the assets here, not dir, so the script, the picture
    // and the data directory are given by full path.
    writeFile("shot.txt", "wait 3\nshot " + shot + "\nquit\n");
    RunResult run =
        this->run(assets.parent_path().string(),
                  {"--headless", "--window", "480x270", "--script", (dir / "shot.txt").string(), "--assets",
                   assets.filename().string(), "--data-dir", (dir / "data").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    eng::Image* image = new eng::Image();
    ASSERT_TRUE(image->initWithImageFile(shot)) << run.output;
    // The loading scene's plain green is all a game without its pictures shows.
    const unsigned char* p = image->getData();
    const int pixels = image->getWidth() * image->getHeight();
    int green = 0;
    // Four bytes per pixel, alpha ignored. Each channel may be off by up to 3, so red counts from
    // 198 to 204. For a 480x270 shot the limit is 12960 of 129600 pixels.
    for (int i = 0; i < pixels; ++i, p += 4)
        if (std::abs(p[0] - 201) < 4 && std::abs(p[1] - 223) < 4 && std::abs(p[2] - 180) < 4) ++green;
    image->release();
    EXPECT_LT(green, pixels / 10) << "mostly the loading green: the pictures were not found";
}

TEST_F(StartupPathsTest, AnUnusableFolderStopsTheStartWithOneLine) {
    // This folder passes a check for the home plist alone but holds nothing else. The plain file
    // below blocks any folder that would have to be created under its name.
    writeFile("partial/home/home.plist", "<plist><dict/></plist>");
    writeFile("blocker", "a file, not a folder");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // A part of the message, not the whole line. It carries the full path although the
        // argument is relative, so it also checks which folder the relative name was taken to
        // mean.
        std::string expected;
    };
    const std::string assets = TUPPO_ASSETS_DIR;
    const std::string data = (dir / "data").string();
    const Case cases[] = {
        {"missing assets",
         {"--assets", "no-such-assets", "--data-dir", data},
         "the assets folder '" + (dir / "no-such-assets").string() + "' does not exist"},
        {"incomplete assets",
         {"--assets", "partial", "--data-dir", data},
         "the assets folder '" + (dir / "partial").string() + "' is incomplete"},
        {"data directory under a file",
         {"--assets", assets, "--data-dir", "blocker/data"},
         "the data directory '" + (dir / "blocker/data").string() + "' cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--null-render", "--script", "quit.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult run = this->run(dir.string(), args);
        EXPECT_NE(run.status, 0) << run.output;
        // -1 is also non-zero, so the check above would accept a crash or a hang without this one.
        EXPECT_NE(run.status, -1) << "it did not stop by itself";
        const std::vector<std::string> lines = linesWith(run.output, "cannot start");
        // A child that failed before the exec prints no such line, so this also rules out 126 and
        // 127.
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
        // Nothing ran: no analytics journal, no store.
        EXPECT_FALSE(fs::exists(dir / "data/settings.xml"));
        EXPECT_FALSE(fs::exists(dir / "data/analytics.jsonl"));
    }
}

}  // namespace
