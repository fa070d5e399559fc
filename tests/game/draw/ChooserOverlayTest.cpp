// The drawing chooser and the end overlay.

#include <utility>

#include "DrawFixture.h"
#include "engine/base/UserDefault.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/HomeLayer.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/TostLayer.h"

namespace drawtest {
namespace {

// Puts the chooser and the end overlay on a running stage, drives them with taps, the back key and
// stepped time, and reads the result from the layers on stage, the messages counted by host and
// the saved store. The helpers search the live node tree, so a scene must be shown or a page
// opened before they are used. Scene changes are looked up after a step. The overlay tests share
// page, which overlayOnPage() renews; pointers into an old scene must not be read once a tap has
// replaced it.
class ChooserOverlayTest : public DrawTest {
protected:
    // The chooser's two choices, found by their tags.
    eng::MenuItem* choice(int tag) const {
        // Searches one level inside each menu of the chooser, so the order of the menus does not
        // matter. The result is null without a chooser or without the tag, so tests assert it
        // before use.
        ChooseDraw* chooser = layerOf<ChooseDraw>();
        if (!chooser) return nullptr;
        for (eng::Node* child : chooser->getChildren())
            if (auto* menu = dynamic_cast<eng::Menu*>(child))
                if (auto* found = dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag))) return found;
        return nullptr;
    }

    eng::Vec2 centreOf(const eng::Node* node) const {
        // A bounding box is given in the parent's coordinates, so the parent has to convert its
        // centre. The node therefore needs a parent.
        return node->getParent()->convertToWorldSpace(node->getBoundingBox().getCenter());
    }

    mengbanLayer* overlayOnPage() {
        if (!open(0)) return nullptr;
        // No frame is stepped after this call, so the caller gets the overlay before its drop has
        // moved.
        page->mengban(0);
        for (eng::Node* child : page->getChildren())
            if (auto* layer = dynamic_cast<mengbanLayer*>(child)) return layer;
        return nullptr;
    }
};

TEST_F(ChooserOverlayTest, OnlyAChooserForPhotosOpensTheCameraOnEntry) {
    for (bool takePhoto : {false, true}) {
        host.clear();
        eng::Scene* scene = ChooseDraw::createScene(takePhoto);
        // Building the scene must send nothing; the request belongs to entering the stage, which
        // show() brings about.
        EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u) << "not before it enters the stage";
        show(scene);
        EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), takePhoto ? 1u : 0u) << takePhoto;
        // In the second round this must be the new chooser, not the one from the first round.
        EXPECT_EQ(ChooseDraw::_chooseDraw, layerOf<ChooseDraw>());
    }
}

TEST_F(ChooserOverlayTest, TheChoicesLeadToColouringOrToTheCamera) {
    show(ChooseDraw::createScene(false));
    ChooseDraw* chooser = layerOf<ChooseDraw>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getColor(), eng::Color3B(255, 255, 255));
    eng::MenuItem* colouring = choice(ChooseDraw::kColouringTag);
    eng::MenuItem* camera = choice(ChooseDraw::kCameraTag);
    ASSERT_NE(colouring, nullptr);
    ASSERT_NE(camera, nullptr);
    // Both on the screen, colouring above the camera.
    for (eng::MenuItem* item : {colouring, camera}) {
        const eng::Vec2 centre = centreOf(item);
        EXPECT_TRUE(eng::Rect(0, 0, 1920, 1080).containsPoint(centre)) << centre.x << "," << centre.y;
    }
    // The y axis points up, so the larger y is the higher button.
    EXPECT_GT(centreOf(colouring).y, centreOf(camera).y);

    driver.tap(centreOf(camera));
    // The chooser was built with false and asked for nothing on entry, so this one message comes
    // from the tap.
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 1u);
    driver.step();
    EXPECT_EQ(layerOf<ChooseDraw>(), chooser) << "the chooser waits for the photo";

    driver.tap(centreOf(colouring));
    driver.step();
    // This page was opened by the chooser and not by open(), so the fixture's pointer is set by
    // hand.
    page = layerOf<Draw>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Draw::scene_type, DrawMode::Colouring);
    EXPECT_EQ(page->pictureIndex, 0);
    EXPECT_EQ(ChooseDraw::_chooseDraw, nullptr) << "the chooser is gone";
}

