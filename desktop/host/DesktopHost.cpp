#include "desktop/host/DesktopHost.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "desktop/host/IntroScene.h"
#include "desktop/host/NetworkProbe.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/platform/ScriptRunner.h"
#include "game/app/GameApp.h"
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

DesktopHost* g_dropTarget = nullptr;

int watchDrops(void* /*userdata*/, SDL_Event* event) {
    if (event->type == SDL_DROPFILE && event->drop.file && g_dropTarget)
        g_dropTarget->fileDropped(event->drop.file);
    return 0;
}

bool askExitWithMessageBox() {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "退出 Quit"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "继续玩 Keep playing"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = SDL_GL_GetCurrentWindow();
    data.title = "Tuppo";
    data.message = "要退出游戏吗？\nQuit the game?";
    data.numbuttons = 2;
    data.buttons = buttons;
    int picked = 0;
    if (SDL_ShowMessageBox(&data, &picked) != 0) return false;
    return picked == 1;
}

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

DesktopHost::DesktopHost(Options options)
    : _options(std::move(options)), _exitAsker(&askExitWithMessageBox) {}

DesktopHost::~DesktopHost() {
    if (_watchingDrops) {
        SDL_DelEventWatch(&watchDrops, nullptr);
        g_dropTarget = nullptr;
    }
    if (Host::current() == this) Host::setCurrent(nullptr);
}

DesktopHost::Options DesktopHost::defaultOptions() {
    Options options;
    options.moreAppsUrl = fromEnvironment("TUPPO_MORE_APPS_URL", TUPPO_MORE_APPS_URL);
    options.videoUrl = fromEnvironment("TUPPO_VIDEO_URL", TUPPO_VIDEO_URL);
    return options;
}

bool DesktopHost::callVoid(const char* name) {
    const std::string message = name ? name : "";
    if (message == "sendMSG_PlayVedio") {
        playIntro();
    } else if (message == "sendMSG_ColoseAPPDialog") {
        askToQuit();
    } else if (message == "sendMSG_toMore") {
        // "game:more" shows the game's own more-apps page (desktop runs against the stand-in server).
        if (_options.moreAppsUrl == "game:more" && GameApp::getInstance()) {
            GameApp::getInstance()->toMoreGame();
        } else {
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
    std::weak_ptr<char> alive = _alive;
    IntroScene* intro = IntroScene::create([alive] {
        if (!alive.expired()) NativeCallIns::playMovieEnd();
    });
    eng::Director* director = eng::Director::getInstance();
    if (!intro || director->getRunningScene()) {
        NativeCallIns::playMovieEnd();
        return;
    }
    director->runWithScene(intro);
}

void DesktopHost::askToQuit() {
    if (!_options.scripted) {
        answerExit(_exitAsker && _exitAsker());
        return;
    }
    if (_scriptedAnswer >= 0) {
        bool quit = _scriptedAnswer == 1;
        _scriptedAnswer = -1;
        answerExit(quit);
        return;
    }
    // The answer line may follow in this frame's script lines; without one the answer is no.
    _exitPending = true;
    std::weak_ptr<char> alive = _alive;
    eng::Director::getInstance()->performFunctionInMainThread([this, alive] {
        if (!alive.expired() && _exitPending) {
            eng::log("host: no answer to the exit question: no");
            answerExit(false);
        }
    });
}

void DesktopHost::answerExit(bool quit) {
    _exitPending = false;
    eng::log("host: exit question answered %s", quit ? "yes" : "no");
    if (quit) {
        NativeCallIns::closeApp();
    } else {
        NativeCallIns::cancelCloseApp();
    }
}

void DesktopHost::attachScript(eng::ScriptRunner& script) {
    std::weak_ptr<char> alive = _alive;
    script.addCommand(
        "answer", [this, alive](const std::vector<std::string>& args, bool run, std::string& error) {
            if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) {
                error = "answer takes yes or no";
                return false;
            }
            if (!run || alive.expired()) return true;
            const bool quit = args[0] == "yes";
            if (_exitPending) {
                answerExit(quit);
            } else {
                _scriptedAnswer = quit ? 1 : 0;  // for a question that comes later in this frame
            }
            return true;
        });
}

std::string DesktopHost::addressOfApp(const std::string& description) {
    const std::string key = "\"url\":\"";
    std::size_t start = description.find(key);
    if (start == std::string::npos) return std::string();
    start += key.size();
    std::string address;
    for (std::size_t i = start; i < description.size(); ++i) {
        char c = description[i];
        if (c == '"') return address;
        if (c == '\\' && i + 1 < description.size()) c = description[++i];
        address.push_back(c);
    }
    return std::string();  // unterminated
}

void DesktopHost::openAddress(const std::string& address, const char* what) {
    if (!SystemOpener::isOpenableAddress(address)) {
        eng::log("host: refusing to open \"%s\" for %s (only http and https addresses)", address.c_str(),
                 what);
        return;
    }
    _lastAddress = address;
    if (_options.scripted) {
        eng::log("host: would open %s (%s)", address.c_str(), what);
        return;
    }
    if (!_gate.ask(std::string("Open ") + what + "?\n" + address)) {
        eng::log("host: the parental gate was not passed; %s stays closed", address.c_str());
        return;
    }
    _opener.open(address);
}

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
    if (_watchingDrops) return;
    _watchingDrops = true;
    g_dropTarget = this;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_AddEventWatch(&watchDrops, nullptr);
}

void DesktopHost::fileDropped(const std::string& path) {
    if (path.empty()) return;
    if (_waitingForPhoto) {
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
    if (NativeCallIns::hasClosedApp() || !app || !app->isLaunched()) return;
    umeng::MobClickCpp::end();
    app->applicationDidEnterBackground();
}
