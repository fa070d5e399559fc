#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/host/DesktopHost.h"
#include "desktop/host/IntroScene.h"
#include "desktop/host/NetworkProbe.h"
#include "desktop/host/SystemOpener.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/platform/ScriptRunner.h"
#include "engine/render/Label.h"
#include "game/DialogTaps.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/platform/JNItools.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/VNUmeng.h"

namespace {

using ::testing::ElementsAre;

// Adds a replaceable desktop host and a recording opener to the common game environment. Nothing
// is installed by SetUp, because cases differ in options and in whether the launch comes first.
class DesktopHostTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        // The opener stand-in writes its arguments to a file, one per line.
        openerOutput = dataDir + "opened.txt";
        opener = dataDir + "opener.sh";
        std::ofstream script(opener);
        // Quoting "$@" and "$a" keeps every argument whole, so an address that was split on the
        // way would appear as several lines. Lines are appended, so several runs add up. The file
        // first appears when the script runs with an argument; its absence shows that nothing was
        // opened.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << openerOutput << "'; done\n";
        // Closed before use: the text must be on disk, and Linux refuses to execute a file that is
        // still open for writing.
        script.close();
        // A newly written file has no execute permission, which the opener needs to be started as
        // a program.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    // Makes a host and routes the game's messages to it. Calling it again replaces and destroys
    // the former host, so a reference returned earlier must not be used after that.
    DesktopHost& install(bool scripted) {
        DesktopHost::Options options = DesktopHost::defaultOptions();
        options.scripted = scripted;
        options.moreAppsUrl = "https://example.org/more";
        options.videoUrl = "https://example.org/video";
        desktop = std::make_unique<DesktopHost>(options);
        // Set for scripted hosts too, so an address opened against the rule would leave a trace in
        // the output file.
        desktop->setOpener(SystemOpener(opener));
        Host::setCurrent(desktop.get());
        return *desktop;
    }

    // What the opener received, waiting a bounded time for the process to run.
    std::vector<std::string> opened(std::size_t expected) {
        // Tries up to 500 times with 10 ms between, about five seconds, and then returns whatever
        // is there, so a missing opener run fails the caller's comparison instead of hanging. The
        // file is read from its start each time, hence the clearing in the loop.
        std::vector<std::string> lines;
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(openerOutput);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    void TearDown() override {
        // The host goes before the base fixture takes down the environment it was working in.
        desktop.reset();
        GameTestEnv::TearDown();
    }

    std::string opener;
    std::string openerOutput;
    // The real launch on the generated assets, up to the home screen.
    bool launchToHome(GameApp& app) {
        eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        // Failure is returned and not asserted here, so the calling case can stop itself with
        // ASSERT_TRUE.
        if (!driver.launch(app)) return false;
        return driver.stepUntilWithin(
            [this] {
                eng::Scene* scene = driver.runningScene();
                // Without a running scene the loop gets an empty list. The home layer is looked
                // for among the scene's direct children, since the scene itself is not of that
                // type.
                for (eng::Node* child : scene ? scene->getChildren() : std::vector<eng::Node*>())
                    if (dynamic_cast<HomeLayer*>(child)) return true;
                return false;
            },
            60.0);
    }

    // Plays script lines frame by frame (at most `frames`, or until the engine ends).
    void play(eng::ScriptRunner& script, int frames) {
        for (int frame = 0; frame < frames && !driver.director()->isEnded(); ++frame) {
            // The script acts before the frame, so a tap or key it sends is handled in the step
            // that follows. It is told 1/60 s per frame, which makes 90 frames 1.5 s of script
            // time.
            script.beforeFrame(1.0f / 60);
            driver.step();
        }
    }

    // Owns the installed host, while Host::setCurrent gets a plain pointer to it; the host
    // therefore has to live as long as messages are sent.
    std::unique_ptr<DesktopHost> desktop;
};

TEST_F(DesktopHostTest, ScriptedRunsLogAddressesAndOpenNothing) {
    install(true);
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "https://example.org/banner");
    // The host gets a whole app description here and must take the url out of it. The spaces
    // between the fields belong to the message.
    JNItools::callJavaStaticStringMathod(
        "sendMSG_DownApp",
        "{    \"name\":\"Tuppo\",    \"url\":\"https://example.org/app\",    \"icon\":\"i.png\"}");
    JNItools::callJavaToMore();
    JNItools::callJavaStaticVoidMathod("sendMSG_showAD");
    for (const char* address :
         {"would open https://example.org/banner", "would open https://example.org/app",
          "would open https://example.org/more", "would open https://example.org/video"})
        EXPECT_TRUE(driver.logContains(address)) << address;
    // The opener would run as a process of its own, so its file could appear a moment after the
    // call; checking at once would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(openerOutput));
}

