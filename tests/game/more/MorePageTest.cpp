/*
 * Drives the more-apps page the way a player would and checks its layout, its app icons, its
 * banner strip and the two ways home. Each test opens the page through openMore, which finds it as
 * the first child of the running scene, and then steps frames by hand, because a scene change
 * needs a frame to take hold. Results are read from recorders: analytics for level names, audio
 * for sounds, host for messages leaving the game. Icon and banner taps raise the parents' gate, so
 * a test answers it before it expects a message.
 */
#include <string>
#include <vector>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "game/DialogTaps.h"
#include "game/app/GameApp.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/PromoFixture.h"
#include "game/more/QRVAppInfo.h"

namespace {

using promotest::PromoTest;
using tuppo::standin::Failure;

class MorePageTest : public PromoTest {
protected:
    // Maps the middle of a node into world space, where the driver's touches land, so the point
    // stays right after the strip has scrolled.
    static eng::Vec2 worldCentre(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace(eng::Vec2(size.width * 0.5f, size.height * 0.5f));
    }
    // Looks at direct children only and keeps their order, so the first text belongs to the first
    // app; a label nested deeper is not counted.
    std::vector<std::string> labelTexts(More* page) const {
        std::vector<std::string> texts;
        for (eng::Node* child : page->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) texts.push_back(label->getString());
        return texts;
    }

    // Built before SetUp and destroyed after TearDown, so it outlives the singletons that TearDown
    // destroys.
    GameApp app;
};

TEST_F(MorePageTest, BuildsTheBannerStripAndTheGridOfFourteenApps) {
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    EXPECT_THAT(analytics.namesOf("startLevel"), ::testing::ElementsAre("more"));

    // The placeholder is 448 x 224: banners 468 apart, 20 from the strip's corner.
    for (int i = 0; i < 4; ++i) {
        BannerADS* b = banner(page, i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getADSTag(), "android" + std::to_string(i + 1));
        // Positions are centres: 224 is half the width, and the step is 448 plus a gap of 20, so
        // banner 1 sits at 224 + 20 + 468 = 712.
        EXPECT_FLOAT_EQ(b->getPositionX(), 224 + 20 + i * 468);
        EXPECT_FLOAT_EQ(b->getPositionY(), 112 + 20);
    }
    eng::ScrollView* view = strip(page);
    EXPECT_FLOAT_EQ(view->getViewSize().width, 1920 - 140);
    EXPECT_FLOAT_EQ(view->getViewSize().height, 312 - 70);

    std::vector<eng::Vec2> places;
    for (int i = 0; i < 14; ++i) {
        auto* menu = dynamic_cast<eng::Menu*>(page->getChildByTag(More::kFirstAppTag + i));
        ASSERT_NE(menu, nullptr) << i;
        places.push_back(menu->getPosition());
    }
    // Seven columns stand 260 apart, since 196 + 6 * 260 = 1756, and the rows 290 apart. Index 7
    // therefore starts the second row.
    EXPECT_EQ(places[0], eng::Vec2(196, 520));
    EXPECT_EQ(places[6], eng::Vec2(1756, 520));
    EXPECT_EQ(places[7], eng::Vec2(196, 230));
    EXPECT_EQ(places[13], eng::Vec2(1756, 230));
    ASSERT_EQ(page->getAppinfoList().size(), 14u);
    std::vector<std::string> texts = labelTexts(page);
    EXPECT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts.front(), page->getAppinfoList()[0]->getName());
    EXPECT_FALSE(texts.front().empty());

    // The pictures come over HTTP, so the banners can be expected to show only after the requests
    // and the picture store have both drained.
    ASSERT_TRUE(pumpUntilIdle());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(banner(page, i)->getIsShow()) << i;

    app.gotoHome();
    driver.step();
    EXPECT_THAT(analytics.namesOf("finishLevel"), ::testing::ElementsAre("more"));
}

TEST_F(MorePageTest, AnIconSendsItsAppWithExactSpacingAndEscapedValues) {
    // The backslashes in these raw strings belong to the JSON. Once parsed, the name holds plain
    // quotes and the first url a single backslash, which the outgoing message has to escape again.
    writeOverride("more/image/appinfodata.json",
                  R"({"appinfos":[{"name":"Say \"hi\"","url":"https://x.example/a\\b","icon":"i1"},)"
                  R"({"name":"Two","url":"https://x.example/2","icon":"more/image/icon2.png"}]})");
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getAppinfoList().size(), 2u);

    // Each through the parents' gate.
    auto passGate = [this] {
        EXPECT_TRUE(gametest::answerGate(driver, true));
        driver.step(2);
    };
    // The menu and the item inside it carry the same tag, hence the double lookup to reach the
    // icon itself.
    driver.tap(
        worldCentre(page->getChildByTag(More::kFirstAppTag + 1)->getChildByTag(More::kFirstAppTag + 1)));
    EXPECT_EQ(host.countOf("sendMSG_DownApp"), 0u);
    passGate();
    page->downOne(0);
    passGate();
    page->downOne(5);  // the file has no sixth app
    EXPECT_EQ(ParentsGateLayer::current(), nullptr);
    // Icon 9 is on the page although the file lists two apps, so a tap on it must not raise the
    // gate.
    driver.tap(
        worldCentre(page->getChildByTag(More::kFirstAppTag + 9)->getChildByTag(More::kFirstAppTag + 9)));
    EXPECT_EQ(ParentsGateLayer::current(), nullptr) << "no app: nothing to ask for";
    std::vector<RecordingHost::Call> calls = host.callsOf("sendMSG_DownApp");
    // Two messages from four attempts, in the order of the attempts: the tapped icon 1 first, then
    // downOne(0).
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(
        calls[0].text,
        "{    \"name\":\"Two\",    \"url\":\"https://x.example/2\",    \"icon\":\"more/image/icon2.png\"}");
    EXPECT_EQ(
        calls[1].text,
        "{    \"name\":\"Say \\\"hi\\\"\",    \"url\":\"https://x.example/a\\\\b\",    \"icon\":\"i1\"}");
    // The JNI signature of a Java method that takes one String and returns nothing.
    EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;)V");
}

