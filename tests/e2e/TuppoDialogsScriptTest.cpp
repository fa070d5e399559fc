// The real desktop executable, headless, playing a script: the video button
// opens nothing until its parents' gate is passed (a wrong sum first, then the
// right one), and Back on home brings the game's own exit question, answered
// no, then yes, which saves and ends the run cleanly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs tuppo on a fresh data folder; returns its exit status, its output in `log`.
int runTuppo(const std::string& dir, const std::string& script, std::string& log) {
    const std::string scriptFile = dir + "script.txt", logFile = dir + "log.txt";
    std::ofstream(scriptFile) << script;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execl(TUPPO_EXE, TUPPO_EXE, "--null-render", "--headless", "--script", scriptFile.c_str(),
                "--data-dir", (dir + "data").c_str(), "--assets", TUPPO_ASSETS_DIR,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    log = readFile(logFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TuppoDialogsScriptTest, TheGateHoldsTheVideoPageAndTheExitQuestionAnswersBothWays) {
#ifndef TUPPO_EXE
    GTEST_SKIP() << "this build has no desktop executable";
#else
    char pattern[] = "/tmp/tuppo-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    std::string log;
    const int status = runTuppo(dir,
                                "wait 3\n"
                                "tap 1160 90\n"  // the video button
                                "gate wrong\nwait 0.5\n"
                                "gate right\nwait 0.5\n"
                                "key back\nanswer no\nwait 0.5\n"
                                "key back\nanswer yes\nwait 1\n",
                                log);
    EXPECT_EQ(status, 0) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    const std::size_t wrong = log.find("parents' gate: a wrong answer");
    const std::size_t passed = log.find("parents' gate passed: 视频页");
    const std::size_t opened = log.find("host: would open");
    const std::size_t no = log.find("exit question answered no");
    const std::size_t yes = log.find("exit question answered yes");
    ASSERT_NE(wrong, std::string::npos) << log;
    ASSERT_NE(passed, std::string::npos) << log;
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_LT(wrong, opened) << "something left before the gate was passed";
    EXPECT_LT(passed, opened);
    EXPECT_EQ(log.find("host: would open", opened + 1), std::string::npos) << "opened twice";
    ASSERT_NE(no, std::string::npos) << log;
    ASSERT_NE(yes, std::string::npos) << log;
    EXPECT_LT(no, yes);
    // The confirmed exit saved the store.
    EXPECT_NE(readFile(dir + "data/settings.xml").find("total_score"), std::string::npos);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
#endif
}

}  // namespace
