#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

// Plays a visit from a text script, one line per step, in design pixels of the
// 1920 x 1080 screen (origin bottom-left):
//   wait SECONDS            let the game run (frame clock)
//   tap X Y                 touch down, up on the next frame
//   drag X1 Y1 X2 Y2 SECS   touch down, move every frame, up at the end
//   key back                the Back key
//   shot FILE.png           the next rendered frame to a PNG (relative to the cwd)
//   quit                    end the Director
// Empty lines and lines starting with '#' are skipped. Hosts add their own
// lines (e.g. "answer yes") with addCommand before loading; a host line can
// wait (frame clock) for what it acts on to be on the screen.
//
// Per frame the host calls beforeFrame(dt) (input for this frame), steps the
// Director, then afterFrame() (shots).
class ScriptRunner {
public:
    // Returns false with a message for bad arguments (checked when the script loads, with
    // run = false, and again when the line runs, with run = true).
    using Command = std::function<bool(const std::vector<std::string>& args, bool run, std::string& error)>;
    // Takes the frame that was just rendered; false when it cannot.
    using ShotHandler = std::function<bool(const std::string& path)>;
    // Asks the view to keep the next frame (before the Director renders it).
    using CaptureRequest = std::function<void()>;

    ScriptRunner();

    void addCommand(const std::string& name, Command command);
    // A line that runs once `ready` holds, or after `timeoutSeconds` of frames
    // if it never does (the command then finds nothing to act on and says so).
    void addCommand(const std::string& name, Command command, std::function<bool()> ready,
                    float timeoutSeconds);
    void setShotHandlers(CaptureRequest request, ShotHandler take);

    // Parses the whole script; false (a log line with the line number) on the first bad line.
    bool loadString(const std::string& text, const std::string& sourceName = "script");
    bool loadFile(const std::string& path);

    void beforeFrame(float dt);
    void afterFrame();
    bool isFinished() const { return _next >= _lines.size() && !_busy(); }
    bool hasFailed() const { return _failed; }
    std::size_t getLineCount() const { return _lines.size(); }

private:
    struct Line {
        int number;
        std::vector<std::string> words;
    };
    enum class State { Idle, Waiting, TapUp, Dragging, ShotPending, WaitingReady };
    struct HostCommand {
        Command run;
        std::function<bool()> ready;
        float timeout = 0.0f;
    };

    bool validate(const Line& line, std::string& error) const;
    void startLine(const Line& line);
    void runHostLine(const Line& line);
    bool _busy() const { return _state != State::Idle; }

    std::vector<Line> _lines;
    std::size_t _next = 0;
    std::string _source;
    std::unordered_map<std::string, HostCommand> _commands;
    CaptureRequest _requestCapture;
    ShotHandler _takeShot;

    State _state = State::Idle;
    float _remaining = 0.0f;
    float _duration = 0.0f;
    Vec2 _from, _to, _last;
    std::string _shotPath;
    const Line* _waitingLine = nullptr;
    bool _failed = false;
};

}  // namespace eng