// The game asks its parents' gate before it sends a message: the host opens
// what the message carries, with no question of its own.
TEST_F(DesktopHostTest, WindowRunsOpenWhatTheMessagesCarry) {
    install(false);
    // No shell sees the address: its metacharacters arrive as one argument.
    const std::string tricky = "https://example.org/?a=1;touch${IFS}x&b=$(id)";
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", tricky.c_str());
    JNItools::callJavaToMore();
    // Two opener processes run side by side: either may write first.
    EXPECT_THAT(opened(2), ::testing::UnorderedElementsAre(tricky, "https://example.org/more"));
}

// Checks the address rule alone first, then through real messages, so a host that skipped the rule
// would fail as well.
TEST_F(DesktopHostTest, OnlyWebAddressesCanBeOpened) {
    struct Case {
        const char* address;
        bool openable;
    };
    const Case cases[] = {{"https://example.org/x", true},
                          {"http://example.org", true},
                          {"HTTPS://EXAMPLE.ORG/", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"https://", false},
                          {"https://a b", false},
                          {"https://a\nb", false},
                          {"", false},
                          {"-x https://example.org", false},
                          {"ftp://example.org", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SystemOpener::isOpenableAddress(c.address), c.openable) << c.address;

    install(false);
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "file:///etc/passwd");
    // A description without a url yields an empty address, which is refused like any other that is
    // not a web address.
    JNItools::callJavaStaticStringMathod("sendMSG_DownApp", "{\"name\":\"x\"}");
    EXPECT_TRUE(driver.logContains("refusing to open \"file:///etc/passwd\""));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(openerOutput));
}

TEST_F(DesktopHostTest, AppDescriptionYieldsItsAddress) {
    // Two layers of escaping: the C++ literal puts \"c\" into the message, and the host must turn
    // that into "c" without taking the escaped quote for the end of the string.
    EXPECT_EQ(
        DesktopHost::addressOfApp(
            "{    \"name\":\"鱼\",    \"url\":\"https://example.org/a?b=\\\"c\\\"\",    \"icon\":\"i\"}"),
        "https://example.org/a?b=\"c\"");
    // A missing field and an unterminated string both give an empty address, never a part of one.
    EXPECT_EQ(DesktopHost::addressOfApp("{\"name\":\"x\"}"), "");
    EXPECT_EQ(DesktopHost::addressOfApp("{\"url\":\"https://unterminated"), "");
}

TEST_F(DesktopHostTest, ScriptedIntroEndsAtOnce) {
    install(true);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    ASSERT_NE(driver.runningScene(), nullptr);
    // The cast gives null for any other kind of scene, so together with the check above it means
    // that something is running and it is not the intro.
    EXPECT_EQ(dynamic_cast<IntroScene*>(driver.runningScene()), nullptr);
}

// The host is installed before the launch, because the launch decides whether the intro is shown.
TEST_F(DesktopHostTest, IntroRunsFirstAndATapSkipsIt) {
    install(false);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    auto* intro = dynamic_cast<IntroScene*>(driver.runningScene());
    ASSERT_NE(intro, nullptr);
    driver.stepSeconds(1.0);
    // Still on the intro after a second, so the change further down is the tap's doing.
    EXPECT_EQ(driver.runningScene(), intro);
    // The middle of the 1920 by 1080 design area, with no button to aim for.
    driver.tap(eng::Vec2(960, 540));
    driver.step(2);
    EXPECT_NE(driver.runningScene(), intro);
    EXPECT_NE(driver.runningScene(), nullptr);
    // Skipping must also do away with the movie player that stands behind the intro.
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
}

