// The process the kill test shoots: the real game on a writable directory,
// played by the monkey, saving over and over. Before each save it sets the
// shared values to those of the next generation g (total score 1000 + g,
// guided shells 5000 + g, player level 100 + g) and announces "saving g" on stdout;
// after the save "saved g". It starts from the generation the store holds, so
// a run killed in the middle goes on from what survived.
//
//   tuppo_kill_player DATA_DIR SEED
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "GameSession.h"
#include "Monkey.h"
#include "game/app/GameApp.h"

namespace {

// One write per line: a pipe takes it whole or not at all, so the reader
// never sees half an announcement, even when the process dies right after.
void announce(const char* what, long generation) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s %ld\n", what, generation);
    if (n > 0) {
        ssize_t ignored = ::write(STDOUT_FILENO, line, static_cast<std::size_t>(n));
        (void)ignored;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR SEED\n", argv[0]);
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    e2e::GameSession session(argv[1]);
    if (!session.launchToHome()) {
        std::fprintf(stderr, "kill player: the game did not reach home\n");
        return 1;
    }
    GameApp& app = session.app();
    long generation = app.userLevel >= 100 ? app.userLevel - 100 : 0;
    announce("home", generation);

    // The player saves through the background handler only; the monkey's own trips
    // and confirmed exits would save values this side did not announce.
    e2e::Monkey::Options options;
    options.background = false;
    options.exits = false;
    e2e::Monkey monkey(session, seed, options);
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ull);
    for (;;) {
        std::string why;
        if (!monkey.play(std::uniform_real_distribution<double>(0.05, 2.0)(rng), 0, why)) {
            std::fprintf(stderr, "kill player: %s\n", why.c_str());
            return 1;
        }
        if (session.hasEnded()) return 1;
        ++generation;
        app.totalScore = static_cast<int>(1000 + generation);
        app.totalGuidedBullet = static_cast<int>(5000 + generation);
        app.userLevel = static_cast<int>(100 + generation);
        announce("saving", generation);
        session.driver().enterBackground();
        announce("saved", generation);
        session.driver().enterForeground();
    }
}
