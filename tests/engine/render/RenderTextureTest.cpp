/*
 * Draws flat colour rectangles into off-screen targets and screen captures, then checks single
 * pixels of the result, in memory or after a round trip through an image file. The fixture makes a
 * fresh temporary folder the writable path, so a bare file name given to a save lands there.
 * Expected points come from design coordinates, which count y from the bottom, while pixel()
 * counts rows from the top, so y has to be flipped when a probe is added. The null view test
 * stands outside the fixture and does its own set-up and clean-up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"

namespace eng {
namespace {

std::string makeTempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array. The result points into
    // it, hence the copy into a string before returning. The trailing slash lets callers append a
    // bare file name.
    char pattern[] = "/tmp/rendertexture-test-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
}

// Red screen with a blue top-right quadrant and a green square at (510, 240)..(610, 340).
Scene* quadrantScene() {
    // Draw order matters: the full-screen red layer goes in first so that blue and green paint
    // over it.
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 960, 540);
    blue->setPosition(960, 540);
    scene->addChild(blue);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 100, 100);
    green->setPosition(510, 240);
    scene->addChild(green);
    return scene;
}

// Four bytes per pixel, rows packed without padding. In a 900 wide image (50, 750) starts at byte
// (750 * 900 + 50) * 4 = 2700200. The caller keeps x and y inside the image.
const uint8_t* pixel(const Image* image, int x, int yFromTop) {
    return image->getData() + (static_cast<size_t>(yFromTop) * image->getWidth() + x) * 4;
}

class RenderTextureTest : public test::GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        dir = makeTempDir();
        FileUtils::getInstance()->setWritablePath(dir);
    }
    void TearDown() override {
        // The folder is removed while FileUtils still exists; the base class is torn down last,
        // the reverse of SetUp.
        FileUtils::getInstance()->removeDirectory(dir);
        FileUtils::destroyInstance();  // forget the writable path
        GoldenTest::TearDown();
    }
    std::string dir;
};

TEST_F(RenderTextureTest, VirtualViewportCutsTheWindowAreaAtOnePixelPerPoint) {
    Scene* scene = quadrantScene();
    renderScene(scene);
    // The drawing page's shot: 900 x 800 from (510, 240), whatever the window's pixel size (480 x 270 here).
    RenderTexture* rt = RenderTexture::create(900, 800);
    ASSERT_NE(rt, nullptr);
    rt->setKeepMatrix(true);
    // The target's lower-left pixel is design (510, 240), so a probe (x, yFromTop) shows design
    // (510 + x, 240 + 800 - yFromTop). Probe (600, 200) is design (1110, 840), past 960 and 540
    // and therefore blue.
    rt->setVirtualViewport(Vec2(510, 240), Rect(0, 0, 1920, 1080), Rect(0, 0, 480, 270));
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(scene);
    rt->end();
    std::string saved;
    // The path is read right after the call, so the callback has to run before saveToFile returns.
    ASSERT_TRUE(
        rt->saveToFile("shot.png", true, [&](RenderTexture*, const std::string& path) { saved = path; }));
    EXPECT_EQ(saved, dir + "shot.png");

    Image image;
    ASSERT_TRUE(image.initWithImageFile(saved));
    ASSERT_EQ(image.getWidth(), 900);
    ASSERT_EQ(image.getHeight(), 800);
    struct Probe {
        int x, yFromTop;
        uint8_t r, g, b;
    } probes[] = {
        {50, 750, 0, 255, 0},   // the green square sits on the shot's lower-left corner
        {150, 750, 255, 0, 0},  // right of it: red
        {200, 200, 255, 0, 0},  // design (710, 840): red
        {600, 200, 0, 0, 255},  // design (1110, 840): the blue quadrant
        {600, 600, 255, 0, 0},  // design (1110, 440): red
    };
    for (const Probe& p : probes) {
        const uint8_t* px = pixel(&image, p.x, p.yFromTop);
        // Alpha must be 255 although the target was cleared to 0, because opaque layers cover the
        // whole cut.
        EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{p.r, p.g, p.b, 255}))
            << p.x << "," << p.yFromTop;
    }
}

TEST_F(RenderTextureTest, ProjectionModes) {
    Scene* scene = quadrantScene();
    renderScene(scene);
    struct Probe {
        int x, yFromTop;
        uint8_t r, g, b;
    };
    // With the matrix kept, one target pixel covers 10 x 10 design units: probe (55, 79) lies 29
    // rows above the bottom, near design (555, 285), inside the green square. Without it the same
    // probe is near design (55, 29), which is red.
    struct Case {
        bool keepMatrix;
        std::vector<Probe> probes;
    } cases[] = {
        // The screen squeezed to a tenth: quadrants and the green square in place.
        {true, {{150, 20, 0, 0, 255}, {20, 20, 255, 0, 0}, {55, 79, 0, 255, 0}, {150, 90, 255, 0, 0}}},
        // Design (0, 0) .. (192, 108) at one pixel per point: only red.
        {false, {{150, 20, 255, 0, 0}, {55, 79, 255, 0, 0}}},
    };
    for (const Case& c : cases) {
        RenderTexture* rt = RenderTexture::create(192, 108);
        rt->setKeepMatrix(c.keepMatrix);
        rt->beginWithClear(0, 0, 0, 0);
        rt->visitNode(scene);
        rt->end();
        Image* image = rt->newImage();
        ASSERT_NE(image, nullptr);
        for (const Probe& p : c.probes) {
            const uint8_t* px = pixel(image, p.x, p.yFromTop);
            EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{p.r, p.g, p.b}))
                << "keepMatrix " << c.keepMatrix << " at " << p.x << "," << p.yFromTop;
        }
    }
}

TEST_F(RenderTextureTest, SavesPngAndJpegAndRefusesOtherNames) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    rt->clear(0.0f, 0.5f, 1.0f, 1.0f);
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it must be reset before the test ends.
    // The checks in between are EXPECTs, which do not return early and skip the reset.
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    setLogEcho(false);
    EXPECT_TRUE(rt->saveToFile("a.png"));
    EXPECT_TRUE(rt->saveToFile("b.jpg"));
    bool called = false;
    EXPECT_FALSE(rt->saveToFile("c.bmp", true, [&](RenderTexture*, const std::string&) { called = true; }));
    EXPECT_FALSE(rt->saveToFile("noextension"));
    setLogSink(nullptr);
    setLogEcho(true);
    EXPECT_FALSE(called);
    // Four saves, two lines: this fits one line for each refused name and silence for the good
    // ones.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(dir + "c.bmp"));

    for (const char* name : {"a.png", "b.jpg"}) {
        Image image;
        ASSERT_TRUE(image.initWithImageFile(dir + name)) << name;
        EXPECT_EQ(image.getWidth(), 64);
        EXPECT_EQ(image.getHeight(), 32);
        // The picture is one flat colour, so the position is arbitrary. Green 0.5 becomes about
        // 128; the tolerance leaves room for JPEG loss.
        const uint8_t* px = pixel(&image, 10, 10);
        EXPECT_NEAR(px[1], 128, 3) << name;
        EXPECT_NEAR(px[2], 255, 3) << name;
    }
    Image png;
    png.initWithImageFile(dir + "a.png");
    EXPECT_EQ(png.getFormat(), Image::Format::PNG);
    Image jpeg;
    jpeg.initWithImageFile(dir + "b.jpg");
    EXPECT_EQ(jpeg.getFormat(), Image::Format::JPEG);
}

// Red must come back at full strength beside half alpha. Premultiplied bytes would give about 128
// in the red channel instead of 255.
TEST_F(RenderTextureTest, TranslucentPixelsAreSavedWithStraightAlpha) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->clear(1.0f, 0.0f, 0.0f, 0.5f);
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    const uint8_t* px = pixel(image, 3, 3);
    EXPECT_NEAR(px[0], 255, 2);
    EXPECT_NEAR(px[3], 128, 2);
}

// The cut straddles the quadrant corner at design (960, 540), which falls in its middle. Pixel
// (75, 25) is design (985, 565), blue; pixel (25, 75) is design (935, 515), red.
TEST_F(RenderTextureTest, ScreenCaptureReadsBackWhatWasDrawn) {
    Scene* scene = quadrantScene();
    renderScene(scene);
    // Re-drawn into a target: the blue quadrant's corner region.
    Image* shot = ScreenCapture::captureScreen(Rect(910, 490, 100, 100));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(pixel(shot, 75, 25)[2], 255);  // top-right of the cut: blue
    EXPECT_EQ(pixel(shot, 25, 75)[0], 255);  // bottom-left: red
    std::string written;
    EXPECT_TRUE(ScreenCapture::saveScreen(Rect(0, 0, 1920, 1080), "screen.png",
                                          [&](const std::string& path) { written = path; }));
    EXPECT_EQ(written, dir + "screen.png");
}

// This rectangle is in frame pixels, not design units, and one pixel spans 4 units. Pixel (400,
// 30) is about design (1600, 960), in the blue quadrant.
TEST_F(RenderTextureTest, FramebufferCaptureReadsTheFrameJustDrawn) {
    renderScene(quadrantScene());
    // The headless frame is 480 x 270 pixels for the 1920 x 1080 design.
    Image* frame =
        ScreenCapture::captureFramebuffer(Director::getInstance()->getRenderer(), Rect(0, 0, 480, 270));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 480);
    EXPECT_EQ(pixel(frame, 400, 30)[2], 255);   // top right: blue
    EXPECT_EQ(pixel(frame, 100, 30)[0], 255);   // top left: red
    EXPECT_EQ(pixel(frame, 140, 195)[1], 255);  // design (560, 290): the green square
    // An empty rectangle yields null, not an image without pixels.
    EXPECT_EQ(ScreenCapture::captureFramebuffer(Director::getInstance()->getRenderer(), Rect(0, 0, 0, 10)),
              nullptr);
}

TEST_F(RenderTextureTest, BeginWithoutClearPaintsOverWhatIsThere) {
    RenderTexture* rt = RenderTexture::create(100, 100);
    rt->clear(1, 0, 0, 1);
    // The square belongs to no scene; visitNode draws it directly. At its default position it
    // fills the lower-left 50 x 50 pixels, so row 75 from the top hits it and row 25 does not.
    LayerColor* square = LayerColor::create(Color4B(0, 255, 0, 255), 50, 50);
    rt->begin();
    rt->visitNode(square);
    rt->end();
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixel(image, 25, 75)[1], 255);  // the square at the bottom-left
    EXPECT_EQ(pixel(image, 75, 25)[0], 255);  // the red from before
    EXPECT_EQ(pixel(image, 75, 25)[1], 0);
}

// With no GL behind the view, drawing leaves no trace: the red layer is visited, yet the saved
// alpha is still the 0 of the clear. Size and saving must work all the same.
TEST(RenderTextureNullTest, WithoutGLTheTargetHoldsItsClearColour) {
    Director* director = Director::getInstance();
    director->setOpenGLView(NullGLView::create());
    char pattern[] = "/tmp/rendertexture-null-XXXXXX";
    std::string dir = std::string(mkdtemp(pattern)) + "/";
    FileUtils::getInstance()->setWritablePath(dir);
    RenderTexture* rt = RenderTexture::create(900, 800);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(LayerColor::create(Color4B::RED));
    rt->end();
    ASSERT_TRUE(rt->saveToFile("shot.png"));
    Image image;
    ASSERT_TRUE(image.initWithImageFile(dir + "shot.png"));
    EXPECT_EQ(image.getWidth(), 900);
    EXPECT_EQ(image.getHeight(), 800);
    EXPECT_EQ(image.getData()[3], 0);
    FileUtils::getInstance()->removeDirectory(dir);
    FileUtils::destroyInstance();
    // No fixture cleans up here, so the Director and the autoreleased objects are dropped by hand.
    Director::destroyInstance();
    AutoreleasePool::getInstance().clear();
}

TEST_F(RenderTextureTest, SavedTargetShownAsSprites) {
    // Paint a small picture off-screen, save it, and show both the live target and the saved file.
    renderScene(Scene::create());
    Scene* art = Scene::create();
    // Sky fills the target; sun and ground are added after it and so paint over it.
    LayerColor* sky = LayerColor::create(Color4B(90, 170, 250, 255), 256, 128);
    art->addChild(sky);
    LayerColor* sun = LayerColor::create(Color4B(255, 220, 0, 255), 40, 40);
    sun->setPosition(190, 70);
    art->addChild(sun);
    LayerColor* ground = LayerColor::create(Color4B(60, 160, 60, 255), 256, 30);
    art->addChild(ground);

    RenderTexture* rt = RenderTexture::create(256, 128);
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(art);
    rt->end();
    ASSERT_TRUE(rt->saveToFile("picture.png"));

    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 40, 40, 255)));
    rt->setPosition(500, 540);
    rt->setScale(2.5f);
    // The target is a node itself and still holds its picture after end(), so it can be shown next
    // to the sprite loaded from its file. One golden image thus covers both routes.
    scene->addChild(rt);
    Sprite* saved = Sprite::create(dir + "picture.png");
    ASSERT_NE(saved, nullptr);
    saved->setPosition(1400, 540);
    saved->setScale(2.5f);
    saved->setRotation(-15);
    scene->addChild(saved);
    EXPECT_TRUE(test::matchesGolden("render_target_saved", renderScene(scene), 6, 30));
}

}  // namespace
}  // namespace eng
