#pragma once

#include <string>

// Opens web addresses with the system opener (xdg-open), started directly
// with posix_spawn: no shell ever sees the address. Only http and https
// addresses without spaces or control characters are opened.
class SystemOpener {
public:
    explicit SystemOpener(std::string program = "xdg-open");

    static bool isOpenableAddress(const std::string& address);
    // False (logged) for a refused address or when the opener cannot start.
    bool open(const std::string& address);

    const std::string& program() const { return _program; }

private:
    std::string _program;
};
