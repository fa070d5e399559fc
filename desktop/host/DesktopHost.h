#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/host/ParentalGate.h"
#include "desktop/host/SystemOpener.h"
#include "game/platform/Host.h"

namespace eng {
class ScriptRunner;
}

// The host activity's part on a desktop computer, as a parent would want it
// on a child's machine: no address leaves the app before the parental gate
// is passed; the intro is a short animation; the exit question is a real
// yes/no dialog; photos come from --photo or a file dropped on the window.
//
// Scripted runs open nothing and ask nothing: addresses are logged, the intro
// ends at once and the exit question is answered by the script's
// `answer yes|no` line after `key back` (no line: no).
class DesktopHost : public Host {
public:
    struct Options {
        bool scripted = false;
        // --photo FILE: the answer to "sendMSG_TakePhoto" from the chooser's camera
        // button (the camera the chooser reopens on the way back waits for a drop).
        std::string photoPath;
        // Where "sendMSG_toMore" and "sendMSG_showAD" lead (build settings, or
        // TUPPO_MORE_APPS_URL / TUPPO_VIDEO_URL in the environment).
        std::string moreAppsUrl;
        std::string videoUrl;
    };
    // The yes/no exit question; true = quit. Default: an SDL2 message box.
    using ExitAsker = std::function<bool()>;

    explicit DesktopHost(Options options);
    ~DesktopHost() override;

    static Options defaultOptions();

    bool callVoid(const char* name) override;
    bool callString(const char* name, const std::string& text) override;
    bool callStringInt(const char* name, const std::string& text, int value) override;
    bool callBool(const char* name, bool& result) override;

    // Adds the `answer yes|no` line to the script.
    void attachScript(eng::ScriptRunner& script);
    // Takes files dropped on the SDL window from now on.
    void watchDroppedFiles();
    // A picture file dropped on the window.
    void fileDropped(const std::string& path);
    // The run is over (script end, `quit`, window closed without the dialog):
    // saves the way a confirmed exit does, unless that exit already ran or
    // the game never launched.
    void finish();

    // Test seams: the gate's dialog, the exit dialog and the opener program.
    void setGate(ParentalGate gate) { _gate = std::move(gate); }
    void setExitAsker(ExitAsker asker) { _exitAsker = std::move(asker); }
    void setOpener(SystemOpener opener) { _opener = std::move(opener); }

    // The address DownApp opens: the "url" member of the app description.
    static std::string addressOfApp(const std::string& description);
    // The last address opened or, scripted, logged (tests and diagnostics).
    const std::string& lastAddress() const { return _lastAddress; }
    bool isWaitingForPhoto() const { return _waitingForPhoto; }

private:
    void playIntro();
    void askToQuit();
    void answerExit(bool quit);
    void openAddress(const std::string& address, const char* what);
    void takePhoto();

    Options _options;
    ParentalGate _gate;
    SystemOpener _opener;
    ExitAsker _exitAsker;
    std::string _lastAddress;
    bool _waitingForPhoto = false;
    // Scripted exit question: -1 none, 0 no, 1 yes.
    bool _exitPending = false;
    int _scriptedAnswer = -1;
    bool _watchingDrops = false;
    // Expires with the host, so that queued work after its end does nothing.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
