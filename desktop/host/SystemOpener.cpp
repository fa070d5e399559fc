/*
 * Starts an outside program with a checked web address as its single argument and lets a detached
 * thread wait for that process.
 */
#include "desktop/host/SystemOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/base/Log.h"

extern char** environ;

SystemOpener::SystemOpener(std::string program) : _program(std::move(program)) {}

bool SystemOpener::isOpenableAddress(const std::string& address) {
    std::string scheme;
    std::size_t colon = address.find("://");
    if (colon == std::string::npos) return false;
    // Lower-cased so that "HTTPS" passes as well.
    for (std::size_t i = 0; i < colon; ++i) scheme.push_back(static_cast<char>(std::tolower(address[i])));
    if (scheme != "http" && scheme != "https") return false;
    if (address.size() <= colon + 3) return false;
    // Refuses spaces and control characters. As unsigned values, bytes from 0x80 up are not
    // mistaken for negative ones.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool SystemOpener::open(const std::string& address) {
    if (!isOpenableAddress(address)) {
        eng::log("host: refusing to open \"%s\" (only http and https addresses)", address.c_str());
        return false;
    }
    std::string program = _program;
    std::string argument = address;
    // argv needs writable strings, hence the copies. No shell is involved, so the address stays
    // one argument.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno. Success only means that the
    // program started.
    int status = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (status != 0) {
        eng::log("host: cannot start %s (%s)", program.c_str(), std::strerror(status));
        return false;
    }
    // Reap the opener when it exits; it usually hands over to a browser at once.
    std::thread([pid] {
        int ignored = 0;
        // A signal can interrupt the wait; then it is simply repeated.
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
