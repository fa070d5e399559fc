#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/host/SystemOpener.h"
#include "game/platform/Host.h"

namespace eng {
class ScriptRunner;
}

// The host activity's part on a desktop computer. The game asks its own exit
// question and its own parents' gate before it sends anything here, so the
// host opens what a message carries (web addresses only) and closes the app
// on "sendMSG_CloseApp"; the intro is a short animation; photos come from
// --photo or a file dropped on the window.
//
// Scripted runs open nothing: addresses are logged and the intro ends at
// once. The script answers the game's dialogs by tapping them:
//   answer yes|no     the exit question's buttons
//   gate right|wrong  the parents' gate's digits (the right sum or a wrong
//                     one), then its OK key
// Each waits up to two seconds of frames for its dialog to be up; with none
// it logs a line and the script goes on.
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

    explicit DesktopHost(Options options);
    ~DesktopHost() override;

    static Options defaultOptions();

    bool callVoid(const char* name) override;
    bool callString(const char* name, const std::string& text) override;
    bool callStringInt(const char* name, const std::string& text, int value) override;
    bool callBool(const char* name, bool& result) override;

    // Adds the `answer yes|no` and `gate right|wrong` lines to the script.
    void attachScript(eng::ScriptRunner& script);
    // Takes files dropped on the SDL window from now on.
    void watchDroppedFiles();
    // A picture file dropped on the window.
    void fileDropped(const std::string& path);
    // The run is over (script end, `quit`, window closed without the dialog):
    // saves the way a confirmed exit does, unless that exit already ran or
    // the game never launched.
    void finish();

    // Test seam: the opener program.
    void setOpener(SystemOpener opener) { _opener = std::move(opener); }

    // What the script lines do, by real taps on the game's dialogs. False with
    // a log line when the dialog is not up.
    static bool answerExitQuestion(bool quit);
    static bool answerParentsGate(bool right);

    // The address DownApp opens: the "url" member of the app description.
    static std::string addressOfApp(const std::string& description);
    // The last address opened or, scripted, logged (tests and diagnostics).
    const std::string& lastAddress() const { return _lastAddress; }
    bool isWaitingForPhoto() const { return _waitingForPhoto; }

private:
    void playIntro();
    void openAddress(const std::string& address, const char* what);
    void takePhoto();

    Options _options;
    SystemOpener _opener;
    std::string _lastAddress;
    bool _waitingForPhoto = false;
    bool _watchingDrops = false;
    // Expires with the host, so that queued work after its end does nothing.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