TEST_F(ChooserOverlayTest, HomeButtonBackKeyAndTheAppLeadInAndOut) {
    show(ChooseDraw::createScene(false));
    driver.pressBack();
    driver.step();
    EXPECT_TRUE(driver.logContains("ChooseDraw back clicked = -----------------"));
    EXPECT_NE(layerOf<HomeLayer>(), nullptr);

    app.toWenhao();
    driver.step();
    ASSERT_NE(layerOf<ChooseDraw>(), nullptr);
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u);
    ChooseDraw* chooser = layerOf<ChooseDraw>();
    eng::Node* homeButton = nullptr;
    // The home button is recognised as the only item of its menu. With a second one-item menu in
    // the chooser, the later one would be taken.
    for (eng::Node* child : chooser->getChildren())
        if (auto* menu = dynamic_cast<eng::Menu*>(child))
            if (menu->getChildrenCount() == 1) homeButton = menu->getChildren().front();
    ASSERT_NE(homeButton, nullptr);
    EXPECT_NEAR(homeButton->getPositionX(), 65 + 30, 1);
    EXPECT_NEAR(homeButton->getPositionY(), 1080 - 30 - 65, 1);
    const eng::Vec2 home = homeButton->getPosition();  // the chooser goes while the finger is down
    driver.tap(home);
    driver.step();
    EXPECT_NE(layerOf<HomeLayer>(), nullptr);
}

TEST_F(ChooserOverlayTest, BuyingTheDrawingPageOpensTheChooser) {
    show(GameApp::createHomeScene());
    app.totalScore = 130;
    TostLayer* dialog = TostLayer::initWithScore(app.totalScore, 100);
    ASSERT_NE(dialog, nullptr);
    driver.runningScene()->addChild(dialog, 100);
    driver.step();
    dialog->buyHuahua();
    driver.step();
    EXPECT_NE(layerOf<ChooseDraw>(), nullptr);
    // 130 coins less the price of 100.
    EXPECT_EQ(app.totalScore, 30);
    EXPECT_TRUE(ScoringSystem::isUserBuyDraw());
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u);
}

// The overlay is modal: the page's palette, back, replay and arrows below it
// take no tap, and only its own replay is left on the screen.
TEST_F(ChooserOverlayTest, TheOverlayDropsInWithItsButtonsAndTheDimmedPageTakesNoTap) {
    mengbanLayer* overlay = overlayOnPage();
    ASSERT_NE(overlay, nullptr);
    eng::Node* replayButton = overlay->getChildByTag(mengbanLayer::kReplayTag);
    ASSERT_NE(replayButton, nullptr);
    // The button starts 2000 above its resting height of 440, which puts it off the 1080 high
    // screen.
    EXPECT_EQ(replayButton->getPosition(), eng::Vec2(1160, 2440));
    ASSERT_NE(overlay->getChildByTag(mengbanLayer::kPanelTag), nullptr);

    // Where the button will land is not the button yet.
    driver.step(6);
    ASSERT_GT(replayButton->getPositionY(), 700);
    driver.tap(eng::Vec2(1160, 440));
    EXPECT_EQ(layerOf<Draw>(), page);

    // Lets the drop and its bounce run out, so that the resting places can be compared within half
    // a point.
    driver.stepSeconds(1.0);
    const struct {
        int tag;
        eng::Vec2 at;
    } landed[] = {{mengbanLayer::kTitleTag, {960, 740}},
                  {mengbanLayer::kPanelTag, {960, 640}},
                  {mengbanLayer::kReplayTag, {1160, 440}},
                  {mengbanLayer::kHomeTag, {760, 440}}};
    for (const auto& l : landed) {
        EXPECT_NEAR(overlay->getChildByTag(l.tag)->getPositionY(), l.at.y, 0.5) << l.tag;
        EXPECT_NEAR(overlay->getChildByTag(l.tag)->getPositionX(), l.at.x, 0.5) << l.tag;
    }

    // One replay icon: the page's own is gone.
    EXPECT_FALSE(item(Draw::kReplayTag)->isVisible());
    page->pictureIndex = 7;
    // With 7 finished the right arrow shows, and an index above 0 shows the left one. A hidden
    // arrow would take no tap even without the overlay, and the loop below would prove nothing.
    page->completedPictures = {6, 7};
    page->menuShowOrHide();
    audio->clear();
    // Centre of the swatch with index 3: 65 + 795 + 110 = 970.
    const eng::Vec2 swatch(65 + 265 * 3 + 110, 90);
    for (int tag :
         {Draw::kBackTag, Draw::kReplayTag, Draw::kRightTag, Draw::kLeftTag, Draw::kColourWordTag}) {
        // Longer than the page's one second window between touches, so a tap that got through the
        // overlay would really count.
        driver.stepSeconds(1.1);
        driver.tap(centreOf(item(tag)));
        driver.step();
        ASSERT_EQ(layerOf<Draw>(), page) << "tag " << tag << " left the page";
        EXPECT_EQ(page->pictureIndex, 7) << "tag " << tag;
    }
    driver.stepSeconds(1.1);
    driver.tap(swatch);
    EXPECT_EQ(page->colourIndex, 0) << "a swatch under the overlay picked its colour";
    driver.drag(eng::Vec2(1300, 700), eng::Vec2(1500, 800), 10);
    EXPECT_EQ(page->brushNode->getVertexCount(), 0u);
    EXPECT_EQ(audio->callsOf("playEffect").size(), 0u) << "a button under the overlay was pressed";
}

