#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scene.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/JNItools.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/VNUmeng.h"

namespace {

using ::testing::ElementsAre;

class HostBridgeTest : public gametest::GameTestEnv {
protected:
    // Call-ins come from a thread of the host, never the main thread.
    template <class F>
    static void fromHostThread(F call) {
        // Joining before returning means the call-in has finished when the test goes on. The
        // checks that follow then see a settled state and do not race with the thread.
        std::thread thread(call);
        thread.join();
    }
};

TEST_F(HostBridgeTest, OutgoingMessagesCarryTheirNamesAndSignatures) {
    EXPECT_TRUE(JNItools::callJavaCloseApp());
    JNItools::callJavaToMore();
    JNItools::callJavaStaticVoidMathod("sendMSG_showAD");
    JNItools::callJavaStaticVoidMathod("sendMSG_TakePhoto");
    ANDROIDPlayMovie::PlayVideo();
    // The quotes in this text, and the Chinese character and spacing in the next, have to reach
    // the host unchanged. The bridge passes text on and does not escape it.
    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", "https://example.org/a?b=\"c\"");
    JNItools::callJavaStaticStringMathod("sendMSG_DownApp",
                                         "{    \"name\":\"鱼\",    \"url\":\"u\",    \"icon\":\"i\"}");
    // One host method carries all three analytics calls, told apart by its number: 0 for an event,
    // 1 for a page's begin, 2 for its end.
    VNUmeng::event("parent");
    VNUmeng::beginLogPageView("more");
    VNUmeng::endLogPageView("more");

    // Each call is flattened to name, signature, text, a colon and the number, so one ordered
    // comparison covers all of them. A call without arguments shows as "()V:0".
    std::vector<std::string> seen;
    for (const RecordingHost::Call& call : host.calls())
        seen.push_back(call.name + call.signature + call.text + ":" + std::to_string(call.value));
    EXPECT_THAT(seen,
                ElementsAre("sendMSG_CloseApp()V:0", "sendMSG_toMore()V:0", "sendMSG_showAD()V:0",
                            "sendMSG_TakePhoto()V:0", "sendMSG_PlayVedio()V:0",
                            "sendMSG_OpenURL(Ljava/lang/String;)Vhttps://example.org/a?b=\"c\":0",
                            "sendMSG_DownApp(Ljava/lang/String;)V{    \"name\":\"鱼\",    \"url\":\"u\",    "
                            "\"icon\":\"i\"}:0",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)Vparent:0",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)Vmore:1",
                            "sendMSG_UmengAnalytics(Ljava/lang/String;I)Vmore:2"));
}

TEST_F(HostBridgeTest, NetworkQueryAnswersTrueFalseOrMissing) {
    host.setAnswer("isNetWorkOk", true);
    EXPECT_TRUE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    host.setAnswer("isNetWorkOk", false);
    EXPECT_FALSE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    EXPECT_EQ(host.countOf("isNetWorkOk"), 2u);
    EXPECT_EQ(host.callsOf("isNetWorkOk")[0].signature, "()Z");
    // A host that answers false and a host without the method both return false. Only this log
    // line tells the two apart.
    EXPECT_FALSE(driver.logContains("jni:此方法不存在"));

    host.setMissing("isNetWorkOk");
    // The answer is set to true on purpose: the false below can then only come from the method
    // being missing.
    host.setAnswer("isNetWorkOk", true);
    EXPECT_FALSE(JNItools::callJavaStaticGetbool("isNetWorkOk"));
    EXPECT_TRUE(driver.logContains("jni:此方法不存在"));

    // Missing void methods are skipped without a word.
    driver.clearLog();
    host.setMissing("sendMSG_toMore");
    JNItools::callJavaToMore();
    EXPECT_EQ(host.countOf("sendMSG_toMore"), 0u);
    EXPECT_FALSE(driver.logContains("jni:此方法不存在"));
}

TEST_F(HostBridgeTest, NoSceneRunsUntilTheMovieEndsAndASecondEndDoesNothing) {
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    ASSERT_NE(ANDROIDPlayMovie::sharePlayer(), nullptr);
    // Fetched now because sharePlayer() is null once the movie has ended. The pointer is kept to
    // show that this very scene becomes the running one.
    eng::Scene* loading = ANDROIDPlayMovie::sharePlayer()->getScene();
    driver.step(120);
    EXPECT_EQ(driver.runningScene(), nullptr);

    fromHostThread([] { NativeCallIns::playMovieEnd(); });
    // Queued: nothing happens on the host's thread.
    EXPECT_EQ(driver.runningScene(), nullptr);
    // The player must still exist after the host's thread is done. Scene and player change
    // together in the step that follows.
    ASSERT_NE(ANDROIDPlayMovie::sharePlayer(), nullptr);
    driver.step();
    EXPECT_EQ(driver.runningScene(), loading);
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
    // (The front's reference going back is checked by the sanitizer build's leak check.)

    fromHostThread([] { NativeCallIns::playMovieEnd(); });
    // The second end finds no player any more and has to pass without doing anything.
    driver.step(2);
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
}

