// The drawing chooser and the end overlay.

#include "DrawFixture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/HomeLayer.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/TostLayer.h"

namespace drawtest {
namespace {

class ChooserOverlayTest : public DrawTest {
protected:
    // The chooser's two choices, found by their tags.
    eng::MenuItem* choice(int tag) const {
        ChooseDraw* chooser = layerOf<ChooseDraw>();
        if (!chooser) return nullptr;
        for (eng::Node* child : chooser->getChildren())
            if (auto* menu = dynamic_cast<eng::Menu*>(child))
                if (auto* found = dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag))) return found;
        return nullptr;
    }

    eng::Vec2 centreOf(const eng::Node* node) const {
        return node->getParent()->convertToWorldSpace(node->getBoundingBox().getCenter());
    }

    mengbanLayer* overlayOnPage() {
        if (!open(0)) return nullptr;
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
        EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u) << "not before it enters the stage";
        show(scene);
        EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), takePhoto ? 1u : 0u) << takePhoto;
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
    EXPECT_GT(centreOf(colouring).y, centreOf(camera).y);

    driver.tap(centreOf(camera));
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 1u);
    driver.step();
    EXPECT_EQ(layerOf<ChooseDraw>(), chooser) << "the chooser waits for the photo";

    driver.tap(centreOf(colouring));
    driver.step();
    page = layerOf<Draw>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Draw::scene_type, 0);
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
    EXPECT_EQ(app.totalScore, 30);
    EXPECT_TRUE(ScoringSystem::isUserBuyDraw());
    EXPECT_EQ(host.countOf("sendMSG_TakePhoto"), 0u);
}

TEST_F(ChooserOverlayTest, TheOverlayDropsInWithItsButtonsAndLetsOtherTouchesThrough) {
    mengbanLayer* overlay = overlayOnPage();
    ASSERT_NE(overlay, nullptr);
    eng::Node* replayButton = overlay->getChildByTag(mengbanLayer::kReplayTag);
    ASSERT_NE(replayButton, nullptr);
    EXPECT_EQ(replayButton->getPosition(), eng::Vec2(1160, 2440));
    ASSERT_NE(overlay->getChildByTag(mengbanLayer::kPanelTag), nullptr);

    // Where the button will land is not the button yet.
    driver.step(6);
    ASSERT_GT(replayButton->getPositionY(), 700);
    driver.tap(eng::Vec2(1160, 440));
    EXPECT_EQ(layerOf<Draw>(), page);

    // A touch outside the buttons reaches the page: a swatch picks its colour.
    driver.stepSeconds(1.0);
    driver.tap(eng::Vec2(65 + 265 * 3 + 110, 90));
    EXPECT_EQ(page->colourIndex, 3);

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
}

TEST_F(ChooserOverlayTest, TheOverlayButtonsWorkWhereTheyAreDuringTheDrop) {
    struct Case {
        int tag;
        bool toColouring;
    } cases[] = {{mengbanLayer::kReplayTag, true}, {mengbanLayer::kHomeTag, false}};
    for (const Case& c : cases) {
        mengbanLayer* overlay = overlayOnPage();
        ASSERT_NE(overlay, nullptr);
        page->pictureIndex = 7;
        driver.step(40);  // well into the bounce
        eng::Node* button = overlay->getChildByTag(c.tag);
        ASSERT_LT(button->getPositionY(), 1000);
        const eng::Vec2 at = button->getPosition();  // the overlay goes while the finger is down
        driver.tap(at);
        driver.step();
        if (c.toColouring) {
            Draw* fresh = layerOf<Draw>();
            ASSERT_NE(fresh, nullptr);
            EXPECT_NE(fresh, page);
            EXPECT_EQ(fresh->pictureIndex, 0);
        } else {
            EXPECT_NE(layerOf<HomeLayer>(), nullptr);
        }
    }
}

}  // namespace
}  // namespace drawtest