TEST_F(DesktopHostTest, IntroEndsByItselfAfterItsDuration) {
    install(false);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    eng::Scene* intro = driver.runningScene();
    ASSERT_NE(dynamic_cast<IntroScene*>(intro), nullptr);
    // Looks shortly before and shortly after the end: 0.2 s early the intro still runs, and 0.4 s
    // later, about 0.2 s past the duration, it has gone.
    driver.stepSeconds(IntroScene::kDuration - 0.2);
    EXPECT_EQ(driver.runningScene(), intro);
    driver.stepSeconds(0.4);
    // The pointer is compared and no longer followed, as the old scene may have been freed by now.
    EXPECT_NE(driver.runningScene(), intro);
}

TEST_F(DesktopHostTest, IntroBlocksHopAndItsTextSpeaksBothLanguages) {
    // The intro's words need the game's font.
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    install(false);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    auto* intro = dynamic_cast<IntroScene*>(driver.runningScene());
    ASSERT_NE(intro, nullptr);
    // Every block leaves the ground after it has popped in, on screen.
    std::vector<float> lowest(5, 1e9f), highest(5, -1e9f);
    std::vector<float> titleScales;
    for (int frame = 0; frame < 150; ++frame) {
        driver.step();
        // The first 60 frames are stepped but not measured. While a block pops in its size
        // changes, which would move its lower edge without any hop.
        if (frame < 60) continue;
        for (int i = 0; i < 5; ++i) {
            // The five blocks carry consecutive tags, starting at kBlockTag.
            eng::Node* block = intro->getChildByTag(IntroScene::kBlockTag + i);
            ASSERT_NE(block, nullptr);
            const eng::Rect box = block->getBoundingBox();
            // Both extremes follow the lower edge, so their difference is how far the block rose.
            // Starting from 1e9 and -1e9 lets the first sample replace both.
            lowest[i] = std::min(lowest[i], box.getMinY());
            highest[i] = std::max(highest[i], box.getMinY());
            EXPECT_GE(box.getMinY(), 0.0f);
            EXPECT_LE(box.getMaxY(), 1080.0f);
        }
        eng::Node* title = intro->getChildByTag(IntroScene::kTitleTag);
        ASSERT_NE(title, nullptr);
        // Gathered over the same 90 frames, to show below that the title keeps changing its size.
        titleScales.push_back(title->getScale());
    }
    // More than 40 units between the lowest and the highest position, for each block by itself:
    // one that stands still cannot hide behind the others.
    for (int i = 0; i < 5; ++i) EXPECT_GT(highest[i] - lowest[i], 40.0f) << "block " << i;
    EXPECT_GT(*std::max_element(titleScales.begin(), titleScales.end()) -
                  *std::min_element(titleScales.begin(), titleScales.end()),
              0.02f);

    bool chinese = false, english = false;
    for (int i = 0; i < 3; ++i) {
        // The title and the two labels after it also have consecutive tags. The cast fails the
        // case if one of them is not a text.
        auto* label = dynamic_cast<eng::Label*>(intro->getChildByTag(IntroScene::kTitleTag + i));
        ASSERT_NE(label, nullptr);
        const eng::Rect box = label->getBoundingBox();
        EXPECT_GE(box.getMinX(), 0.0f);
        EXPECT_LE(box.getMaxX(), 1920.0f);
        // Read as unsigned char: a signed one would be negative for these bytes, so it could never
        // reach 0xE4 and would be no valid argument for isalpha. The character U+4E00, for
        // instance, is stored as E4 B8 80.
        for (unsigned char c : label->getString()) {
            if (c >= 0xE4) chinese = true;  // lead byte of a CJK character
            if (std::isalpha(c)) english = true;
        }
    }
    EXPECT_TRUE(chinese);
    EXPECT_TRUE(english);
}

// The script part is a complete line with its own line break, placed between the back key and a
// final wait. stillAsking is looked at only when the app is not expected to quit.
struct ExitCase {
    const char* script;
    bool quits;
    bool stillAsking;
};

// Keeps the fixture's host and opener and adds a parameter, so the exit question is played once
// per answer.
class DesktopHostExitTest : public DesktopHostTest, public ::testing::WithParamInterface<ExitCase> {};

