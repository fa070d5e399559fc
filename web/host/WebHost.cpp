/*
 * Carries out the game's named host messages in a browser tab: the call functions compare the
 * name, act, and return false for a name they do not handle. Web addresses from the options, the
 * game or an app description all pass through openAddress, which checks them before the page opens
 * a tab. Photos take two steps: takePhoto sets a waiting flag, and the page later calls
 * tuppo_web_photo_taken, where the flag decides which game call receives the file. The constructor
 * registers the object so that this C entry point can reach it.
 */
#include "web/host/WebHost.h"

#include <emscripten/emscripten.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/draw/ChooseDraw.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/umeng/MobClickCpp.h"

#ifndef TUPPO_MORE_APPS_URL
// Used only when the build supplies no address of its own; the video address below works the same
// way.
#define TUPPO_MORE_APPS_URL "https://example.org/tuppo/apps"
#endif
#ifndef TUPPO_VIDEO_URL
#define TUPPO_VIDEO_URL "https://example.org/tuppo/videos"
#endif

extern "C" {
void tuppo_web_open_url(const char* url);
int tuppo_web_is_online();
void tuppo_web_pick_photo();
}

namespace {
WebHost* s_current = nullptr;

// Only text is lowered, so prefix must be given in lower case. Text no longer than the prefix
// fails, which means that a bare scheme with nothing behind it is not an address.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

WebHost::WebHost(Options options) : _options(std::move(options)) {
    s_current = this;
}

WebHost::~WebHost() {
    // Cleared only if it still points here, so destroying an older host does not unregister a
    // newer one. The same holds for Host's own pointer below.
    if (s_current == this) s_current = nullptr;
    if (Host::current() == this) Host::setCurrent(nullptr);
}

WebHost* WebHost::current() {
    return s_current;
}

WebHost::Options WebHost::defaultOptions() {
    Options options;
    options.moreAppsUrl = TUPPO_MORE_APPS_URL;
    options.videoUrl = TUPPO_VIDEO_URL;
    return options;
}

bool WebHost::callVoid(const char* name) {
    const std::string message = name ? name : "";
    if (message == "sendMSG_PlayVedio") {
        // No intro movie in the browser: the loading scene starts at once.
        NativeCallIns::playMovieEnd();
    } else if (message == "sendMSG_CloseApp") {
        endAtHome();
    } else if (message == "sendMSG_ColoseAPPDialog") {
        // The exit question is the game's own; a page cannot be quit.
        NativeCallIns::cancelCloseApp();
    } else if (message == "sendMSG_toMore") {
        openAddress(_options.moreAppsUrl, "the maker's apps");
    } else if (message == "sendMSG_showAD") {
        openAddress(_options.videoUrl, "the video page");
    } else if (message == "sendMSG_TakePhoto") {
        takePhoto();
    } else {
        return false;
    }
    return true;
}

bool WebHost::callString(const char* name, const std::string& text) {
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

bool WebHost::callStringInt(const char* name, const std::string& text, int value) {
    if (!name || std::strcmp(name, "sendMSG_UmengAnalytics") != 0) return false;
    umeng::MobClickCpp::recordHostMessage(text.c_str(), value);
    return true;
}

bool WebHost::callBool(const char* name, bool& result) {
    // result is written only for the handled name; after a false return it still holds the
    // caller's value.
    if (!name || std::strcmp(name, "isNetWorkOk") != 0) return false;
    result = tuppo_web_is_online() != 0;
    return true;
}

bool WebHost::isOpenableAddress(const std::string& address) {
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://") ||
           startsWithNoCase(address, "market://");
}

// Scans for the exact text "url":" rather than parsing JSON, so a space around the colon means no
// match. A missing or unterminated value gives an empty string, which openAddress then refuses.
std::string WebHost::addressOfApp(const std::string& description) {
    const std::string key = "\"url\":\"";
    std::size_t start = description.find(key);
    if (start == std::string::npos) return std::string();
    start += key.size();
    std::string address;
    for (std::size_t i = start; i < description.size(); ++i) {
        char c = description[i];
        if (c == '"') return address;
        // Drops the backslash and keeps the next character as it is: x\/y becomes x/y, and an
        // escaped quote does not end the value.
        if (c == '\\' && i + 1 < description.size()) c = description[++i];
        address.push_back(c);
    }
    return std::string();  // unterminated
}

void WebHost::openAddress(const std::string& address, const char* what) {
    if (!isOpenableAddress(address)) {
        eng::log("host: refusing to open \"%s\" for %s (only http, https and store addresses)",
                 address.c_str(), what);
        return;
    }
    // Reached only by accepted addresses, so a refused one leaves the previous value in place.
    _lastAddress = address;
    eng::log("host: opening %s (%s) in a new tab", address.c_str(), what);
    tuppo_web_open_url(address.c_str());
}

void WebHost::takePhoto() {
    // The chooser asks for the camera again by itself when the child leaves the
    // photo page; a picker that pops up unasked would put the child straight back.
    if (ChooseDraw::_toTakePhoto) {
        // The request is remembered though no picker opens, so the next picture to arrive still
        // counts as its answer.
        _waitingForPhoto = true;
        return;
    }
    // Set before the picker opens, because photoChosen reads it when the picture arrives.
    _waitingForPhoto = true;
    tuppo_web_pick_photo();
}

void WebHost::photoChosen(const std::string& path) {
    // An empty path changes nothing: a pending request stays pending for the next picture.
    if (path.empty()) return;
    if (_waitingForPhoto) {
        // Cleared before the call, so that a new photo request made during takePhotoEnd is not
        // wiped out afterwards.
        _waitingForPhoto = false;
        NativeCallIns::takePhotoEnd(path, 0);
    } else {
        NativeCallIns::photoPicked(path);
    }
}

void WebHost::endAtHome() {
    GameApp* app = GameApp::getInstance();
    if (!app) return;
    // What a confirmed exit saves, then the child is back on the home screen.
    ScoringSystem::saveLanguage(app->language);
    ScoringSystem::saveTotalScore(app->totalScore);
    ScoringSystem::saveiTotalBullet(app->totalBullet);
    ScoringSystem::savemusicOption(app->musicOption);
    ScoringSystem::saveUserLevel(app->userLevel);
    ScoringSystem::saveTotalGuidedBullet(app->totalGuidedBullet);
    eng::log("host: the exit question was answered yes; a page stays open, back to the home screen");
    // Comes last, so the values are saved before the page changes.
    app->gotoHome();
}

extern "C" EMSCRIPTEN_KEEPALIVE void tuppo_web_photo_taken(const char* path) {
    // A null path is passed on as an empty one, which photoChosen ignores; without a host the call
    // does nothing.
    if (WebHost* host = WebHost::current()) host->photoChosen(path ? path : "");
}
