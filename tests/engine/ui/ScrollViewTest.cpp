#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/render/StencilCommand.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "support/TestDriver.h"

using eng::Node;
using eng::ScrollView;
using eng::Size;
using eng::Vec2;

namespace {

struct RecordingDelegate : eng::ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView* view) override {
        ++scrolls;
        if (lockX) view->getContainer()->setPositionX(0);
    }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
    bool lockX = false;
};

// View 400 x 300 with its origin at (100, 100); content 800 x 1200, so the
// offset ranges over x in [-400, 0] and y in [-900, 0].
class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        driver.director()->runWithScene(scene);
        view = ScrollView::create(Size(400, 300));
        view->setPosition(100, 100);
        view->setContentSize(Size(800, 1200));
        view->setDelegate(&delegate);
        scene->addChild(view);
        driver.step();
    }

    // Finger down at `from`, one move per frame by `step`, `moves` times, then up.
    void swipe(const Vec2& from, const Vec2& step, int moves, int holdFrames = 0) {
        Vec2 at = from;
        driver.touchDown(at);
        for (int i = 0; i < moves; ++i) {
            at += step;
            driver.touchMove(at);
            driver.step();
        }
        driver.step(holdFrames);
        driver.touchUp(at);
    }

    // Steps until the view stops moving; returns the frames it took.
    int settle(int maxFrames = 600) {
        int frames = 0;
        while (view->isScrolling() && frames < maxFrames) {
            driver.step();
            ++frames;
        }
        return frames;
    }

    eng::testing::TestDriver driver;
    eng::Scene* scene = nullptr;
    ScrollView* view = nullptr;
    RecordingDelegate delegate;
};

TEST_F(ScrollViewTest, OffsetBoundsAndSizes) {
    EXPECT_EQ(view->getViewSize(), Size(400, 300));
    EXPECT_EQ(view->getContentSize(), Size(800, 1200));
    EXPECT_EQ(view->getContainer()->getContentSize(), Size(800, 1200));
    // As a plain node the view covers its view rectangle.
    EXPECT_EQ(static_cast<Node*>(view)->getContentSize(), Size(400, 300));
    EXPECT_EQ(view->minContainerOffset(), Vec2(-400, -900));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));

    view->setContentOffset({-1000, 50});
    EXPECT_EQ(view->getContentOffset(), Vec2(-1000, 50));  // bounceable: taken as given
    view->setBounceable(false);
    view->setContentOffset({-1000, 50});
    EXPECT_EQ(view->getContentOffset(), Vec2(-400, 0));
    EXPECT_EQ(delegate.scrolls, 2);

    // Children added to the view live in the container and move with it.
    Node* child = Node::create();
    child->setPosition(500, 1000);
    view->addChild(child, 2, 77);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(view->getContainer()->getChildByTag(77), child);
    EXPECT_EQ(child->convertToWorldSpace(Vec2::ZERO), Vec2(100 - 400 + 500, 100 + 0 + 1000));
}

TEST_F(ScrollViewTest, AnimatedOffsetSlidesOverFramesTellingTheDelegate) {
    view->setContentOffset({-300, -600}, true);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    EXPECT_TRUE(view->isScrolling());
    driver.step(4);
    Vec2 midway = view->getContentOffset();
    EXPECT_LT(midway.x, 0);
    EXPECT_GT(midway.x, -300);
    settle(30);
    EXPECT_TRUE(view->getContentOffset().fuzzyEquals({-300, -600}, 0.01f));
    EXPECT_GE(delegate.scrolls, 8);  // 0.15 s at 60 frames per second
}

