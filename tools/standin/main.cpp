// The stand-in promotion server: serves the advertising endpoint and the
// goods list on 127.0.0.1 so the more-apps board, the banners and the
// more-apps page can be seen working on a desktop. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/standin/StandinServer.h"

namespace {

// volatile sig_atomic_t is the type a signal handler may portably write, so onSignal does nothing
// but set this flag. The wait loop in main polls it and does the real shutdown outside the
// handler.
volatile std::sig_atomic_t g_quit = 0;

void onSignal(int) {
    g_quit = 1;
}

void usage(const char* program) {
    std::printf(
        "usage: %s [options]\n"
        "  --port N            port on 127.0.0.1 (default 18080, 0 = any free port)\n"
        "  --ads MODE          advertisement answers for every tag\n"
        "  --ads-tag TAG=MODE  advertisement answers for one tag (repeatable)\n"
        "  --goods MODE        goods-list answers\n"
        "  --icons MODE        icon picture answers (none, 500, not-picture, slow)\n"
        "  --slow-ms N         delay of the slow answers (default 3000)\n"
        "  --icon-count N      icons in the goods list (default 5)\n"
        "  --same-icon         every entry of the goods list names icon 1\n"
        "  --banner-size WxH   size of the banner pictures (default 448x224)\n"
        "  --icon-size WxH     size of the icon pictures (default 160x160)\n"
        "MODE: none 500 malformed code obj empty bad-base64 not-picture hostile-name slow deep\n"
        "Point the game at it with TUPPO_ADS_HOST and TUPPO_GOODS_HOST=http://127.0.0.1:PORT\n"
        "(the default build settings already use port 18080).\n",
        program);
}

// Turns one MODE word into a Failure through parseFailure and names the word on stderr when it is
// unknown. Callers must use out only after a true result; on false they leave main with exit code
// 2.
bool mode(const char* text, tuppo::standin::Failure& out) {
    if (tuppo::standin::parseFailure(text, out)) return true;
    std::fprintf(stderr, "unknown mode: %s\n", text);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using tuppo::standin::Failure;
    tuppo::standin::StandinServer server;
    int port = 18080;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Null when the option is the last argument. Each branch that needs a value tests it, so a
        // trailing "--port" with nothing behind it falls through to the unknown-option branch and
        // exits with 2.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        Failure failure;
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else if (arg == "--port" && value) {
            port = std::atoi(value);
        } else if (arg == "--ads" && value) {
            if (!mode(value, failure)) return 2;
            server.setAdsFailure(failure);
        } else if (arg == "--ads-tag" && value) {
            std::string pair = value;
            // The first '=' splits the pair: "top=slow" gives the tag "top" and the mode "slow".
            // Without any '=' the program exits with 2 before a mode is looked up.
            std::size_t eq = pair.find('=');
            if (eq == std::string::npos || !mode(pair.substr(eq + 1).c_str(), failure)) return 2;
            server.setAdsFailure(pair.substr(0, eq), failure);
        } else if (arg == "--goods" && value) {
            if (!mode(value, failure)) return 2;
            server.setGoodsFailure(failure);
        } else if (arg == "--icons" && value) {
            if (!mode(value, failure)) return 2;
            server.setIconFailure(failure);
        } else if (arg == "--slow-ms" && value) {
            server.setSlowMs(std::atoi(value));
        } else if (arg == "--icon-count" && value) {
            server.setIconCount(std::atoi(value));
        } else if (arg == "--same-icon") {
            server.setSameIcon(true);
            // This flag takes no value, so it skips the extra ++i at the loop's end; otherwise the
            // next option would be swallowed.
            continue;
        } else if ((arg == "--banner-size" || arg == "--icon-size") && value) {
            int w = 0, h = 0;
            // Both numbers must be read and be at least 1: "448x224" gives 448 and 224, while
            // "448" fills only w and "0x10" fails the range test.
            if (std::sscanf(value, "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
                std::fprintf(stderr, "%s wants WIDTHxHEIGHT\n", arg.c_str());
                return 2;
            }
            if (arg == "--banner-size") {
                server.setBannerSize(w, h);
            } else {
                server.setIconSize(w, h);
            }
        } else {
            std::fprintf(stderr, "unknown option: %s\n", arg.c_str());
            usage(argv[0]);
            return 2;
        }
        // Steps over the value just used, so that the loop's own ++i lands on the next option.
        ++i;
    }
    // The range is tested first, so start() never sees a port outside 0 to 65535. Failure here
    // exits with 1, which tells it apart from the 2 of a bad command line.
    if (port < 0 || port > 65535 || !server.start(port)) {
        std::fprintf(stderr, "stand-in: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("stand-in: serving on %s\n", server.baseUrl().c_str());
    // Output to a pipe is usually held back in a buffer; without the flush a script waiting for
    // this line would not see it while the server runs.
    std::fflush(stdout);
    while (!g_quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
