/*
 * Formats a printf-style message into one string, then hands it to the platform output and the
 * optional sink. One mutex guards the sink, the echo flag and the output, so lines from different
 * threads do not mix.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace eng {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}
bool& echoFlag() {
    static bool echo = true;
    return echo;
}
}  // namespace

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    sinkSlot() = std::move(sink);
}

void setLogEcho(bool echo) {
    std::lock_guard<std::mutex> lock(logMutex());
    echoFlag() = echo;
}

void log(const char* format, ...) {
    char stackBuffer[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up `args`; the second pass for long messages needs its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<size_t>(n) < sizeof stackBuffer) {
        line.assign(stackBuffer, static_cast<size_t>(n));
    } else {
        // `n` leaves out the terminator: a 1024-character message does not fit the stack buffer
        // and gets 1025 bytes here.
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);

    std::lock_guard<std::mutex> lock(logMutex());
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, "tuppo", "%s", line.c_str());
#else
    if (echoFlag()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
#endif
    // The mutex is still held, so a sink must not log or change the log settings.
    if (sinkSlot()) sinkSlot()(line);
}

}  // namespace eng
