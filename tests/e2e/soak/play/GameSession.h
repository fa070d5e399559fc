#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/platform/RecordingHost.h"
#include "game/platform/umeng/RecordingSink.h"
#include "support/ProcessMemory.h"
#include "support/TestDriver.h"

class GameApp;

namespace tuppo {
namespace standin {
class StandinServer;
}
}  // namespace tuppo

namespace eng {
class Node;
class RecordingAudioBackend;
}  // namespace eng

namespace e2e {

// One run of the real game as a process would have it: the headless driver,
// the recording host (it plays the intro movie's end at once, closes the app
// on "sendMSG_CloseApp" and reports a working network), a grown-up who taps
// the game's exit question as told whenever it is up, the recording audio
// and analytics, the stand-in promotion server on the loopback (the home
// screen's board and the more-apps page talk to it), and a GameApp, all on a
// writable directory that outlives the run, so restart() is what the next
// launch of the app would see.
class GameSession {
public:
    enum class ExitAnswer { Cancel, Confirm };

    // Null: no GL at all. HeadlessGL: a 64 x 36 off-screen GL frame (the frames are drawn
    // for real, cheaply: software rasterising is what made the walks slow); screenshots
    // redraw the scene at the full 1920 x 1080.
    enum class View { Null, HeadlessGL };

    // dataDir: empty makes a fresh one (removed by the destructor).
    explicit GameSession(const std::string& dataDir = std::string(), View view = View::Null);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Launches and steps until the home screen shows (the loading scene decodes on
    // the engine's loader threads: real I/O, bounded by wallSeconds). False if it never did.
    bool launchToHome(double wallSeconds = 120.0);
    // The same wait, for a launch already made.
    bool waitForHome(double wallSeconds = 120.0);
    // Tears the run down (no save) and launches again on the same directory.
    bool restart(double wallSeconds = 120.0);

    // Steps the game and the session's clock: the level model reseeds its generator
    // from a clock in whole seconds, and a replayable run must not read the wall's.
    // (Launching does not advance it: how long loading takes depends on the machine.)
    void step(int frames = 1);

    eng::testing::TestDriver& driver() { return *_driver; }
    GameApp& app() { return *_app; }
    RecordingHost& host() { return _host; }
    const std::string& dataDir() const { return _dataDir; }
    // "http://127.0.0.1:<port>", empty if the stand-in could not start.
    std::string promoServer() const;
    // The stand-in itself (what it was asked), null if it could not start.
    tuppo::standin::StandinServer* server() const { return _server.get(); }

    // The answer the grown-up taps on the next exit questions.
    void setExitAnswer(ExitAnswer answer) { _exitAnswer = answer; }
    std::size_t exitDialogsShown() const { return _exitDialogs; }
    // True once the engine has been told to end (a confirmed exit).
    bool hasEnded() const;

    // The page on the stage: the running scene's own class, or for a plain scene
    // the class of its first child that the game defines; "none" without a scene.
    std::string currentPage() const;
    // The game's layers directly on the running scene (dialogs, result, album...).
    std::vector<std::string> stageLayers() const;
    // Drops what the recorders kept (a long soak would otherwise grow them).
    void clearRecordings();

    static std::string className(const eng::Node* node);

    // False when headless GL was asked for and could not be made.
    bool hasView() const { return _viewReady; }

private:
    void setUp();
    void tearDown();
    void answerExitQuestion();

    std::string _dataDir;
    bool _ownsDataDir = false;
    View _view = View::Null;
    bool _viewReady = true;
    std::unique_ptr<tuppo::standin::StandinServer> _server;
    std::unique_ptr<eng::testing::TestDriver> _driver;
    std::unique_ptr<GameApp> _app;
    RecordingHost _host;
    umeng::RecordingSink _analytics;
    eng::RecordingAudioBackend* _audio = nullptr;
    ExitAnswer _exitAnswer = ExitAnswer::Cancel;
    std::size_t _exitDialogs = 0;
};

using eng::testing::peakResidentBytes;
using eng::testing::residentBytes;

}  // namespace e2e
