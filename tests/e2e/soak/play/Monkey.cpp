/*
 * Plays the game with random input for a stretch of game time and keeps figures on textures,
 * memory, pages and error lines. play() calls act() until the time is up; act() picks a gesture,
 * and the frames it takes pass through step(), which updates the figures and calls onFrame. The
 * choices share one generator, so adding, dropping or reordering a draw changes the rest of the
 * run for a given seed. When the game ends after a confirmed exit, step() stops advancing and
 * play() restarts the session before the next action.
 */
#include "Monkey.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "GameSession.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"

namespace e2e {

namespace {
constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;
// Limits the lines kept for the report; errorLineCount goes on counting past it.
constexpr std::size_t kKeptErrorLines = 12;

// Freed heap the allocator still keeps is not growth: both samples give it back first.
std::size_t trimmedResidentBytes() {
    malloc_trim(0);
    return residentBytes();
}

// An invisible node hides its whole subtree, so the walk stops there. A visible node of unsuitable
// size is not a target itself, but its children are still looked at.
void collectTargets(const eng::Node* node, std::vector<eng::Vec2>& out) {
    if (!node->isVisible()) return;
    const eng::Size& size = node->getContentSize();
    // Whole-screen backgrounds are everywhere; "anywhere" covers them.
    if (size.width > 4 && size.height > 4 && size.width * size.height < 0.6f * kWidth * kHeight) {
        const eng::Vec2 centre = node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
        if (centre.x >= 0 && centre.x < kWidth && centre.y >= 0 && centre.y < kHeight) out.push_back(centre);
    }
    for (const eng::Node* child : node->getChildren()) collectTargets(child, out);
}
}  // namespace

Monkey::Monkey(GameSession& session, std::uint64_t seed) : Monkey(session, seed, Options()) {}

Monkey::Monkey(GameSession& session, std::uint64_t seed, Options options)
    : _session(session), _seed(seed), _rng(seed), _options(options) {}

// The draw lies in [0, 1), so p = 0 never succeeds and p = 1 does every time. One draw is used
// whatever the outcome.
bool Monkey::chance(double p) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(_rng) < p;
}

int Monkey::frames(int childMin, int childMax) {
    // The fast pace is a child in a hurry: a fifth of the time, at least a frame.
    if (_fast) {
        // frames(20, 100) becomes 4 to 20, and frames(1, 8) becomes exactly 1. The second max
        // keeps the upper bound from falling below the lower, which the distribution does not
        // allow.
        childMin = std::max(1, childMin / 5);
        childMax = std::max(childMin, childMax / 5);
    }
    return std::uniform_int_distribution<int>(childMin, childMax)(_rng);
}

float Monkey::offset(float reach) {
    return std::uniform_real_distribution<float>(-reach, reach)(_rng);
}

eng::Vec2 Monkey::anywhere() {
    return eng::Vec2(std::uniform_real_distribution<float>(0.0f, kWidth - 1)(_rng),
                     std::uniform_real_distribution<float>(0.0f, kHeight - 1)(_rng));
}

// Picks evenly among the target centres. On false, `out` is untouched and callers fall back to
// anywhere(). The empty check must come first, since size() - 1 would wrap around.
bool Monkey::visibleTarget(eng::Vec2& out) {
    eng::Scene* scene = _session.driver().runningScene();
    if (!scene) return false;
    std::vector<eng::Vec2> targets;
    collectTargets(scene, targets);
    if (targets.empty()) return false;
    out = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(_rng)];
    return true;
}

