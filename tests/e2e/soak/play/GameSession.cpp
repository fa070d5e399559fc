#include "GameSession.h"

#include <cxxabi.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <typeinfo>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/HeadlessGLView.h"
#include "game/app/ExitDialog.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/more/VNHttpSingleton.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "tools/standin/StandinServer.h"

namespace e2e {

namespace {

// mkdtemp writes the final name over the X's in place, so it needs a buffer of our own. The result
// ends in a slash; an empty string means no directory could be made.
std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tuppo-e2e-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

// The session clock: a fixed day plus the frames stepped through GameSession::step.
long s_clockFrames = 0;
// Whole seconds at 60 frames each: frames 0 to 59 read the same time, frame 60 reads one second
// more.
std::time_t sessionClock() {
    return static_cast<std::time_t>(1766448000 + s_clockFrames / 60);
}

// Searching backwards from position 0 can match at the very start only, so this is a prefix test.
bool isEngineClass(const std::string& name) {
    return name.rfind("eng::", 0) == 0;
}

}  // namespace

// typeid on the dereferenced node gives its dynamic class, not eng::Node. The demangled text is
// malloc'ed and must be freed here; if demangling fails, the mangled name is returned.
std::string GameSession::className(const eng::Node* node) {
    if (!node) return "null";
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && plain) ? plain : mangled;
    std::free(plain);
    return out;
}

GameSession::GameSession(const std::string& dataDir, View view) : _dataDir(dataDir), _view(view) {
    if (_dataDir.empty()) {
        _dataDir = makeTempDir();
        _ownsDataDir = true;
    }
    // File names are appended straight to this path ("settings.xml" in setUp), so it has to end in
    // a slash.
    if (!_dataDir.empty() && _dataDir.back() != '/') _dataDir += '/';
    // The promotion pages read their hosts from the environment when they ask.
    _server = std::make_unique<tuppo::standin::StandinServer>();
    if (_server->start()) {
        setenv("TUPPO_ADS_HOST", _server->baseUrl().c_str(), 1);
        setenv("TUPPO_GOODS_HOST", _server->baseUrl().c_str(), 1);
    } else {
        // A null server is the mark of a failed start: promoServer() then returns an empty string
        // and the destructor leaves the environment variables alone.
        _server.reset();
    }
    _host.setAnswer("isNetWorkOk", true);
    // A new session starts at the same second, which a replay by seed depends on. restart() leaves
    // the count running.
    s_clockFrames = 0;
    FlyGameModel::setClock(&sessionClock);
    HomeLayer::setClock(&sessionClock);
    _host.onCall = [this](const RecordingHost::Call& call) {
        if (call.name == "sendMSG_PlayVedio") {
            NativeCallIns::playMovieEnd();
        } else if (call.name == "sendMSG_CloseApp") {
            // As the desktop and Android hosts do on the exit question's yes.
            NativeCallIns::closeApp();
        }
    };
    setUp();
}

GameSession::~GameSession() {
    tearDown();
    FlyGameModel::setClock(nullptr);
    HomeLayer::setClock(nullptr);
    if (_server) {
        unsetenv("TUPPO_ADS_HOST");
        unsetenv("TUPPO_GOODS_HOST");
        _server->stop();
    }
    // A directory passed in by the caller stays for the next run. The error code keeps a failed
    // removal from throwing out of the destructor.
    if (_ownsDataDir) {
        std::error_code ignored;
        std::filesystem::remove_all(_dataDir, ignored);
    }
}

void GameSession::setUp() {
    _driver = std::make_unique<eng::testing::TestDriver>(_dataDir);
    if (_view == View::HeadlessGL) {
        eng::HeadlessGLView* view = eng::HeadlessGLView::create(64, 36);
        // 64 x 36 has the shape of the design size, so EXACT_FIT shrinks both axes by 30 without
        // distortion.
        _viewReady = view != nullptr;
        if (view) {
            view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
            eng::Director::getInstance()->setOpenGLView(view);
        }
    }
    eng::FileUtils::getInstance()->setWritablePath(_dataDir);
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    eng::UserDefault::setStorePath(_dataDir + "settings.xml");
    _audio = eng::AudioEngine::useRecordingBackend();
    Host::setCurrent(&_host);
    umeng::MobClickCpp::setSink(&_analytics);
    _app = std::make_unique<GameApp>();
}

