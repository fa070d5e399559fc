/*
 * Plays a text script of taps, drags, waits, shots and host commands in step with the frames.
 * loadString checks the lines through validate before any of them runs, so startLine can convert
 * words without checking them again. beforeFrame works as a state machine: it finishes the running
 * line, then starts further lines until one needs time. afterFrame completes a pending shot.
 * _state, _remaining and _next carry the progress from frame to frame, and _failed records a bad
 * load, host command or shot.
 */
#include "engine/platform/ScriptRunner.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"

namespace eng {

namespace {

// The whole word must be a number: for "12px" strtod stops at the 'p', so *end isn't the
// terminator and the word is refused. Infinities and NaN, which strtod accepts, are refused too.
// out is written only on success.
bool toFloat(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = float(v);
    return true;
}

bool numbers(const std::vector<std::string>& words, std::size_t count, std::string& error) {
    // words[0] is the command itself, so "tap 10 20" has three words for a count of 2.
    if (words.size() != count + 1) {
        error = words[0] + " takes " + std::to_string(count) + " numbers";
        return false;
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        float v = 0;
        if (!toFloat(words[i], v)) {
            error = "not a number: " + words[i];
            return false;
        }
    }
    return true;
}

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

}  // namespace

ScriptRunner::ScriptRunner() = default;

// Without a ready test the line runs as soon as its turn comes. Register commands before loading a
// script that uses them, because validate rejects unknown names. A repeated name replaces the
// earlier entry, and built-in names are matched first, so an entry called tap is not reached.
void ScriptRunner::addCommand(const std::string& name, Command command) {
    _commands[name] = HostCommand{std::move(command), nullptr, 0.0f};
}

// ready is asked when the line's turn comes and then once a frame. When timeoutSeconds have passed
// the command runs anyway, so it must cope with not being ready.
void ScriptRunner::addCommand(const std::string& name, Command command, std::function<bool()> ready,
                              float timeoutSeconds) {
    _commands[name] = HostCommand{std::move(command), std::move(ready), timeoutSeconds};
}

void ScriptRunner::setShotHandlers(CaptureRequest request, ShotHandler take) {
    _requestCapture = std::move(request);
    _takeShot = std::move(take);
}

// Expects at least one word, which loadString ensures by skipping empty lines. On a false return,
// error holds the text for the log.
bool ScriptRunner::validate(const Line& line, std::string& error) const {
    const auto& w = line.words;
    const std::string& name = w[0];
    if (name == "wait") {
        if (!numbers(w, 1, error)) return false;
        if (std::strtod(w[1].c_str(), nullptr) < 0) {
            error = "wait needs a time >= 0";
            return false;
        }
        return true;
    }
    if (name == "tap") return numbers(w, 2, error);
    if (name == "drag") {
        if (!numbers(w, 5, error)) return false;
        if (std::strtod(w[5].c_str(), nullptr) < 0) {
            error = "drag needs a time >= 0";
            return false;
        }
        return true;
    }
    if (name == "key") {
        if (w.size() != 2 || w[1] != "back") {
            error = "only 'key back' is known";
            return false;
        }
        return true;
    }
    if (name == "shot") {
        if (w.size() != 2) {
            error = "shot takes one file name";
            return false;
        }
        const std::string ext = FileUtils::getFileExtension(w[1]);
        if (ext != ".png") {
            error = "shot writes .png files";
            return false;
        }
        return true;
    }
    if (name == "quit") {
        if (w.size() != 1) {
            error = "quit takes nothing";
            return false;
        }
        return true;
    }
    auto it = _commands.find(name);
    if (it == _commands.end()) {
        error = "unknown command " + name;
        return false;
    }
    // Host commands check their own arguments. The false asks for a check only and runHostLine
    // passes true to carry it out, so a command must have no effect when it gets false.
    return it->second.run(std::vector<std::string>(w.begin() + 1, w.end()), false, error);
}

// Drops the previous script and its progress, then loads all or nothing: the first bad line is
// logged with its number and empties the list. Blank and comment lines are counted too, so the
// numbers match the text.
bool ScriptRunner::loadString(const std::string& text, const std::string& sourceName) {
    _lines.clear();
    _next = 0;
    _state = State::Idle;
    _waitingLine = nullptr;
    _failed = false;
    _source = sourceName;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::istringstream words(raw);
        Line line{number, {}};
        std::string word;
        while (words >> word) line.words.push_back(word);
        // A '#' starts a comment only as the first character of a line's first word. In "tap 1 2 #
        // menu" the extra words count as arguments, and the line is refused.
        if (line.words.empty() || line.words[0][0] == '#') continue;
        std::string error;
        if (!validate(line, error)) {
            log("%s:%d: %s", sourceName.c_str(), number, error.c_str());
            _lines.clear();
            _failed = true;
            return false;
        }
        _lines.push_back(std::move(line));
    }
    return true;
}

bool ScriptRunner::loadFile(const std::string& path) {
    std::string text;
    if (!FileUtils::getInstance()->getContents(path, text)) {
        log("ScriptRunner: cannot read %s", path.c_str());
        _failed = true;
        return false;
    }
    return loadString(text, path);
}