// Bought and paid land in one write of the store: a game killed right after
// buying reads back both, never the page without the charge.
TEST_F(ChooserOverlayTest, ThePurchaseAndItsChargeLandInOneWrite) {
    show(GameApp::createHomeScene());
    // The file must hold 257 before the purchase. A missing charge then reads back as 257 and a
    // lost total as the default 100, both different from the expected 157.
    eng::UserDefault::getInstance()->setIntegerForKey("total_score", 257);
    eng::UserDefault::getInstance()->flush();
    app.totalScore = 257;
    TostLayer* dialog = TostLayer::initWithScore(app.totalScore, 100);
    ASSERT_NE(dialog, nullptr);
    driver.runningScene()->addChild(dialog, 100);
    driver.step();
    const std::string file = eng::UserDefault::getStorePath();
    auto onDisk = [&file] {
        eng::UserDefault::setStorePath(file);  // a new process: only what was written
        eng::UserDefault* store = eng::UserDefault::getInstance();
        return std::make_pair(store->getBoolForKey("userbuydraw", false),
                              store->getIntegerForKey("total_score", 100));
    };
    // Nothing is stepped between this call and the read, so the write has to happen inside the
    // purchase itself and not in a later frame.
    dialog->buyHuahua();
    // What a kill right here leaves: the page bought and the coins taken, together.
    const auto [bought, coins] = onDisk();
    EXPECT_TRUE(bought);
    EXPECT_EQ(coins, 157);
    driver.step();
    EXPECT_NE(layerOf<ChooseDraw>(), nullptr);
}

TEST_F(ChooserOverlayTest, TheOverlayButtonsWorkWhereTheyAreDuringTheDrop) {
    struct Case {
        int tag;
        bool toColouring;
    } cases[] = {{mengbanLayer::kReplayTag, true}, {mengbanLayer::kHomeTag, false}};
    for (const Case& c : cases) {
        mengbanLayer* overlay = overlayOnPage();
        ASSERT_NE(overlay, nullptr);
        // A fresh page starts at 0, so 7 marks the old one.
        page->pictureIndex = 7;
        driver.step(40);  // well into the bounce
        eng::Node* button = overlay->getChildByTag(c.tag);
        // Below 1000 the button is already on the screen and can be tapped, though it may still be
        // moving.
        ASSERT_LT(button->getPositionY(), 1000);
        const eng::Vec2 at = button->getPosition();  // the overlay goes while the finger is down
        driver.tap(at);
        driver.step();
        if (c.toColouring) {
            Draw* fresh = layerOf<Draw>();
            ASSERT_NE(fresh, nullptr);
            // The old page is only compared by address here, never read, because the replay has
            // replaced it.
            EXPECT_NE(fresh, page);
            EXPECT_EQ(fresh->pictureIndex, 0);
        } else {
            EXPECT_NE(layerOf<HomeLayer>(), nullptr);
        }
    }
}

}  // namespace
}  // namespace drawtest
