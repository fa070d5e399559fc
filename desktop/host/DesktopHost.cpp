/*
 * Turns the game's named messages into desktop actions and sends results back through
 * NativeCallIns. A message arrives in the call method that fits its argument types, which compares
 * the name and returns false for one it does not handle. Web addresses go through openAddress, and
 * photo requests through takePhoto. The _waitingForPhoto flag links takePhoto to fileDropped: it
 * decides whether a dropped file answers the camera or goes to the open drawing page. The launcher
 * calls attachScript and watchDroppedFiles before the run and finish after it.
 */
#include "desktop/host/DesktopHost.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "desktop/host/IntroScene.h"
#include "desktop/host/NetworkProbe.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/platform/ScriptRunner.h"
#include "game/app/ExitDialog.h"
#include "game/app/GameApp.h"
#include "game/app/ParentsGate.h"
#include "game/app/ParentsGateLayer.h"
#include "game/draw/ChooseDraw.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/umeng/MobClickCpp.h"

#ifndef TUPPO_MORE_APPS_URL
#define TUPPO_MORE_APPS_URL "https://example.org/tuppo/apps"
#endif
#ifndef TUPPO_VIDEO_URL
#define TUPPO_VIDEO_URL "https://example.org/tuppo/videos"
#endif

namespace {

// The host that receives dropped files, or null when drops are ignored. Set by watchDroppedFiles
// and cleared by the destructor, so one host at a time gets them.
DesktopHost* g_dropTarget = nullptr;

// SDL ignores the return value of an event watch, so the event still reaches the normal queue. The
// path becomes a std::string in the call, and SDL's pointer is not kept.
int watchDrops(void* /*userdata*/, SDL_Event* event) {
    if (event->type == SDL_DROPFILE && event->drop.file && g_dropTarget)
        g_dropTarget->fileDropped(event->drop.file);
    return 0;
}

// A finger down and up on a node, at once (the game's menus act on the lift).
void tapNode(eng::Node* node) {
    if (!node) return;
    const eng::Vec2 at = ModalDialog::screenCentre(node);
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    constexpr int kFinger = 9;
    // Both events carry the same finger id and the same point, so they read as one tap without
    // movement.
    dispatcher->dispatchTouchesBegan({{kFinger, at}});
    dispatcher->dispatchTouchesEnded({{kFinger, at}});
}

// The script's wait conditions and the answer methods share this test, so a command that stops
// waiting finds the dialog in the state it needs.
bool isUp(ModalDialog* dialog) {
    return dialog && dialog->isReady();
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

DesktopHost::DesktopHost(Options options) : _options(std::move(options)) {}

DesktopHost::~DesktopHost() {
    if (_watchingDrops) {
        // SDL finds the watch by function and userdata together, so both must match the
        // SDL_AddEventWatch call.
        SDL_DelEventWatch(&watchDrops, nullptr);
        g_dropTarget = nullptr;
    }
    // Another host may have become current since; that one must stay registered.
    if (Host::current() == this) Host::setCurrent(nullptr);
}

DesktopHost::Options DesktopHost::defaultOptions() {
    Options options;
    options.moreAppsUrl = fromEnvironment("TUPPO_MORE_APPS_URL", TUPPO_MORE_APPS_URL);
    options.videoUrl = fromEnvironment("TUPPO_VIDEO_URL", TUPPO_VIDEO_URL);
    return options;
}

// True means the name is known, not that the action worked: a refused address still returns true.
// A null name is treated as empty and matches nothing.
bool DesktopHost::callVoid(const char* name) {
    const std::string message = name ? name : "";
    if (message == "sendMSG_PlayVedio") {
        playIntro();
    } else if (message == "sendMSG_CloseApp") {
        // The game's exit question was answered yes.
        NativeCallIns::closeApp();
    } else if (message == "sendMSG_toMore") {
        // "game:more" shows the game's own more-apps page (desktop runs against the stand-in server).
        if (_options.moreAppsUrl == "game:more" && GameApp::getInstance()) {
            GameApp::getInstance()->toMoreGame();
        } else {
            // "game:more" also lands here while no GameApp exists. It has no "://", so openAddress
            // refuses it with a log line.
            openAddress(_options.moreAppsUrl, "the maker's apps");
        }
    } else if (message == "sendMSG_showAD") {
        openAddress(_options.videoUrl, "the video page");
    } else if (message == "sendMSG_TakePhoto") {
        takePhoto();
    } else {
        return false;
    }
    return true;
}

bool DesktopHost::callString(const char* name, const std::string& text) {
    const std::string message = name ? name : "";
    if (message == "sendMSG_OpenURL") {
        openAddress(text, "a web page");
    } else if (message == "sendMSG_DownApp") {
        // A description without a usable address gives an empty string, which openAddress refuses.
        openAddress(addressOfApp(text), "an app's page");
    } else {
        return false;
    }
    return true;
}

bool DesktopHost::callStringInt(const char* name, const std::string& text, int value) {
    if (!name || std::strcmp(name, "sendMSG_UmengAnalytics") != 0) return false;
    umeng::MobClickCpp::recordHostMessage(text.c_str(), value);
    return true;
}

// `result` is written only for the one name handled here; otherwise the caller's value stays as it
// was.
bool DesktopHost::callBool(const char* name, bool& result) {
    if (!name || std::strcmp(name, "isNetWorkOk") != 0) return false;
    result = NetworkProbe::hasNonLoopbackRoute();
    return true;
}

void DesktopHost::playIntro() {
    if (_options.scripted) {
        // Scripted runs have no movie: it ends at once.
        NativeCallIns::playMovieEnd();
        return;
    }
    // The callback holds a weak pointer, not the host, so an intro that ends after the host is
    // gone calls nothing.
    std::weak_ptr<char> alive = _alive;
    IntroScene* intro = IntroScene::create([alive] {
        if (!alive.expired()) NativeCallIns::playMovieEnd();
    });
    eng::Director* director = eng::Director::getInstance();
    // The intro can only be the first scene. When it cannot be made or a scene already runs, the
    // end is reported at once, so the game does not wait for a movie that never plays.
    if (!intro || director->getRunningScene()) {
        NativeCallIns::playMovieEnd();
        return;
    }
    director->runWithScene(intro);
}

bool DesktopHost::answerExitQuestion(bool quit) {
    ExitDialog* dialog = ExitDialog::current();
    if (!isUp(dialog)) {
        eng::log("host: no exit question on the screen to answer %s", quit ? "yes" : "no");
        return false;
    }
    tapNode(quit ? dialog->yesItem : dialog->noItem);
    // True means that the tap was sent; the dialog acts on it by itself.
    return true;
}

bool DesktopHost::answerParentsGate(bool right) {
    ParentsGateLayer* gate = ParentsGateLayer::current();
    if (!isUp(gate)) {
        eng::log("host: no parents' gate on the screen to answer");
        return false;
    }
    // Digits are not tapped in while the gate is locked; the script gets a log line and false
    // instead.
    if (gate->gate().isLocked()) {
        eng::log("host: the parents' gate is locked for %d more seconds", gate->gate().lockSecondsLeft());
        return false;
    }
    // A wrong answer as a near miss: one more than the sum.
    const int sum = gate->gate().sum();
    // With a sum of 23, "right" types 2 then 3 and "wrong" types 2 then 4.
    const std::string digits = std::to_string(right ? sum : sum + 1);
    // Digits already entered would become part of the answer, so each is erased first. The size is
    // read once, before the taps change it: an entry of two digits gets two erase taps.
    for (std::size_t i = gate->gate().entry().size(); i > 0; --i)
        tapNode(gate->keyItem(ParentsGateLayer::kEraseKey));
    for (char digit : digits) tapNode(gate->keyItem(digit - '0'));
    tapNode(gate->keyItem(ParentsGateLayer::kSubmitKey));
    return true;
}

// The handlers call static methods and hold only a weak pointer, so they may outlive the host and
// then do nothing.
void DesktopHost::attachScript(eng::ScriptRunner& script) {
    std::weak_ptr<char> alive = _alive;
    constexpr float kDialogWait = 2.0f;
    script.addCommand(
        "answer",
        [alive](const std::vector<std::string>& args, bool run, std::string& error) {
            if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) {
                error = "answer takes yes or no";
                return false;
            }
            // With `run` false only the arguments are checked. The result of the tap is dropped on
            // purpose: a dialog that is not up must not stop the script.
            if (run && !alive.expired()) answerExitQuestion(args[0] == "yes");
            return true;
        },
        [] { return isUp(ExitDialog::current()); }, kDialogWait);
    script.addCommand(
        "gate",
        [alive](const std::vector<std::string>& args, bool run, std::string& error) {
            if (args.size() != 1 || (args[0] != "right" && args[0] != "wrong")) {
                error = "gate takes right or wrong";
                return false;
            }
            if (run && !alive.expired()) answerParentsGate(args[0] == "right");
            return true;
        },
        [] { return isUp(ParentsGateLayer::current()); }, kDialogWait);
}

// A plain text search, not a JSON parser: the key must appear exactly as written, with no space
// around the colon. The first match counts, and a missing key or closing quote gives an empty
// string.
std::string DesktopHost::addressOfApp(const std::string& description) {
    const std::string key = "\"url\":\"";
    std::size_t start = description.find(key);
    if (start == std::string::npos) return std::string();
    start += key.size();
    std::string address;
    for (std::size_t i = start; i < description.size(); ++i) {
        char c = description[i];
        if (c == '"') return address;
        // The backslash is dropped and the next character kept, so `\/` becomes `/` and an escaped
        // quote does not end the address.
        if (c == '\\' && i + 1 < description.size()) c = description[++i];
        address.push_back(c);
    }
    return std::string();  // unterminated
}

void DesktopHost::openAddress(const std::string& address, const char* what) {
    // Checked before the scripted branch, so scripted runs refuse the same addresses as real ones.
    if (!SystemOpener::isOpenableAddress(address)) {
        eng::log("host: refusing to open \"%s\" for %s (only http and https addresses)", address.c_str(),
                 what);
        return;
    }
    // Stored before the two kinds of run part, so both can be inspected. A refused address leaves
    // the previous one in place.
    _lastAddress = address;
    if (_options.scripted) {
        eng::log("host: would open %s (%s)", address.c_str(), what);
        return;
    }
    // The game has asked its parents' gate before it sent the message.
    _opener.open(address);
}

// Either answers at once with the --photo file or sets the waiting flag and leaves the answer to
// fileDropped.
void DesktopHost::takePhoto() {
    // The chooser reopens the camera by itself when the child leaves the photo
    // page. Answering that with the --photo picture would put the child straight
    // back on the photo page, for ever; that camera waits for a dropped file.
    if (!_options.photoPath.empty() && !ChooseDraw::_toTakePhoto) {
        // This answers a camera still waiting too: a later drop is a new picture for the page.
        _waitingForPhoto = false;
        NativeCallIns::takePhotoEnd(_options.photoPath, 0);
        return;
    }
    _waitingForPhoto = true;
    eng::log("host: drop a picture file on the window to take a photo");
}

void DesktopHost::watchDroppedFiles() {
    // A second call must not add a second watch, since the destructor removes just one.
    if (_watchingDrops) return;
    _watchingDrops = true;
    g_dropTarget = this;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_AddEventWatch(&watchDrops, nullptr);
}

void DesktopHost::fileDropped(const std::string& path) {
    if (path.empty()) return;
    if (_waitingForPhoto) {
        // Cleared before the call, because a new photo request made during takePhotoEnd sets the
        // flag again and clearing it afterwards would lose that request.
        _waitingForPhoto = false;
        NativeCallIns::takePhotoEnd(path, 0);
    } else {
        // A new picture for a drawing page that is already open.
        NativeCallIns::photoPicked(path);
    }
}

void DesktopHost::finish() {
    // Nothing to save when the exit already ran, or the game never launched
    // (its fields would overwrite the store with zeros).
    GameApp* app = GameApp::getInstance();
    // Must run while the GameApp still exists, because the save goes through it; the launcher
    // calls this before its objects go out of scope.
    if (NativeCallIns::hasClosedApp() || !app || !app->isLaunched()) return;
    umeng::MobClickCpp::end();
    app->applicationDidEnterBackground();
}