// Starts one line. Whatever leaves _state at Idle is finished already, and beforeFrame goes
// straight on to the next line; the other states hold the script until a later call.
void ScriptRunner::startLine(const Line& line) {
    const auto& w = line.words;
    const std::string& name = w[0];
    auto f = [&](std::size_t i) { return std::strtof(w[i].c_str(), nullptr); };
    if (name == "wait") {
        _remaining = f(1);
        _state = _remaining > 0 ? State::Waiting : State::Idle;
    } else if (name == "tap") {
        // The touch begins now and ends in the next beforeFrame, so the game gets a frame with the
        // finger down. _last keeps the position for the release.
        dispatcher()->dispatchTouchesBegan({{0, Vec2(f(1), f(2))}});
        _last = Vec2(f(1), f(2));
        _state = State::TapUp;
    } else if (name == "drag") {
        _from = Vec2(f(1), f(2));
        _to = Vec2(f(3), f(4));
        _duration = _remaining = f(5);
        _last = _from;
        dispatcher()->dispatchTouchesBegan({{0, _from}});
        _state = State::Dragging;
    } else if (name == "key") {
        dispatcher()->dispatchKeyPressed(EventKeyboard::KeyCode::KEY_BACK);
        dispatcher()->dispatchKeyReleased(EventKeyboard::KeyCode::KEY_BACK);
    } else if (name == "shot") {
        // Without shot handlers the line is logged and skipped. It doesn't set _failed, so the
        // same script can also run where nothing is drawn.
        if (!_requestCapture || !_takeShot) {
            log("%s:%d: no frames to photograph here (null renderer?)", _source.c_str(), line.number);
            return;
        }
        _shotPath = w[1];
        // The capture is requested before the frame and collected in afterFrame, once that frame
        // is done.
        _requestCapture();
        _state = State::ShotPending;
    } else if (name == "quit") {
        Director::getInstance()->end();
    } else {
        auto it = _commands.find(name);
        if (it != _commands.end() && it->second.ready && !it->second.ready()) {
            // This points into _lines, so the list must not change while the line waits.
            _waitingLine = &line;
            _remaining = it->second.timeout;
            _state = State::WaitingReady;
            return;
        }
        runHostLine(line);
    }
}

void ScriptRunner::runHostLine(const Line& line) {
    const auto& w = line.words;
    std::string error;
    auto it = _commands.find(w[0]);
    if (it != _commands.end() &&
        !it->second.run(std::vector<std::string>(w.begin() + 1, w.end()), true, error)) {
        log("%s:%d: %s", _source.c_str(), line.number, error.c_str());
        _failed = true;
    }
}

// Call once per frame with the frame's time in seconds. A line's time starts counting on the frame
// after it started: "wait 0.1" with a dt of 0.05 ends two calls later, and the next line starts
// within that same call.
void ScriptRunner::beforeFrame(float dt) {
    // Finish the running line first; lines that take no time run back to back.
    switch (_state) {
        case State::Waiting:
            _remaining -= dt;
            // The small margin absorbs float rounding, which could otherwise leave a tiny
            // remainder and cost an extra frame.
            if (_remaining > 1e-6f) return;
            _state = State::Idle;
            break;
        case State::TapUp:
            dispatcher()->dispatchTouchesEnded({{0, _last}});
            _state = State::Idle;
            return;  // the next line starts on the following frame
        case State::Dragging: {
            _remaining -= dt;
            // t is the share of the drag already done: with 0.1 s in total and 0.05 s left it is
            // 0.5, halfway from _from to _to. The clamp stops a long frame from overshooting, and
            // a drag of 0 seconds jumps to its end on the next frame.
            const float t = _duration > 0 ? clampf(1.0f - _remaining / _duration, 0.0f, 1.0f) : 1.0f;
            _last = _from.lerp(_to, t);
            dispatcher()->dispatchTouchesMoved({{0, _last}});
            if (t < 1.0f) return;
            dispatcher()->dispatchTouchesEnded({{0, _to}});
            _state = State::Idle;
            return;
        }
        case State::ShotPending:
            return;
        case State::WaitingReady: {
            auto it = _commands.find(_waitingLine->words[0]);
            _remaining -= dt;
            if (it != _commands.end() && it->second.ready && !it->second.ready() && _remaining > 1e-6f)
                return;
            _state = State::Idle;
            const Line* line = _waitingLine;
            _waitingLine = nullptr;
            runHostLine(*line);
            // The host command may have ended the Director, and then no further line should start.
            if (Director::getInstance()->isEnded()) return;
            break;
        }
        case State::Idle:
            break;
    }
    // _next moves on before the line runs, so a line is started only once. The end check stops the
    // lines after a quit.
    while (_state == State::Idle && _next < _lines.size()) {
        startLine(_lines[_next++]);
        if (Director::getInstance()->isEnded()) return;
    }
}

// _state returns to Idle before the shot is taken, so a failed shot is recorded in _failed but the
// script still goes on with the next frame.
void ScriptRunner::afterFrame() {
    if (_state != State::ShotPending) return;
    _state = State::Idle;
    if (!_takeShot(_shotPath)) {
        log("ScriptRunner: shot %s failed", _shotPath.c_str());
        _failed = true;
    }
}

}  // namespace eng