// `key back` on the real home screen brings the game's own exit question; the
// script's answer taps its buttons.
TEST_P(DesktopHostExitTest, ScriptAnswersTheGamesExitQuestion) {
    const ExitCase& c = GetParam();
    DesktopHost& desktopHost = install(true);
    eng::ScriptRunner script;
    desktopHost.attachScript(script);
    // For the first case the script becomes "key back", "answer yes", "wait 0.5". The wait leaves
    // time for the answer to take effect.
    ASSERT_TRUE(script.loadString(std::string("key back\n") + c.script + "wait 0.5\n"));
    GameApp app;
    ASSERT_TRUE(launchToHome(app));
    // Differs from the default of 100, so finding 91 in the store proves that the exit saved this
    // very run.
    app.totalScore = 91;
    // At most 1.5 s of script time, longer than the waits of any case (0.6 s for the one without
    // an answer). It ends early when the app quits.
    play(script, 90);
    EXPECT_EQ(driver.director()->isEnded(), c.quits);
    EXPECT_EQ(NativeCallIns::hasClosedApp(), c.quits);
    EXPECT_FALSE(script.hasFailed());
    if (c.quits) {
        EXPECT_TRUE(driver.logContains("exit question answered yes"));
        EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 91);
    } else {
        EXPECT_EQ(ExitDialog::current() != nullptr, c.stillAsking);
        // Neither a no nor an open question may save: the key is still missing from the store.
        EXPECT_FALSE(reopenedStore()->hasKey("total_score"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopHostExitTest,
                         ::testing::Values(ExitCase{"answer yes\n", true, false},
                                           ExitCase{"answer no\n", false, false},
                                           // No answer: the question waits for one.
                                           ExitCase{"wait 0.1\n", false, true}));

TEST_F(DesktopHostTest, ScriptPassesOrFailsTheGamesParentsGate) {
    DesktopHost& desktopHost = install(true);
    eng::ScriptRunner script;
    desktopHost.attachScript(script);
    // The video button, a wrong sum, then the right one; then the video button again with no answer.
    ASSERT_TRUE(
        script.loadString("tap 1160 90\ngate wrong\nwait 0.3\ngate right\nwait 0.3\n"
                          "tap 1160 90\nwait 1\n"));
    GameApp app;
    ASSERT_TRUE(launchToHome(app));
    // Cleared after the launch, so the openings counted at the end belong to the script alone.
    driver.clearLog();
    // The waits add up to 1.6 s, or 96 frames at 1/60 s. The limit of 200 stops a script that
    // never finishes.
    for (int frame = 0; frame < 200 && !script.isFinished(); ++frame) {
        script.beforeFrame(1.0f / 60);
        driver.step();
        // Until the right sum, nothing is opened.
        ParentsGateLayer* gate = ParentsGateLayer::current();
        // One wrong answer counted and the gate still up: this is the stretch between the wrong
        // and the right sum, where an early opening would show.
        if (gate && gate->gate().wrongAnswers() == 1) {
            EXPECT_FALSE(driver.logContains("would open"));
        }
    }
    EXPECT_FALSE(script.hasFailed());
    EXPECT_TRUE(driver.logContains("parents' gate: a wrong answer"));
    EXPECT_TRUE(driver.logContains("would open https://example.org/video (the video page)"));
    // The pass is not kept: the second tap asks again and opens nothing yet.
    ASSERT_NE(ParentsGateLayer::current(), nullptr);
    std::size_t opens = 0;
    // Each comparison adds 1 or 0, so this counts the lines that report an opening over the whole
    // script.
    for (const std::string& line : driver.logLines()) opens += line.find("would open") != std::string::npos;
    EXPECT_EQ(opens, 1u);
}

TEST_F(DesktopHostTest, AnswerLinesWithoutTheirDialogSaySo) {
    DesktopHost& desktopHost = install(true);
    eng::ScriptRunner script;
    desktopHost.attachScript(script);
    ASSERT_TRUE(script.loadString("answer yes\ngate right\n"));
    // Unknown answers are refused when the script is loaded, before any frame is played.
    EXPECT_FALSE(script.loadString("answer maybe\n"));
    EXPECT_FALSE(script.loadString("gate 123\n"));
    // Loaded again after the two refusals, so the lines to be played are known and do not depend
    // on what a failed load leaves behind.
    ASSERT_TRUE(script.loadString("answer yes\ngate right\n"));
    driver.director()->runWithScene(eng::Scene::create());
    for (int frame = 0; frame < 300 && !script.isFinished(); ++frame) {
        script.beforeFrame(1.0f / 60);
        driver.step();
    }
    // A line without its dialog is reported and passed over; the script still reaches its end, and
    // the yes does not close the app.
    EXPECT_TRUE(script.isFinished());
    EXPECT_FALSE(driver.director()->isEnded());
    EXPECT_TRUE(driver.logContains("no exit question on the screen to answer yes"));
    EXPECT_TRUE(driver.logContains("no parents' gate on the screen to answer"));
}

TEST_F(DesktopHostTest, CloseAppMessageClosesTheApp) {
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    // Installed after the launch, so this host takes no part in starting the app and only receives
    // the close message.
    install(false);
    JNItools::callJavaCloseApp();
    // The director is looked at after one more frame, which lets it act on the request to end.
    driver.step();
    EXPECT_TRUE(driver.director()->isEnded());
    EXPECT_TRUE(NativeCallIns::hasClosedApp());
}

TEST_F(DesktopHostTest, EndOfRunSavesLikeAConfirmedExitOnce) {
    install(true);
    GameApp app;
    // A run that never launched (a bad script, say) must not write its zeros.
    desktop->finish();
    EXPECT_FALSE(reopenedStore()->hasKey("total_score"));
    EXPECT_TRUE(analytics.trace().empty());

    ASSERT_TRUE(driver.launch(app));
    app.totalScore = 55;
    // Drops what the launch recorded, so the trace below holds the end of the run alone.
    analytics.clear();
    desktop->finish();
    EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 55);
    // The order is part of the check: the page's end and the user level are reported before the
    // app goes to the background.
    EXPECT_THAT(analytics.trace(), ElementsAre("end:", "setUserLevel:level0", "background:"));

    // After the exit dialog's yes, nothing is saved a second time.
    NativeCallIns::closeApp();
    driver.step();
    analytics.clear();
    desktop->finish();
    EXPECT_TRUE(analytics.trace().empty());
}

TEST_F(DesktopHostTest, PhotosComeFromTheOptionOrADroppedFile) {
    std::vector<std::string> events;
    // Two handlers tell the two ways of a photo apart: "taken" answers a camera request, "picked"
    // is a file nobody asked for. Both capture the local list by reference.
    NativeCallIns::setTakePhotoEndHandler([&](const std::string& path, int frame) {
        events.push_back("taken " + path + " " + std::to_string(frame));
    });
    NativeCallIns::setPhotoPickedHandler(
        [&](const std::string& path) { events.push_back("picked " + path); });

    // Built by hand instead of through install, which has no way to pass a photo path.
    DesktopHost::Options options;
    options.scripted = true;
    options.photoPath = "/tmp/given.jpg";
    desktop = std::make_unique<DesktopHost>(options);
    Host::setCurrent(desktop.get());
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    // The photo arrives with a later frame and not inside the call, so a step is needed before
    // looking.
    driver.step();
    EXPECT_THAT(events, ElementsAre("taken /tmp/given.jpg 0"));

    // A new host without the given photo: the camera request now has to wait for a dropped file.
    install(true);
    events.clear();
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    EXPECT_TRUE(desktop->isWaitingForPhoto());
    driver.step();
    EXPECT_TRUE(events.empty());
    // The first file answers the waiting request and closes it, so the second, dropped before any
    // frame has run, already counts as picked.
    desktop->fileDropped("/tmp/dropped.png");
    desktop->fileDropped("/tmp/second.png");
    driver.step();
    EXPECT_THAT(events, ElementsAre("taken /tmp/dropped.png 0", "picked /tmp/second.png"));

    // The handlers refer to the local list, so they must be removed before it goes out of scope.
    NativeCallIns::setTakePhotoEndHandler(nullptr);
    NativeCallIns::setPhotoPickedHandler(nullptr);
}

TEST_F(DesktopHostTest, BackFromThePhotoPageKeepsTheChooserUntilAPhotoIsAskedFor) {
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    const std::string given = dataDir + "given.jpg";
    // A real picture is copied into the test's own folder, because the photo page gets a path that
    // has to lead to a readable image.
    std::filesystem::copy_file(std::string(TUPPO_ASSETS_DIR) + "/memorycard/image/c_bg.jpg", given);
    DesktopHost::Options options;
    options.scripted = true;
    options.photoPath = given;
    desktop = std::make_unique<DesktopHost>(options);
    Host::setCurrent(desktop.get());
    // Names the page by the first child of the scene that is a chooser or a photo page. The photo
    // page's name includes its path, so one comparison checks both page and picture.
    auto page = [&]() -> std::string {
        eng::Scene* scene = driver.runningScene();
        for (eng::Node* child : scene ? scene->getChildren() : std::vector<eng::Node*>()) {
            if (dynamic_cast<ChooseDraw*>(child)) return "chooser";
            if (dynamic_cast<Draw*>(child)) return "photo " + Draw::_path;
        }
        return "other";
    };

    driver.director()->runWithScene(ChooseDraw::createScene(false));
    driver.step();
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");  // the camera button
    driver.step(2);
    EXPECT_EQ(page(), "photo " + given);

    // The chooser reopens the camera on the way back; it waits for a picture instead
    // of handing back the given one, which would lead straight back to the photo page.
    driver.pressBack();
    // Many frames, not two: a photo handed back late would also throw the player onto the photo
    // page again.
    driver.step(60);
    EXPECT_EQ(page(), "chooser");
    // The request made on the way back is still open, so the given photo was held back and not
    // lost.
    EXPECT_TRUE(desktop->isWaitingForPhoto());
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    driver.step(2);
    EXPECT_EQ(page(), "photo " + given) << "the camera button still takes the given photo";
    // The camera is closed again: a file dropped now is a new picture for this page.
    std::filesystem::copy_file(given, dataDir + "later.jpg");
    desktop->fileDropped(dataDir + "later.jpg");
    driver.step(2);
    ASSERT_NE(Draw::_draw, nullptr);
    // The page takes the new picture in place, so the path is read from the live page object and
    // not from the static path that page() uses.
    EXPECT_EQ(Draw::_draw->photoPath, dataDir + "later.jpg");

    driver.pressBack();
    driver.step(2);
    std::filesystem::copy_file(given, dataDir + "dropped.jpg");
    // Back on the chooser, a dropped file opens the photo page with that file and not with the
    // photo from the options.
    desktop->fileDropped(dataDir + "dropped.jpg");
    driver.step(2);
    EXPECT_EQ(page(), "photo " + dataDir + "dropped.jpg");
}

// Feeds the probe texts in the layout of Linux's route tables, so the rule can be checked without
// depending on the machine's network.
TEST_F(DesktopHostTest, NetworkCheckLooksForANonLoopbackRoute) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(header));
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(
        header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"));
    // A default route, with destination 0, on a real interface. Flags 0003 include the lowest bit,
    // which marks a route as up; 0002 below lacks it.
    EXPECT_TRUE(NetworkProbe::ipv4TableHasRoute(
        header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"));
    // A route that is not up does not count.
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(
        header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"));
    // An empty table, without even a header, reads as no route and not as an error.
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(""));

    // The IPv6 table has no header and names the interface last. This is ::1 on lo.
    const std::string lo6 =
        "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000000 00000001 00000000 00200001 lo\n";
    // An fe80 address is link-local: it exists on an interface without any connection beyond the
    // local link, so it must not count.
    const std::string link6 =
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    const std::string global6 =
        "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    // The lines are joined so that the probe has to look past the loopback entry. Only the second
    // table holds a route that counts.
    EXPECT_FALSE(NetworkProbe::ipv6TableHasRoute(lo6 + link6));
    EXPECT_TRUE(NetworkProbe::ipv6TableHasRoute(lo6 + global6));

    install(true);
    host.clear();
    // The answer depends on the machine, so the message is compared with the probe itself and not
    // with a fixed value.
    bool expected = NetworkProbe::hasNonLoopbackRoute();
    EXPECT_EQ(JNItools::callJavaStaticGetbool("isNetWorkOk"), expected);
    // This text is logged for a method name that is not known, so its absence shows that the host
    // really handles isNetWorkOk.
    EXPECT_FALSE(driver.logContains("jni:此方法不存在"));
}

// With the desktop host installed, these calls end up in the fixture's journal in the order they
// were made.
TEST_F(DesktopHostTest, HostRoutedAnalyticsGoToTheJournal) {
    install(true);
    VNUmeng::endLogPageView("more");
    VNUmeng::event("parent");
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.events()[0].op, "host");
    EXPECT_EQ(analytics.events()[0].name, "more");
    // The two kinds of call share the op "host" and are told apart by the amount: 2 for the page
    // end, 0 for the plain event.
    EXPECT_EQ(analytics.events()[0].amount, 2);
    EXPECT_EQ(analytics.events()[1].amount, 0);
}

}  // namespace