TEST_F(ScrollViewTest, DragFollowsTheFingerAlongTheAllowedAxes) {
    struct Case {
        ScrollView::Direction direction;
        Vec2 expected;
    } cases[] = {
        {ScrollView::Direction::HORIZONTAL, {-140, -450}},
        {ScrollView::Direction::VERTICAL, {-200, -390}},
        {ScrollView::Direction::BOTH, {-140, -390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        view->setDirection(c.direction);
        view->setContentOffset({-200, -450});
        driver.touchDown({300, 250});
        for (int i = 1; i <= 6; ++i) {
            driver.touchMove(Vec2(300, 250) + Vec2(10, 10) * static_cast<float>(i));
            driver.step();
        }
        EXPECT_TRUE(view->isDragging());
        EXPECT_TRUE(view->getContentOffset().fuzzyEquals(c.expected, 0.01f));
        driver.step(10);  // finger held still: no glide
        driver.touchUp({360, 310});
        EXPECT_FALSE(view->isDragging());
        driver.step(5);
        EXPECT_TRUE(view->getContentOffset().fuzzyEquals(c.expected, 0.01f));
    }
}

TEST_F(ScrollViewTest, ReleasedDragGlidesSlowerAndSlowerThenStops) {
    view->setContentOffset({-200, -900});
    swipe({300, 250}, {0, 20}, 5);
    float atRelease = view->getContentOffset().y;
    EXPECT_FLOAT_EQ(atRelease, -800);
    EXPECT_TRUE(view->isScrolling());

    std::vector<float> steps;
    float last = atRelease;
    for (int i = 0; i < 5; ++i) {
        driver.step();
        steps.push_back(view->getContentOffset().y - last);
        last = view->getContentOffset().y;
    }
    EXPECT_GT(steps[0], 0);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]);

    int frames = settle();
    EXPECT_LT(frames, 600);
    float glide = view->getContentOffset().y - atRelease;
    // About 20 points a frame, decaying by 5% a frame: some 20 x 20 points at most.
    EXPECT_GT(glide, 200);
    EXPECT_LT(glide, 420);
    EXPECT_EQ(view->getContentOffset().x, -200);
}

TEST_F(ScrollViewTest, BounceReturnsIntoBoundsUnlessDisabled) {
    // Ten moves of 10 points that cross an edge after two: past it the content follows at half speed.
    struct Case {
        const char* name;
        Vec2 start, step, beyond, rest;
    } cases[] = {
        {"bottom edge", {0, -880}, {0, -10}, {0, -940}, {0, -900}},
        {"top edge", {0, -20}, {0, 10}, {0, 40}, {0, 0}},
        {"left edge", {-380, -450}, {-10, 0}, {-440, -450}, {-400, -450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setBounceable(true);
        view->setContentOffset(c.start);
        swipe({300, 250}, c.step, 10, 10);  // held still before lifting: no glide, only the bounce
        EXPECT_TRUE(view->getContentOffset().fuzzyEquals(c.beyond, 0.01f));
        int frames = settle();
        EXPECT_LT(frames, 60);
        EXPECT_EQ(view->getContentOffset(), c.rest);

        view->setBounceable(false);
        view->setContentOffset(c.start);
        swipe({300, 250}, c.step, 10, 10);
        EXPECT_EQ(view->getContentOffset(), c.rest);
        EXPECT_FALSE(view->isScrolling());
    }
}

TEST_F(ScrollViewTest, ShortMovesAreTapsAndChildrenKeepTheirListeners) {
    // A cell inside the content with its own non-swallowing listener, like an album picture.
    auto* cell = eng::LayerColor::create(eng::Color4B(255, 0, 0, 255), 200, 200);
    cell->setPosition(0, 1000);  // on screen at (100..300, 200..400) while the offset is (0, -900)
    view->addChild(cell);
    view->setContentOffset({0, -900});
    int began = 0, moved = 0, ended = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++began, true; };
    listener->onTouchMoved = [&](eng::Touch*, eng::Event*) { ++moved; };
    listener->onTouchEnded = [&](eng::Touch*, eng::Event*) { ++ended; };
    driver.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, cell);

    // A 5-point wobble: a tap for everybody, no scrolling.
    swipe({200, 250}, {1, 1}, 3);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -900));

    // A real drag over the cell: the cell hears all of it and the view scrolls.
    swipe({200, 250}, {0, 15}, 4, 5);
    EXPECT_EQ(began, 2);
    EXPECT_EQ(moved, 7);
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -840);

    // A child that swallows keeps the touch from the view.
    listener->setSwallowTouches(true);
    swipe({200, 250}, {0, 15}, 4, 5);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -840);
}

