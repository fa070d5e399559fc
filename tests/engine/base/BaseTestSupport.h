#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace basetest {

// Collects every log line while alive, with the stderr echo off.
class LogCapture {
public:
    LogCapture() {
        eng::setLogEcho(false);
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture() {
        eng::setLogSink(nullptr);
        eng::setLogEcho(true);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    std::size_t count() { return lines().size(); }
    void clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.clear();
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// A fresh directory per test under the build tree (a real disk, so fsync means something).
inline std::string makeTempDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string dir =
        std::string(TUPPO_BINARY_DIR) + "/test-tmp/" + name + "-" + std::to_string(::getpid()) + "/";
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->removeDirectory(dir);
    files->createDirectory(dir);
    return dir;
}

}  // namespace basetest