void Monkey::step(int count) {
    for (int i = 0; i < count; ++i) {
        // Checked before each frame: a gesture may ask for many frames, and the game can end in
        // the middle of them.
        if (_session.hasEnded()) return;
        _session.step();
        _figures.gameSeconds += eng::testing::TestDriver::kFrame;
        const std::string page = _session.currentPage();
        ++_figures.pageFrames[page];

        const std::size_t textures = eng::TextureCache::getInstance()->getCachedTextureCount();
        _figures.peakTextures = std::max(_figures.peakTextures, textures);
        // gameSeconds adds up over several play() calls, so warm-up is measured from the start of
        // the current one.
        if (_figures.gameSeconds - _start < _warmUp) {
            _figures.peakTexturesBeforeWarmUp = std::max(_figures.peakTexturesBeforeWarmUp, textures);
        } else {
            // Zero stands for "not sampled yet", so the heap is trimmed and measured on the first
            // frame past warm-up and not on the later ones.
            if (_figures.residentAtWarmUp == 0) _figures.residentAtWarmUp = trimmedResidentBytes();
            _figures.peakTexturesAfterWarmUp = std::max(_figures.peakTexturesAfterWarmUp, textures);
        }
        // The recorders keep everything; a long run reads and drops them now and then.
        if (++_frame % 120 == 0) {
            for (const std::string& line : _session.driver().errorLines()) {
                ++_figures.errorLineCount;
                if (_figures.errorLines.size() < kKeptErrorLines)
                    _figures.errorLines.push_back(page + ": " + line);
            }
            _session.driver().clearLog();
            _session.clearRecordings();
            // Sampled without trimming, so the peak includes freed heap the allocator still holds
            // and can lie above the other two samples.
            _figures.residentPeak = std::max(_figures.residentPeak, residentBytes());
        }
        if (onFrame) onFrame(page);
    }
}

void Monkey::tapSomething() {
    eng::Vec2 at;
    if (chance(0.6) && visibleTarget(at)) {
        count("tap-thing");
    } else {
        at = anywhere();
        count("tap-anywhere");
    }
    auto& d = _session.driver();
    const int hold = frames(1, 8);
    d.touchDown(at);
    step(hold);
    // Sent even if step() gave up early, so no finger stays down.
    d.touchUp(at);
}

void Monkey::act() {
    auto& d = _session.driver();
    // One draw picks the action, and each bound below closes a slice: 0.55 gives taps 55%, 0.67
    // gives drags the next 12%, and what is left from 0.91 up is idling.
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(_rng);
    ++_figures.actions;
    if (r < 0.55) {
        tapSomething();
    } else if (r < 0.67) {
        eng::Vec2 from;
        if (!visibleTarget(from)) from = anywhere();
        const eng::Vec2 to = chance(0.5) ? anywhere() : from + eng::Vec2(offset(300), offset(200));
        const int n = frames(6, 45);
        d.touchDown(from);
        for (int i = 1; i <= n && !_session.hasEnded(); ++i) {
            // The fraction runs from 1/n to 1, so the last move lands on `to`, where the finger is
            // then lifted. The cast avoids integer division, which would give 0 until the end.
            d.touchMove(from + (to - from) * (float(i) / n));
            step(1);
        }
        d.touchUp(to);
        count("drag");
    } else if (r < 0.72) {
        // Two or three fingers, each wandering a little.
        const int fingers = chance(0.5) ? 2 : 3;
        std::vector<eng::Vec2> at;
        for (int f = 0; f < fingers; ++f) at.push_back(anywhere());
        for (int f = 0; f < fingers; ++f) d.touchDown(at[f], f + 1);
        const int n = frames(3, 30);
        for (int i = 0; i < n && !_session.hasEnded(); ++i) {
            for (int f = 0; f < fingers; ++f) {
                at[f] = at[f] + eng::Vec2(offset(20), offset(20));
                d.touchMove(at[f], f + 1);
            }
            step(1);
        }
        // Now and then the system takes the fingers away instead of lifting them.
        const bool cancel = chance(0.2);
        for (int f = 0; f < fingers; ++f) cancel ? d.touchCancel(at[f], f + 1) : d.touchUp(at[f], f + 1);
        count(cancel ? "multi-touch-cancelled" : "multi-touch");
    } else if (r < 0.77) {
        // A finger held down: the vehicle fires and follows it.
        eng::Vec2 at;
        if (!visibleTarget(at)) at = anywhere();
        d.touchDown(at);
        step(frames(30, 150));
        d.touchUp(at);
        count("hold");
    } else if (r < 0.85) {
        // chance() stands first so that its draw is made even with exits switched off. With them
        // on, about 1% of actions (0.08 x 0.12) ask to leave.
        const bool leave = chance(0.12) && _options.exits;
        // Set before Back is pressed, because the session taps the dialog by itself in a later
        // step(), once it is ready.
        _session.setExitAnswer(leave ? GameSession::ExitAnswer::Confirm : GameSession::ExitAnswer::Cancel);
        d.pressBack();
        count("back");
    } else if (r < 0.88 && _options.background) {
        // With background trips off, draws from 0.85 to 0.88 fall through to the language switch,
        // which then takes 6% instead of 3%.
        d.enterBackground();
        step(frames(1, 30));
        d.enterForeground();
        count("background");
    } else if (r < 0.91) {
        if (GameApp* app = GameApp::getInstance()) app->changeLanguage();
        count("language");
    } else {
        count("idle");
    }
    // A pause after whatever was done, 20 to 100 frames or 4 to 20 at the fast pace, in which the
    // game can react.
    step(frames(20, 100));
}