TEST_F(ScrollViewTest, IgnoresTouchesOutsideTheViewOrWhenDisabled) {
    view->setContentOffset({-200, -450});
    swipe({50, 50}, {0, 20}, 5, 5);  // outside the view rectangle
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, -450));

    view->setTouchEnabled(false);
    swipe({300, 250}, {0, 20}, 5, 5);
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, -450));

    view->setTouchEnabled(true);
    view->setVisible(false);
    swipe({300, 250}, {0, 20}, 5, 5);
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, -450));
}

TEST_F(ScrollViewTest, DelegateMayLockAnAxisWhileDraggingAndGliding) {
    delegate.lockX = true;
    view->setContentOffset({0, -450});
    swipe({300, 250}, {-20, 20}, 5);
    settle();
    EXPECT_EQ(view->getContentOffset().x, 0);
    EXPECT_GT(view->getContentOffset().y, -350);
}

TEST_F(ScrollViewTest, ZoomKeepsTheViewCentreAndTellsTheDelegate) {
    view->setMinScale(0.5f);
    view->setMaxScale(2.0f);
    view->setContentOffset({-200, -450});
    // Content point under the view's centre (200, 150): (400, 600).
    view->setZoomScale(2.0f);
    EXPECT_EQ(delegate.zooms, 1);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    EXPECT_EQ(view->minContainerOffset(), Vec2(400 - 1600, 300 - 2400));
    Vec2 centre = view->getContainer()->convertToNodeSpace(view->convertToWorldSpace({200, 150}));
    EXPECT_TRUE(centre.fuzzyEquals({400, 600}, 0.01f));

    view->setZoomScale(10.0f);  // clamped to the maximum: nothing changes
    EXPECT_EQ(delegate.zooms, 1);

    // Two fingers spreading from 100 to 50 points apart: half the scale.
    driver.multiTouch({{250, 250}, {350, 250}}, {{275, 250}, {325, 250}}, 5);
    EXPECT_NEAR(view->getZoomScale(), 1.0f, 0.01f);
    EXPECT_GT(delegate.zooms, 1);

    // Without a zoom range a second finger is not taken.
    view->setMinScale(1.0f);
    view->setMaxScale(1.0f);
    view->setZoomScale(1.0f);
    driver.multiTouch({{250, 250}, {350, 250}}, {{200, 250}, {400, 250}}, 5);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);
}

// Records what a visit queues, in order.
class RecordingRenderer : public eng::Renderer {
public:
    void addCommand(eng::RenderCommand* command) override {
        if (command->getType() == eng::RenderCommand::Type::Stencil) {
            auto* stencil = static_cast<eng::StencilCommand*>(command);
            const char* names[] = {"mask", "content", "end"};
            log.push_back(names[static_cast<int>(stencil->phase)]);
        } else {
            log.push_back("other");
        }
    }
    void pushGroup(float) override { log.push_back("push"); }
    void popGroup() override { log.push_back("pop"); }
    void drawColorRect(const eng::AffineTransform& t, const Size& size, const eng::Color4B&, float) override {
        Vec2 origin = t.apply(Vec2::ZERO);
        log.push_back("rect " + std::to_string(int(origin.x)) + "," + std::to_string(int(origin.y)) + " " +
                      std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
    std::vector<std::string> log;
};

TEST_F(ScrollViewTest, DrawingIsClippedToTheViewRectangle) {
    view->addChild(eng::LayerColor::create(eng::Color4B(0, 0, 255, 255), 800, 1200));
    view->setContentOffset({-400, -900});
    RecordingRenderer renderer;
    view->visit(&renderer, eng::AffineTransform::IDENTITY, 0);
    std::vector<std::string> clipped = {
        "push", "mask", "rect 100,100 400x300", "content", "rect -300,-800 800x1200", "end", "pop"};
    EXPECT_EQ(renderer.log, clipped);

    view->setClippingToBounds(false);
    renderer.log.clear();
    view->visit(&renderer, eng::AffineTransform::IDENTITY, 0);
    EXPECT_EQ(renderer.log, std::vector<std::string>({"rect -300,-800 800x1200"}));
}

}  // namespace
