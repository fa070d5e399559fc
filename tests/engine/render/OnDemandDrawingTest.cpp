#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GoldenImage.h"
#include "TestPictures.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;
using test::Picture;

namespace {

// A still screen must cost no drawing, and anything that changes what the screen shows
// must be drawn: the test reads the frame buffer after every step.
class OnDemandDrawingTest : public test::GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        pictures = std::make_unique<test::TestPictures>();
        renderer()->setDrawOnDemand(true);
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 80, 255)));
        Texture2D* texture = TextureCache::getInstance()->addImage(pictures->solid("red.png", 8, 8, Color4B(255, 0, 0, 255)));
        sprite = Sprite::createWithTexture(texture);
        sprite->setScale(40);
        sprite->setPosition(480, 540);
        scene->addChild(sprite);
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        renderer()->setDrawOnDemand(false);
        GoldenTest::TearDown();
        pictures.reset();
        FileUtils::destroyInstance();
    }
    GLRenderer* renderer() { return static_cast<GLRenderer*>(view()->getRenderer()); }
    // Steps one frame: true when it was drawn.
    bool step() {
        Director::getInstance()->step();
        return Director::getInstance()->wasLastStepDrawn();
    }
    // Red of the frame buffer's pixel at a design point.
    int redAt(float x, float y) {
        Picture p;
        view()->readFramePixels(p.rgba, p.width, p.height);
        const int px = int(x / 1920.0f * p.width), py = p.height - 1 - int(y / 1080.0f * p.height);
        return p.rgba[(std::size_t(py) * p.width + px) * 4];
    }
    std::unique_ptr<test::TestPictures> pictures;
    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
};

}  // namespace

TEST_F(OnDemandDrawingTest, AStillScreenIsDrawnOnceAndKeptUntilSomethingMoves) {
    EXPECT_TRUE(step()) << "the first frame is drawn";
    EXPECT_GT(redAt(480, 540), 200);
    int drawn = 0;
    for (int i = 0; i < 30; ++i) drawn += step();
    EXPECT_EQ(drawn, 0) << "nothing changed: nothing drawn";
    EXPECT_GT(redAt(480, 540), 200) << "the last picture stays";

    // A move is drawn at once, and only the frame that shows it.
    sprite->setPosition(1440, 540);
    EXPECT_TRUE(step());
    EXPECT_LT(redAt(480, 540), 50);
    EXPECT_GT(redAt(1440, 540), 200);
    EXPECT_FALSE(step());

    // An action draws every frame while it runs, then the screen rests again.
    sprite->runAction(MoveBy::create(0.5f, Vec2(-960, 0)));
    drawn = 0;
    for (int i = 0; i < 30; ++i) drawn += step();
    EXPECT_GE(drawn, 29);
    EXPECT_GT(redAt(480, 540), 200);
    step();
    EXPECT_FALSE(step());

    // Hidden is a change too.
    sprite->setVisible(false);
    EXPECT_TRUE(step());
    EXPECT_LT(redAt(480, 540), 50);
}

TEST_F(OnDemandDrawingTest, NewPixelsUnderTheSameVerticesAndAnExposedWindowAreDrawn) {
    step();
    EXPECT_FALSE(step());
    // The same quad over changed texels (a texture updated in place).
    std::vector<uint8_t> green(8 * 8 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    ASSERT_TRUE(sprite->getTexture()->updateWithData(green.data(), 0, 0, 8, 8));
    EXPECT_TRUE(step());
    EXPECT_LT(redAt(480, 540), 50);
    EXPECT_FALSE(step());

    renderer()->requestRedraw();
    EXPECT_TRUE(step());
    EXPECT_FALSE(step());

    // Off (tests, scripts, shots): every frame is drawn.
    renderer()->setDrawOnDemand(false);
    EXPECT_TRUE(step());
    EXPECT_TRUE(step());
}
