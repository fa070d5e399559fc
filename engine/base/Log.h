#pragma once

#include <functional>
#include <string>

namespace eng {

// printf-style diagnostics: stderr on the desktop, the system log on Android.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests and the desktop host can watch every line (e.g. to assert "no error lines").
// The sink is called on whichever thread logged; keep it cheap and thread-safe.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
// Silences stderr echo (the sink still sees every line).
void setLogEcho(bool echo);

}  // namespace eng
