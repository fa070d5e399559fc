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
#include "desktop/host/ParentalGate.h"
#include "desktop/host/SystemOpener.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/platform/ScriptRunner.h"
#include "engine/render/Label.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/platform/JNItools.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/VNUmeng.h"

namespace {

using ::testing::ElementsAre;

class DesktopHostTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        // The opener stand-in writes its arguments to a file, one per line.
        openerOutput = dataDir + "opened.txt";
        opener = dataDir + "opener.sh";
        std::ofstream script(opener);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << openerOutput << "'; done\n";
        script.close();
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    // Installs a host; `rightAnswers` says how the grown-up answers the gate.
    DesktopHost& install(bool scripted, bool rightAnswers = true) {
        DesktopHost::Options options = DesktopHost::defaultOptions();
        options.scripted = scripted;
        options.moreAppsUrl = "https://example.org/more";
        options.videoUrl = "https://example.org/video";
        desktop = std::make_unique<DesktopHost>(options);
        desktop->setOpener(SystemOpener(opener));
        desktop->setGate(ParentalGate(
            [this, rightAnswers](const ParentalGate::Question& q) {
                ++gateAsked;
                return rightAnswers ? q.correct : (q.correct + 1) % 3;
            },
            7));
        Host::setCurrent(desktop.get());
        return *desktop;
    }

    // What the opener received, waiting a bounded time for the process to run.
    std::vector<std::string> opened(std::size_t expected) {
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            lines.clear();
            std::ifstream in(openerOutput);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    void TearDown() override {
        desktop.reset();
        GameTestEnv::TearDown();
    }

    std::string opener;
    std::string openerOutput;
    std::unique_ptr<DesktopHost> desktop;
    int gateAsked = 0;
};

TEST_F(DesktopHostTest, ScriptedRunsLogAddressesAndOpenNothing) {
    install(true);
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "https://example.org/banner");
    JNItools::callJavaStaticStringMathod(
        "sendMSG_DownApp",
        "{    \"name\":\"Tuppo\",    \"url\":\"https://example.org/app\",    \"icon\":\"i.png\"}");
    JNItools::callJavaToMore();
    JNItools::callJavaStaticVoidMathod("sendMSG_showAD");
    for (const char* address :
         {"would open https://example.org/banner", "would open https://example.org/app",
          "would open https://example.org/more", "would open https://example.org/video"})
        EXPECT_TRUE(driver.logContains(address)) << address;
    EXPECT_EQ(gateAsked, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(openerOutput));
}

TEST_F(DesktopHostTest, AddressesLeaveOnlyThroughThePassedGate) {
    install(false, true);
    // No shell sees the address: its metacharacters arrive as one argument.
    const std::string tricky = "https://example.org/?a=1;touch${IFS}x&b=$(id)";
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", tricky.c_str());
    JNItools::callJavaToMore();
    EXPECT_EQ(gateAsked, 2);
    EXPECT_THAT(opened(2), ElementsAre(tricky, "https://example.org/more"));

    install(false, false);
    JNItools::callJavaStaticVoidMathod("sendMSG_showAD");
    EXPECT_EQ(gateAsked, 3);
    EXPECT_TRUE(driver.logContains("parental gate was not passed"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(opened(2).size(), 2u);
}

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

    install(false, true);
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "file:///etc/passwd");
    JNItools::callJavaStaticStringMathod("sendMSG_DownApp", "{\"name\":\"x\"}");
    EXPECT_EQ(gateAsked, 0);  // refused before anyone is asked
}

TEST_F(DesktopHostTest, AppDescriptionYieldsItsAddress) {
    EXPECT_EQ(
        DesktopHost::addressOfApp(
            "{    \"name\":\"鱼\",    \"url\":\"https://example.org/a?b=\\\"c\\\"\",    \"icon\":\"i\"}"),
        "https://example.org/a?b=\"c\"");
    EXPECT_EQ(DesktopHost::addressOfApp("{\"name\":\"x\"}"), "");
    EXPECT_EQ(DesktopHost::addressOfApp("{\"url\":\"https://unterminated"), "");
}

TEST_F(DesktopHostTest, GateQuestionIsASumInWordsWithThreeAnswers) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        ParentalGate::Question q = ParentalGate::makeQuestion(seed);
        ASSERT_EQ(q.answers.size(), 3u);
        EXPECT_NE(q.answers[0], q.answers[1]);
        EXPECT_NE(q.answers[1], q.answers[2]);
        EXPECT_NE(q.answers[0], q.answers[2]);
        EXPECT_EQ(q.text.find_first_of("0123456789"), std::string::npos) << q.text;  // words only
        // The right answer is the sum of the two numbers named.
        int sum = -1;
        for (int a = 6; a <= 19; ++a)
            for (int b = 6; b <= 19; ++b)
                if (q.text.find("what is " + ParentalGate::numberInWords(a) + " plus " +
                                ParentalGate::numberInWords(b) + "?") != std::string::npos)
                    sum = a + b;
        EXPECT_EQ(q.answers[static_cast<std::size_t>(q.correct)], std::to_string(sum)) << q.text;
    }
    const std::pair<int, const char*> words[] = {
        {0, "zero"}, {13, "thirteen"}, {20, "twenty"}, {38, "thirty-eight"}};
    for (const auto& [n, text] : words) EXPECT_EQ(ParentalGate::numberInWords(n), text);
}