TEST_F(MorePageTest, AMissingOrMalformedDataFileLeavesTheListEmpty) {
    // In turn: JSON cut off in the array, an object without the expected key, a root that is not
    // an object, and an empty file.
    for (const char* text : {"{\"appinfos\": [", "{\"apps\": []}", "[1, 2]", ""}) {
        SCOPED_TRACE(text);
        // Has to be in place before openMore, as the list is checked right after the page opens.
        writeOverride("more/image/appinfodata.json", text);
        More* page = openMore(app);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->getAppinfoList().empty());
        EXPECT_NE(page->getChildByTag(More::kFirstAppTag + 13), nullptr);  // the icons still show
        page->downOne(0);
        EXPECT_EQ(host.countOf("sendMSG_DownApp"), 0u);
    }
}

TEST_F(MorePageTest, DraggingTheStripNeverOpensABannerAndOnlyMovesSideways) {
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntilIdle());
    driver.step(31);
    BannerADS* second = banner(page, 1);
    ASSERT_TRUE(second->getIsShow());
    eng::Node* container = strip(page)->getContainer();
    const eng::Vec2 on = worldCentre(second);

    // The drag starts on a banner that is already showing, so a press mistaken for a tap would
    // send an address to the host.
    driver.drag(on, on + eng::Vec2(-300, 0), 20);
    EXPECT_LT(container->getPositionX(), -100);
    // Mostly vertical, 140 up against 40 across; the container must hold its y during the drag and
    // also while it settles.
    driver.drag(on + eng::Vec2(0, -60), on + eng::Vec2(40, 80), 20);
    EXPECT_FLOAT_EQ(container->getPositionY(), 0);
    driver.stepSeconds(2.0);
    EXPECT_FLOAT_EQ(container->getPositionY(), 0);
    EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 0u);

    // Once the strip rests, a plain tap opens the banner under the finger.
    driver.stepSeconds(1.0);
    BannerADS* target = nullptr;
    // The first drag moved the strip left, so the leftmost banner may be out of the window; take
    // the first one still visible.
    for (int i = 0; i < 4 && !target; ++i)
        if (strip(page)->isNodeVisible(banner(page, i))) target = banner(page, i);
    ASSERT_NE(target, nullptr);
    driver.tap(worldCentre(target));
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.step(2);
    ASSERT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].text, target->getHrefUrl());
}

TEST_F(MorePageTest, HomeButtonActsOnlyWhenReleasedOnItAndBackGoesHomeAtOnce) {
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    eng::Node* hitArea = page->getChildByTag(1);
    eng::Node* picture = page->getChildByTag(0);
    ASSERT_TRUE(hitArea && picture);
    const eng::Vec2 button(106, 1080 - 55);

    driver.touchDown(button);
    EXPECT_FLOAT_EQ(hitArea->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(picture->getScale(), 0.8f);
    // Sliding off the button restores its size at once, and the release out there neither plays
    // the sound nor leaves the page.
    driver.touchMove(button + eng::Vec2(300, -300));
    EXPECT_FLOAT_EQ(picture->getScale(), 1.0f);
    driver.touchUp(button + eng::Vec2(300, -300));
    driver.stepSeconds(1.0);
    EXPECT_EQ(driver.runningScene()->getChildren()[0], page);
    EXPECT_TRUE(audio->callsOf("playEffect").empty());

    driver.tap(button);
    ASSERT_EQ(audio->callsOf("playEffect").size(), 1u);
    EXPECT_EQ(audio->callsOf("playEffect")[0].path, "public/audio/p_pressed.wav");
    // The sound comes with the tap but the scene changes later: the page is still there after 0.4
    // s and gone by 0.6 s.
    driver.stepSeconds(0.4);
    EXPECT_EQ(driver.runningScene()->getChildren()[0], page);
    driver.stepSeconds(0.2);
    EXPECT_NE(dynamic_cast<More*>(driver.runningScene()->getChildren()[0]), page);

    page = openMore(app);
    ASSERT_NE(page, nullptr);
    // The back key has no such delay; one frame is enough.
    driver.pressBack();
    driver.step();
    EXPECT_EQ(dynamic_cast<More*>(driver.runningScene()->getChildren()[0]), nullptr);
}

}  // namespace