bool Monkey::play(double gameSeconds, double warmUpSeconds, std::string& why) {
    _start = _figures.gameSeconds;
    _warmUp = warmUpSeconds;
    // Due at once, so the first pass of the loop draws a pace.
    _nextPaceChange = _start;
    const double end = _start + gameSeconds;
    // Time is checked between actions, so a run that returns true has played at least gameSeconds
    // and usually a little more. The last action may have ended the game, which a caller can ask
    // of hasEnded().
    while (_figures.gameSeconds < end) {
        if (_figures.gameSeconds >= _nextPaceChange) {
            _fast = chance(0.5);
            _nextPaceChange = _figures.gameSeconds + std::uniform_real_distribution<double>(15.0, 45.0)(_rng);
        }
        if (_session.hasEnded()) {
            // A confirmed exit: the child starts the app again.
            ++_figures.restarts;
            // Restarting belongs here, between actions: act() and tapSomething() hold a reference
            // to the driver that restart() replaces.
            if (!_session.restart()) {
                why = "the game did not reach home after restart " + std::to_string(_figures.restarts);
                return false;
            }
            continue;
        }
        act();
    }
    _figures.residentAtEnd = trimmedResidentBytes();
    return true;
}

std::string Monkey::report() const {
    std::ostringstream out;
    const double mib = 1024.0 * 1024.0;
    out << "seed " << _seed << ": " << _figures.gameSeconds << " s of game time, " << _figures.actions
        << " actions, " << _figures.restarts << " restarts\n";
    out << "textures: peak " << _figures.peakTextures << " (warm-up " << _figures.peakTexturesBeforeWarmUp
        << ", after " << _figures.peakTexturesAfterWarmUp << ")\n";
    // Growth is computed in double because the sizes are unsigned: a process that shrank would
    // otherwise show an enormous number instead of a negative one.
    out << "resident (after malloc_trim): " << _figures.residentAtWarmUp / mib << " MiB after warm-up, "
        << _figures.residentAtEnd / mib << " MiB at the end (growth "
        << (double(_figures.residentAtEnd) - double(_figures.residentAtWarmUp)) / mib << " MiB), peak "
        << _figures.residentPeak / mib << " MiB\n";
    out << "pages (s):";
    // Integer division: 150 frames print as 2, and a page shown for under 60 frames prints as 0.
    for (const auto& [page, n] : _figures.pageFrames) out << " " << page << "=" << n / 60;
    out << "\nactions:";
    for (const auto& [what, n] : _figures.actionCounts) out << " " << what << "=" << n;
    out << "\nerror lines: " << _figures.errorLineCount << "\n";
    for (const std::string& line : _figures.errorLines) out << "  " << line << "\n";
    return out.str();
}

}  // namespace e2e