TEST_F(DesktopHostTest, ScriptedIntroEndsAtOnce) {
    install(true);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    ASSERT_NE(driver.runningScene(), nullptr);
    EXPECT_EQ(dynamic_cast<IntroScene*>(driver.runningScene()), nullptr);
}

TEST_F(DesktopHostTest, IntroRunsFirstAndATapSkipsIt) {
    install(false);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    auto* intro = dynamic_cast<IntroScene*>(driver.runningScene());
    ASSERT_NE(intro, nullptr);
    driver.stepSeconds(1.0);
    EXPECT_EQ(driver.runningScene(), intro);
    driver.tap(eng::Vec2(960, 540));
    driver.step(2);
    EXPECT_NE(driver.runningScene(), intro);
    EXPECT_NE(driver.runningScene(), nullptr);
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
}

TEST_F(DesktopHostTest, IntroEndsByItselfAfterItsDuration) {
    install(false);
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    eng::Scene* intro = driver.runningScene();
    ASSERT_NE(dynamic_cast<IntroScene*>(intro), nullptr);
    driver.stepSeconds(IntroScene::kDuration - 0.2);
    EXPECT_EQ(driver.runningScene(), intro);
    driver.stepSeconds(0.4);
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
        if (frame < 60) continue;
        for (int i = 0; i < 5; ++i) {
            eng::Node* block = intro->getChildByTag(IntroScene::kBlockTag + i);
            ASSERT_NE(block, nullptr);
            const eng::Rect box = block->getBoundingBox();
            lowest[i] = std::min(lowest[i], box.getMinY());
            highest[i] = std::max(highest[i], box.getMinY());
            EXPECT_GE(box.getMinY(), 0.0f);
            EXPECT_LE(box.getMaxY(), 1080.0f);
        }
        eng::Node* title = intro->getChildByTag(IntroScene::kTitleTag);
        ASSERT_NE(title, nullptr);
        titleScales.push_back(title->getScale());
    }
    for (int i = 0; i < 5; ++i) EXPECT_GT(highest[i] - lowest[i], 40.0f) << "block " << i;
    EXPECT_GT(*std::max_element(titleScales.begin(), titleScales.end()) -
                  *std::min_element(titleScales.begin(), titleScales.end()),
              0.02f);

    bool chinese = false, english = false;
    for (int i = 0; i < 3; ++i) {
        auto* label = dynamic_cast<eng::Label*>(intro->getChildByTag(IntroScene::kTitleTag + i));
        ASSERT_NE(label, nullptr);
        const eng::Rect box = label->getBoundingBox();
        EXPECT_GE(box.getMinX(), 0.0f);
        EXPECT_LE(box.getMaxX(), 1920.0f);
        for (unsigned char c : label->getString()) {
            if (c >= 0xE4) chinese = true;  // lead byte of a CJK character
            if (std::isalpha(c)) english = true;
        }
    }
    EXPECT_TRUE(chinese);
    EXPECT_TRUE(english);
}

struct ExitCase {
    const char* script;
    bool quits;
};

