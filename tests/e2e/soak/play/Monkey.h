#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace e2e {

class GameSession;

// Plays like a restless child: taps anywhere and on things it can see, drags,
// puts several fingers down, presses Back, leaves the app and comes back,
// switches the word language, and every half minute or so changes between a
// child's pace and a much faster one. All choices come from one seed, so a
// run can be played again; the seed is in every failure message.
class Monkey {
public:
    struct Figures {
        double gameSeconds = 0;
        long actions = 0;
        long restarts = 0;
        std::size_t peakTextures = 0;
        std::size_t peakTexturesAfterWarmUp = 0;
        std::size_t peakTexturesBeforeWarmUp = 0;
        std::size_t residentAtWarmUp = 0;
        std::size_t residentAtEnd = 0;
        std::size_t residentPeak = 0;
        std::map<std::string, long> pageFrames;  // frames spent on each page
        std::map<std::string, long> actionCounts;
        std::vector<std::string> errorLines;  // first few, with the page they came from
        long errorLineCount = 0;
    };

    struct Options {
        bool background = true;  // trips to the background (which save the shared values)
        bool exits = true;       // the exit dialog confirmed now and then
    };

    Monkey(GameSession& session, std::uint64_t seed);
    Monkey(GameSession& session, std::uint64_t seed, Options options);

    // Plays for `gameSeconds` of frame time; warm-up is the first `warmUpSeconds`.
    // Stops early (false) if the game could not be launched again after an exit;
    // `why` then says what happened.
    bool play(double gameSeconds, double warmUpSeconds, std::string& why);

    const Figures& figures() const { return _figures; }
    std::uint64_t seed() const { return _seed; }
    // A short text of the figures, for the test log.
    std::string report() const;

    // Called after every frame (tests check invariants here); the text goes with a failure.
    std::function<void(const std::string& page)> onFrame;

private:
    void act();
    void step(int frames);
    void tapSomething();
    bool visibleTarget(eng::Vec2& out);
    eng::Vec2 anywhere();
    float offset(float reach);
    int frames(int childMin, int childMax);
    bool chance(double p);
    void count(const char* what) { ++_figures.actionCounts[what]; }

    GameSession& _session;
    std::uint64_t _seed;
    std::mt19937_64 _rng;
    Options _options;
    bool _fast = false;
    double _nextPaceChange = 0;
    double _warmUp = 0;
    double _start = 0;
    long _frame = 0;
    Figures _figures;
};

}  // namespace e2e