void GameSession::tearDown() {
    // No driver means nothing is set up, so a second call does nothing.
    if (!_driver) return;
    // A hand-over still pending owns a scene: let it go before the engine does.
    if (ANDROIDPlayMovie* front = ANDROIDPlayMovie::sharePlayer()) front->moviePlayEnd();
    // Requests in flight end before the pages that wait for them.
    VNHttpSingleton::destroyInstance();
    eng::HttpClient::destroyInstance();
    eng::Director::destroyInstance();
    Host::setCurrent(nullptr);
    // The sink is this session's: the next session (in the same process) must not flush a dead one.
    umeng::MobClickCpp::setSink(nullptr);
    // hasEnded() reads this flag; left set, it would report the restarted run as over from its
    // first frame.
    NativeCallIns::resetClosedApp();
    eng::AudioEngine::end();
    eng::UserDefault::destroyInstance();
    eng::FileUtils::destroyInstance();
    _app.reset();
    _audio = nullptr;
    _driver.reset();
    _host.clear();
    _analytics.clear();
}

std::string GameSession::promoServer() const {
    return _server ? _server->baseUrl() : std::string();
}

bool GameSession::launchToHome(double wallSeconds) {
    return _driver->launch(*_app) && waitForHome(wallSeconds);
}

// Wall time bounds the wait because loading runs on other threads. The page is read once more
// after the loop, so reaching home on the last step before the deadline still counts.
bool GameSession::waitForHome(double wallSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(wallSeconds * 1000));
    while (currentPage() != "HomeLayer" && std::chrono::steady_clock::now() < deadline) {
        _driver->step();
        std::this_thread::yield();
    }
    return currentPage() == "HomeLayer";
}

void GameSession::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _driver->step();
        ++s_clockFrames;
        answerExitQuestion();
    }
}

void GameSession::answerExitQuestion() {
    ExitDialog* dialog = ExitDialog::current();
    if (!dialog || !dialog->isReady()) return;
    ++_exitDialogs;
    // A finger on the button, lifted at once: the dialog acts in the next frame.
    const eng::Vec2 at =
        ModalDialog::screenCentre(_exitAnswer == ExitAnswer::Confirm ? dialog->yesItem : dialog->noItem);
    // Finger 7 keeps clear of the ids 1 to 3 that the monkey uses for several fingers, which may
    // still be down when the dialog appears.
    _driver->touchDown(at, 7);
    _driver->touchUp(at, 7);
}

// Driver and app are destroyed and made anew, so references taken earlier from driver() or app()
// dangle afterwards.
bool GameSession::restart(double wallSeconds) {
    tearDown();
    setUp();
    return launchToHome(wallSeconds);
}

bool GameSession::hasEnded() const {
    return eng::Director::getInstance()->isEnded() || NativeCallIns::hasClosedApp();
}

std::string GameSession::currentPage() const {
    eng::Scene* scene = _driver->runningScene();
    if (!scene) return "none";
    const std::string own = className(scene);
    if (!isEngineClass(own)) return own;
    // A plain eng::Scene holding a HomeLayer is reported as "HomeLayer"; with no game class among
    // its children, the engine's class name is the answer.
    for (eng::Node* child : scene->getChildren()) {
        const std::string name = className(child);
        if (!isEngineClass(name)) return name;
    }
    return own;
}

std::vector<std::string> GameSession::stageLayers() const {
    std::vector<std::string> out;
    eng::Scene* scene = _driver->runningScene();
    if (!scene) return out;
    for (eng::Node* child : scene->getChildren()) {
        const std::string name = className(child);
        if (!isEngineClass(name)) out.push_back(name);
    }
    return out;
}

void GameSession::clearRecordings() {
    _host.clear();
    _analytics.clear();
    if (_audio) _audio->clear();
}

}  // namespace e2e