class DesktopHostExitTest : public DesktopHostTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(DesktopHostExitTest, ScriptAnswersTheExitQuestion) {
    const ExitCase& c = GetParam();
    DesktopHost& desktopHost = install(true);
    eng::ScriptRunner script;
    desktopHost.attachScript(script);
    // Stands for `key back` reaching the home screen, which asks the host.
    script.addCommand("back", [](const std::vector<std::string>&, bool run, std::string&) {
        if (run) JNItools::callJavaPaseKeyBack();
        return true;
    });
    ASSERT_TRUE(script.loadString(std::string("back\n") + c.script + "wait 0.2\n"));
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    app.totalScore = 91;
    driver.director()->pause();
    for (int frame = 0; frame < 30 && !driver.director()->isEnded(); ++frame) {
        script.beforeFrame(1.0f / 60);
        driver.step();
    }
    EXPECT_EQ(driver.director()->isEnded(), c.quits);
    EXPECT_EQ(NativeCallIns::hasClosedApp(), c.quits);
    if (c.quits) {
        EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 91);
    } else {
        EXPECT_FALSE(driver.director()->isPaused());  // the answer no resumes the engine
        EXPECT_FALSE(reopenedStore()->hasKey("total_score"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopHostExitTest,
                         ::testing::Values(ExitCase{"answer yes\n", true}, ExitCase{"answer no\n", false},
                                           ExitCase{"wait 0.1\n", false}));

TEST_F(DesktopHostTest, WindowExitDialogAnswersBothWays) {
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    int asked = 0;
    install(false).setExitAsker([&asked] { return ++asked == 2; });  // no, then yes
    driver.director()->pause();
    JNItools::callJavaPaseKeyBack();
    driver.step();
    EXPECT_FALSE(driver.director()->isPaused());
    EXPECT_FALSE(driver.director()->isEnded());
    JNItools::callJavaPaseKeyBack();
    driver.step();
    EXPECT_EQ(asked, 2);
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
    analytics.clear();
    desktop->finish();
    EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 55);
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
    NativeCallIns::setTakePhotoEndHandler([&](const std::string& path, int frame) {
        events.push_back("taken " + path + " " + std::to_string(frame));
    });
    NativeCallIns::setPhotoPickedHandler(
        [&](const std::string& path) { events.push_back("picked " + path); });

    DesktopHost::Options options;
    options.scripted = true;
    options.photoPath = "/tmp/given.jpg";
    desktop = std::make_unique<DesktopHost>(options);
    Host::setCurrent(desktop.get());
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    driver.step();
    EXPECT_THAT(events, ElementsAre("taken /tmp/given.jpg 0"));

    install(true);
    events.clear();
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    EXPECT_TRUE(desktop->isWaitingForPhoto());
    driver.step();
    EXPECT_TRUE(events.empty());
    desktop->fileDropped("/tmp/dropped.png");
    desktop->fileDropped("/tmp/second.png");
    driver.step();
    EXPECT_THAT(events, ElementsAre("taken /tmp/dropped.png 0", "picked /tmp/second.png"));

    NativeCallIns::setTakePhotoEndHandler(nullptr);
    NativeCallIns::setPhotoPickedHandler(nullptr);
}

TEST_F(DesktopHostTest, BackFromThePhotoPageKeepsTheChooserUntilAPhotoIsAskedFor) {
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    const std::string given = dataDir + "given.jpg";
    std::filesystem::copy_file(std::string(TUPPO_ASSETS_DIR) + "/memorycard/image/c_bg.jpg", given);
    DesktopHost::Options options;
    options.scripted = true;
    options.photoPath = given;
    desktop = std::make_unique<DesktopHost>(options);
    Host::setCurrent(desktop.get());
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
    driver.step(60);
    EXPECT_EQ(page(), "chooser");
    EXPECT_TRUE(desktop->isWaitingForPhoto());
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    driver.step(2);
    EXPECT_EQ(page(), "photo " + given) << "the camera button still takes the given photo";
    // The camera is closed again: a file dropped now is a new picture for this page.
    std::filesystem::copy_file(given, dataDir + "later.jpg");
    desktop->fileDropped(dataDir + "later.jpg");
    driver.step(2);
    ASSERT_NE(Draw::_draw, nullptr);
    EXPECT_EQ(Draw::_draw->photoPath, dataDir + "later.jpg");

    driver.pressBack();
    driver.step(2);
    std::filesystem::copy_file(given, dataDir + "dropped.jpg");
    desktop->fileDropped(dataDir + "dropped.jpg");
    driver.step(2);
    EXPECT_EQ(page(), "photo " + dataDir + "dropped.jpg");
}

TEST_F(DesktopHostTest, NetworkCheckLooksForANonLoopbackRoute) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(header));
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(
        header + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"));
    EXPECT_TRUE(NetworkProbe::ipv4TableHasRoute(
        header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"));
    // A route that is not up does not count.
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(
        header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"));
    EXPECT_FALSE(NetworkProbe::ipv4TableHasRoute(""));

    const std::string lo6 =
        "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000000 00000001 00000000 00200001 lo\n";
    const std::string link6 =
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    const std::string global6 =
        "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    EXPECT_FALSE(NetworkProbe::ipv6TableHasRoute(lo6 + link6));
    EXPECT_TRUE(NetworkProbe::ipv6TableHasRoute(lo6 + global6));

    install(true);
    host.clear();
    bool expected = NetworkProbe::hasNonLoopbackRoute();
    EXPECT_EQ(JNItools::callJavaStaticGetbool("isNetWorkOk"), expected);
    EXPECT_FALSE(driver.logContains("jni:此方法不存在"));
}

TEST_F(DesktopHostTest, HostRoutedAnalyticsGoToTheJournal) {
    install(true);
    VNUmeng::endLogPageView("more");
    VNUmeng::event("parent");
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.events()[0].op, "host");
    EXPECT_EQ(analytics.events()[0].name, "more");
    EXPECT_EQ(analytics.events()[0].amount, 2);
    EXPECT_EQ(analytics.events()[1].amount, 0);
}

}  // namespace