TEST_F(HostBridgeTest, CloseAppSavesEverythingBeforeTheEngineEnds) {
    GameApp app;
    ASSERT_TRUE(driver.launch(app));
    // The four stored numbers differ from each other, so a value written under another's key would
    // show.
    app.totalScore = 42;
    app.totalBullet = 199;
    app.totalGuidedBullet = 3;
    app.language = Language::Chinese;
    app.musicOption = true;
    app.userLevel = 5;
    // Differs from userLevel so the two uses can be told apart: the store keeps 5 as total_level,
    // while analytics is told level3.
    app.currentLevel = 3;
    // Drops what the launch itself reported, since the trace below must match exactly and in
    // order.
    analytics.clear();

    fromHostThread([] { NativeCallIns::closeApp(); });
    EXPECT_FALSE(driver.director()->isEnded());
    // Neither the end nor the saving may happen on the host's thread; both wait for the step.
    EXPECT_FALSE(reopenedStore()->hasKey("total_score"));

    driver.step();
    EXPECT_TRUE(driver.director()->isEnded());
    eng::UserDefault* store = reopenedStore();
    EXPECT_EQ(store->getIntegerForKey("total_score"), 42);
    EXPECT_EQ(store->getIntegerForKey("bullet"), 199);
    EXPECT_EQ(store->getIntegerForKey("guidedbullet"), 3);
    EXPECT_EQ(store->getIntegerForKey("language"), 1);
    EXPECT_TRUE(store->getBoolForKey("musicOption"));
    EXPECT_EQ(store->getIntegerForKey("total_level"), 5);
    EXPECT_THAT(analytics.trace(), ElementsAre("end:", "setUserLevel:level3", "background:"));
}

TEST_F(HostBridgeTest, CancelCloseResumesTheEngineOnTheNextStep) {
    // Shows that queued call-ins still run while the director is paused. If a pause held them
    // back, the call that lifts it could never take effect.
    driver.director()->pause();
    fromHostThread([] { NativeCallIns::cancelCloseApp(); });
    EXPECT_TRUE(driver.director()->isPaused());
    driver.step();
    EXPECT_FALSE(driver.director()->isPaused());
    EXPECT_FALSE(driver.director()->isEnded());
}

TEST_F(HostBridgeTest, UserNameIsStoredAndFlushedOnTheMainThread) {
    // Chinese characters and an emoji of four UTF-8 bytes, so a name cut or converted on the way
    // would not compare equal.
    const std::string name = "小明 🦁";
    fromHostThread([name] { NativeCallIns::saveUserName(name); });
    EXPECT_FALSE(eng::UserDefault::getInstance()->hasKey("username"));
    driver.step();
    EXPECT_EQ(reopenedStore()->getStringForKey("username"), name);
}

TEST_F(HostBridgeTest, PhotoCallInsReachTheirHandlersOnTheMainThread) {
    std::vector<std::string> taken;
    std::vector<std::string> picked;
    std::thread::id mainThread = std::this_thread::get_id();
    // Each handler call is joined in with &&, so a single call on another thread leaves this false
    // for good.
    bool allOnMain = true;
    NativeCallIns::setTakePhotoEndHandler([&](const std::string& path, int frame) {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        taken.push_back(path + "#" + std::to_string(frame));
    });
    NativeCallIns::setPhotoPickedHandler([&](const std::string& path) {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        picked.push_back(path);
    });

    fromHostThread([] {
        // The empty path must not reach the handler, which is why the list below has one entry.
        // The frame number is appended to the path, so 2 gives "#2".
        NativeCallIns::takePhotoEnd("", 4);  // ignored
        NativeCallIns::takePhotoEnd("/tmp/photo.jpg", 2);
        NativeCallIns::photoPicked("/tmp/other.jpg");
    });
    EXPECT_TRUE(taken.empty());
    driver.step();
    EXPECT_THAT(taken, ElementsAre("/tmp/photo.jpg#2"));
    EXPECT_THAT(picked, ElementsAre("/tmp/other.jpg"));
    EXPECT_TRUE(allOnMain);

    // Both handlers hold references to this test's locals, so they have to be taken out before the
    // function returns.
    NativeCallIns::setTakePhotoEndHandler(nullptr);
    NativeCallIns::setPhotoPickedHandler(nullptr);
}

}  // namespace
