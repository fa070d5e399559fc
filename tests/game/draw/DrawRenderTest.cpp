// The colouring page and the photo screenshot drawn with headless GL.
// Shots are written to the build directory (draw-*.png) for a look.

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>

#include "DrawFixture.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"

namespace drawtest {
namespace {

class DrawRenderTest : public DrawTest {
protected:
    void SetUp() override {
        view = eng::HeadlessGLView::create(960, 540);
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        view->retain();
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        eng::Director::getInstance()->setOpenGLView(view);
        DrawTest::SetUp();
    }

    struct Rgba {
        int r, g, b, a;
    };
    // A design point of a capture of designRect (rows top-down in the image).
    static Rgba at(eng::Image* shot, const eng::Rect& designRect, const eng::Vec2& point) {
        const int x = static_cast<int>(point.x - designRect.origin.x);
        const int y = static_cast<int>(designRect.origin.y + designRect.size.height - 1 - point.y);
        const uint8_t* p = shot->getData() + (static_cast<std::size_t>(y) * shot->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool isBrushBlue(const Rgba& c) { return c.r < 40 && c.g < 40 && c.b > 215; }
    static bool isRed(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

    // Red pixels of the screen's design area.
    static int redPixels(const eng::Rect& designRect) {
        eng::Image* shot = eng::ScreenCapture::captureScreen(designRect);
        if (!shot) return -1;
        int red = 0;
        for (std::size_t i = 0; i < shot->getDataLen(); i += 4) red += isRed(shot->getData() + i);
        return red;
    }

    void save(eng::Image* shot, const char* name) {
        EXPECT_TRUE(shot->saveToFile(std::string(TUPPO_BINARY_DIR) + "/" + name));
    }

    // Alpha of picture 0 (the crocodile, 380 x 380 canvas at scale 1.4 on
    // (960, 640)) under a design point, read from its sheet.
    int stencilAlpha(const eng::Vec2& point) {
        if (!sheet) {
            sheet = new eng::Image();
            EXPECT_TRUE(sheet->initWithImageFile(
                eng::FileUtils::getInstance()->fullPathForFilename("public/pic/p_s1_0001.png")));
        }
        // Trimmed frame {{988,668},{336,218}}, offset (0, -59) in the 380 x 380 canvas.
        const float u = (point.x - 960) / 1.4f + 190;
        const float vUp = (point.y - 640) / 1.4f + 190;
        const float left = 190 - 336 / 2.0f, top = 190 - 59 + 218 / 2.0f;
        const int sx = 988 + static_cast<int>(u - left);
        const int sy = 668 + static_cast<int>(top - vUp);
        if (u < left || u >= left + 336 || vUp > top || vUp <= top - 218) return 0;
        return sheet->getData()[(static_cast<std::size_t>(sy) * sheet->getWidth() + sx) * 4 + 3];
    }

    void TearDown() override {
        delete sheet;
        DrawTest::TearDown();
        if (view) {
            view->makeCurrent();
            view->release();
        }
    }

    eng::HeadlessGLView* view = nullptr;
    eng::Image* sheet = nullptr;
};

TEST_F(DrawRenderTest, PaintShowsOnlyInsideTheShapeAndGivesWayToTheFinishedPicture) {
    ASSERT_NE(open(0), nullptr);
    driver.tap(eng::Vec2(65 + 265 * 5 + 110, 90));  // blue
    ASSERT_EQ(page->colourIndex, 5);
    driver.stepSeconds(1.0);
    // Two rows across the whole canvas and beyond: not enough to finish.
    for (float y : {650.0f, 820.0f})
        driver.drag(fingerFor(eng::Vec2(620, y)), fingerFor(eng::Vec2(1300, y)), 40);
    ASSERT_FALSE(page->pictureDone);
    EXPECT_EQ(page->brushNode->getBakedVertexCount(), page->brushNode->getVertexCount())
        << "what is checked here is the baked paint";
    driver.stepSeconds(1.0);  // sparkles fade

    const eng::Rect area(560, 340, 800, 600);
    eng::Image* shot = eng::ScreenCapture::captureScreen(area);
    ASSERT_NE(shot, nullptr);
    save(shot, "draw-colouring.png");
    int paintedInside = 0, clippedOutside = 0;
    for (float y : {640.0f, 650.0f, 660.0f, 810.0f, 820.0f, 830.0f}) {
        for (float x = 600; x <= 1320; x += 6) {
            const int alpha = stencilAlpha(eng::Vec2(x, y));
            const Rgba c = at(shot, area, eng::Vec2(x, y));
            if (alpha == 0) {
                EXPECT_FALSE(isBrushBlue(c)) << "paint outside the shape at " << x << "," << y;
                ++clippedOutside;
            } else if (alpha > 200) {
                EXPECT_TRUE(isBrushBlue(c)) << "no paint inside the shape at " << x << "," << y;
                ++paintedInside;
            }
        }
    }
    EXPECT_GT(paintedInside, 40);
    EXPECT_GT(clippedOutside, 100);
    // Where the canvas is transparent the paper shows, unpainted.
    const Rgba paper = at(shot, area, eng::Vec2(620, 820));
    EXPECT_EQ(paper.r, 255);
    EXPECT_EQ(paper.g, 254);
    EXPECT_EQ(paper.b, 250);

    paintUntil(0);
    ASSERT_TRUE(page->pictureDone);
    driver.stepSeconds(4.0);  // the confetti has fallen through
    shot = eng::ScreenCapture::captureScreen(area);
    ASSERT_NE(shot, nullptr);
    save(shot, "draw-finished.png");
    int blue = 0, picture = 0;
    for (float y = 380; y < 920; y += 8) {
        for (float x = 600; x < 1320; x += 8) {
            const Rgba c = at(shot, area, eng::Vec2(x, y));
            if (isBrushBlue(c)) ++blue;
            if (stencilAlpha(eng::Vec2(x, y)) > 200 && !(c.r == 255 && c.g == 254 && c.b == 250)) ++picture;
        }
    }
    EXPECT_EQ(blue, 0) << "the clipped painting is hidden";
    EXPECT_GT(picture, 200) << "the finished picture is shown";
}

// Finished strokes are baked into a texture; on screen that must look like the
// strokes drawn one by one (as they are with baking off).
TEST_F(DrawRenderTest, BakedPaintLooksLikePaintDrawnStrokeByStroke) {
    view->setFrameSize(1920, 1080);
    view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
    ASSERT_NE(open(0), nullptr);
    driver.stepSeconds(1.0);
    const eng::Rect bakeArea = page->brushNode->getBakeArea();
    ASSERT_GE(bakeArea.size.width, 1920);
    const eng::Rect area(560, 340, 800, 600);
    eng::Image* shots[2] = {};
    for (int baked = 0; baked < 2; ++baked) {
        page->brushNode->setBakeArea(baked ? bakeArea : eng::Rect());
        // The second row crosses the first; each is long enough to be baked midway too.
        driver.drag(fingerFor(eng::Vec2(620, 650)), fingerFor(eng::Vec2(1300, 650)), 40);
        driver.drag(fingerFor(eng::Vec2(700, 520)), fingerFor(eng::Vec2(1200, 800)), 40);
        ASSERT_FALSE(page->pictureDone);
        EXPECT_EQ(page->brushNode->getBakedVertexCount() > 0, baked == 1);
        driver.stepSeconds(1.5);  // sparkles fade
        shots[baked] = eng::ScreenCapture::captureScreen(area);
        ASSERT_NE(shots[baked], nullptr);
        shots[baked]->retain();
        page->replay(nullptr);
        driver.stepSeconds(1.0);  // the new shape's pulse
    }
    save(shots[0], "draw-paint-stroke-by-stroke.png");
    save(shots[1], "draw-paint-baked.png");
    long total = 0;
    int off = 0, red = 0;
    for (std::size_t i = 0; i < shots[0]->getDataLen(); i += 4) {
        red += isRed(shots[0]->getData() + i);
        for (int k = 0; k < 4; ++k) {
            const int d = std::abs(int(shots[0]->getData()[i + k]) - int(shots[1]->getData()[i + k]));
            total += d;
            if (d > 8) ++off;
        }
    }
    EXPECT_GT(red, 10000) << "nothing was painted";
    EXPECT_LT(off, 50) << "channels off by more than 8";
    EXPECT_LT(double(total) / double(shots[0]->getDataLen()), 0.1);
    shots[0]->release();
    shots[1]->release();
}

// Whatever clears the strokes clears the baked ones.
TEST_F(DrawRenderTest, ReplayANewPictureAndANewPhotoClearTheBakedInk) {
    const std::string photo = writePhoto("photo.png", 400, 300, eng::Color3B(40, 120, 220));
    struct Case {
        int mode;
        const char* what;
        std::function<void(Draw*)> clear;
    } cases[] = {
        {0, "replay", [](Draw* p) { p->replay(nullptr); }},
        {0, "next picture", [](Draw* p) { p->rightMenu(nullptr); }},
        {1, "replay", [](Draw* p) { p->replay(nullptr); }},
        {1, "a new photo", [&](Draw*) { Draw::photoPicked(photo); }},
    };
    const eng::Rect area(560, 340, 800, 600);
    for (const Case& c : cases) {
        Draw::_path = photo;
        ASSERT_NE(open(c.mode), nullptr);
        driver.stepSeconds(1.1);
        const eng::Vec2 shift = c.mode == 0 ? -Draw::kPaintOffset : eng::Vec2::ZERO;
        driver.drag(eng::Vec2(620, 650) + shift, eng::Vec2(1300, 650) + shift, 40);
        eng::DrawNode* ink = c.mode == 0 ? page->brushNode : page->photoInk;
        ASSERT_GT(ink->getBakedVertexCount(), 0u) << c.what;
        driver.stepSeconds(1.5);
        EXPECT_GT(redPixels(area), 2000) << c.mode << " " << c.what << ": no ink before";
        c.clear(page);
        driver.stepSeconds(1.5);
        EXPECT_EQ(redPixels(area), 0) << c.mode << " " << c.what << ": the ink stayed";
    }
}

TEST_F(DrawRenderTest, TheScreenshotIsTheSameAtAnyWindowSize) {
    Draw::_path = writePhoto("photo.png", 400, 300, eng::Color3B(40, 120, 220));
    ASSERT_NE(open(1), nullptr);
    driver.stepSeconds(1.1);
    driver.drag(eng::Vec2(600, 300), eng::Vec2(1300, 1000), 20);
    eng::Image first, second;
    for (auto [width, height, image] : {std::tuple{960, 540, &first}, std::tuple{1920, 1080, &second}}) {
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        driver.step();
        std::string path;
        page->saveScreenshot("photo-shot.png", [&](const std::string& full) { path = full; });
        driver.step();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(image->initWithImageFile(path));
        ASSERT_EQ(image->getWidth(), 900);
        ASSERT_EQ(image->getHeight(), 800);
    }
    EXPECT_TRUE(second.saveToFile(std::string(TUPPO_BINARY_DIR) + "/draw-photo-shot.png"));
    long difference = 0;
    for (std::size_t i = 0; i < first.getDataLen(); ++i)
        difference += std::abs(int(first.getData()[i]) - int(second.getData()[i]));
    EXPECT_LT(double(difference) / double(first.getDataLen()), 2.0);

    // The shot's lower-left corner is the window's (510, 240): the photo (520 x 390
    // on (960, 640)) and the ink show, the white cover around them.
    const Rgba photoPixel = at(&second, Draw::kShotRect, eng::Vec2(960, 700));
    EXPECT_NEAR(photoPixel.r, 40, 3);
    EXPECT_NEAR(photoPixel.b, 220, 3);
    const Rgba cover = at(&second, Draw::kShotRect, eng::Vec2(520, 1030));
    EXPECT_EQ(cover.r + cover.g + cover.b, 3 * 255);
    // The line (baked when the finger lifted) is in the shot: red on (960, 660).
    EXPECT_EQ(page->photoInk->getBakedVertexCount(), page->photoInk->getVertexCount());
    const Rgba ink = at(&second, Draw::kShotRect, eng::Vec2(960, 660));
    EXPECT_GT(ink.r, 200);
    EXPECT_LT(ink.g + ink.b, 60);
}

// A child colours each of the 50 pictures the way it shows on the screen: first
// all around it on the paper (that never finishes it), then stroke after stroke
// inside its silhouette, never over the line (that always does).
TEST_F(DrawRenderTest, ColouringInsideTheLinesFinishesEveryPictureAndBesideItNone) {
    ASSERT_NE(open(0), nullptr);
    for (int index = 0; index < Draw::kPictureCount; ++index) {
        ASSERT_EQ(page->pictureIndex, index);
        driver.stepSeconds(0.7);  // the shape's pulse (0.6 s)
        const eng::Color3B pastel = page->paintLayer->getColor();
        // The silhouette as the child sees it, with room around it.
        const eng::Rect area(560, 300, 800, 680);
        // (The last picture's confetti still falls: it is not part of the silhouette.)
        std::vector<eng::Node*> confetti;
        for (eng::Node* child : page->getChildren())
            if (dynamic_cast<eng::ParticleSystem*>(child) && child->isVisible()) confetti.push_back(child);
        for (eng::Node* c : confetti) c->setVisible(false);
        eng::Image* shot = eng::ScreenCapture::captureScreen(area);
        for (eng::Node* c : confetti) c->setVisible(true);
        ASSERT_NE(shot, nullptr);
        shot->retain();
        auto shows = [&](const eng::Vec2& p, bool silhouette) {
            if (!area.containsPoint(p) || p.x >= area.getMaxX() - 1 || p.y >= area.getMaxY() - 1)
                return !silhouette;
            const Rgba c = at(shot, area, p);
            const bool inside =
                std::abs(c.r - pastel.r) < 8 && std::abs(c.g - pastel.g) < 8 && std::abs(c.b - pastel.b) < 8;
            return inside == silhouette;
        };
        // Well inside (or well outside): the brush centre keeps 12 px from the line.
        auto clear = [&](const eng::Vec2& p, bool silhouette) {
            for (const eng::Vec2& d :
                 {eng::Vec2(0, 0), eng::Vec2(12, 0), eng::Vec2(-12, 0), eng::Vec2(0, 12), eng::Vec2(0, -12),
                  eng::Vec2(9, 9), eng::Vec2(-9, -9), eng::Vec2(9, -9), eng::Vec2(-9, 9)})
                if (!shows(p + d, silhouette)) return false;
            return true;
        };
        // Rows of strokes; the finger lifts wherever the brush would cross the line.
        int moves = 0;
        auto colour = [&](bool silhouette) {
            for (float y = area.getMinY() + 100; y < area.getMaxY() - 20; y += 45) {
                bool down = false;
                for (float x = area.getMinX() + 20; x < area.getMaxX() - 20; x += 14) {
                    const eng::Vec2 paint(x, y);
                    const bool ok = clear(paint, silhouette);
                    if (ok && !down) {
                        driver.touchDown(fingerFor(paint));
                        down = true;
                    } else if (ok) {
                        driver.touchMove(fingerFor(paint));
                        ++moves;
                    } else if (down) {
                        driver.touchUp(fingerFor(paint));
                        down = false;
                    }
                }
                if (down) driver.touchUp(fingerFor(eng::Vec2(area.getMaxX() - 20, y)));
                driver.step();
            }
        };
        colour(false);
        EXPECT_FALSE(page->pictureDone) << "picture " << index << " finished by painting beside it";
        EXPECT_GT(moves, 150) << index;
        moves = 0;
        colour(true);
        EXPECT_GT(moves, 20) << index;
        EXPECT_TRUE(page->pictureDone)
            << "picture " << index << " (" << page->pictureFrames[index]
            << ") coloured inside the lines is not finished: " << page->coveragePoints.size() << " of "
            << page->coverageTotal << " points left";
        shot->release();
        if (index == Draw::kPictureCount - 1) break;
        // On to the next with the arrow (a finished picture shows it).
        if (!page->pictureDone) page->success();
        driver.step();
        eng::MenuItem* right = item(Draw::kRightTag);
        ASSERT_TRUE(right->isVisible());
        driver.tap(right->getParent()->convertToWorldSpace(right->getBoundingBox().getCenter()));
    }
}

// The end overlay dims everything of the page, palette and buttons included,
// and leaves one replay icon: its own.
TEST_F(DrawRenderTest, TheEndOverlayLiesAboveThePaletteAndTheButtons) {
    ASSERT_NE(open(0), nullptr);
    driver.stepSeconds(1.0);
    const eng::Rect screen(0, 0, 1920, 1080);
    eng::MenuItem* replay = item(Draw::kReplayTag);
    const eng::Vec2 replayAt = replay->getParent()->convertToWorldSpace(replay->getBoundingBox().getCenter());
    const eng::Vec2 swatch =
        page->palette[3]->getParent()->convertToWorldSpace(page->palette[3]->getBoundingBox().getCenter());
    eng::Image* before = eng::ScreenCapture::captureScreen(screen);
    ASSERT_NE(before, nullptr);
    before->retain();
    page->mengban(0);
    driver.stepSeconds(1.5);
    eng::Image* after = eng::ScreenCapture::captureScreen(screen);
    ASSERT_NE(after, nullptr);
    save(after, "draw-end-overlay.png");
    const Rgba green = at(before, screen, swatch), dimmed = at(after, screen, swatch);
    EXPECT_GT(green.g, 200);
    EXPECT_LT(dimmed.g, green.g / 2) << "the swatch shows bright above the overlay";
    // Where the page's replay was, dimmed paper; the overlay's replay is bright.
    const Rgba oldReplay = at(after, screen, replayAt);
    EXPECT_LT(oldReplay.r + oldReplay.g + oldReplay.b, 3 * 100) << "a second replay icon";
    const Rgba newReplay = at(after, screen, eng::Vec2(1160, 440));
    EXPECT_GT(std::max({newReplay.r, newReplay.g, newReplay.b}), 150);
    before->release();
}

// Sparkles of the last strokes are not part of the drawing: the shared picture
// holds the photo and the lines only.
TEST_F(DrawRenderTest, TheSharedPictureHoldsTheDrawingWithoutSparkles) {
    Draw::_path = writePhoto("photo.png", 400, 300, eng::Color3B(40, 120, 220));
    ASSERT_NE(open(1), nullptr);
    driver.stepSeconds(1.1);
    const eng::Vec2 from(700, 500), to(1200, 700);
    driver.drag(from, to, 30);
    int sparkles = 0;
    for (eng::Node* child : page->getChildren())
        sparkles += dynamic_cast<eng::ParticleSystem*>(child) != nullptr;
    ASSERT_GT(sparkles, 0) << "the sparkles are still flying when the picture is shared";
    std::string path;
    page->saveScreenshot("sparkles.png", [&](const std::string& full) { path = full; });
    driver.step();
    ASSERT_FALSE(path.empty());
    eng::Image shared;
    ASSERT_TRUE(shared.initWithImageFile(path));
    save(&shared, "draw-shared-picture.png");
    // Red only on the line (radius 9, a little antialiasing): nowhere farther from it.
    auto distanceToLine = [&](const eng::Vec2& p) {
        const eng::Vec2 d = to - from;
        const float t = std::max(0.0f, std::min(1.0f, (p - from).dot(d) / d.dot(d)));
        return p.distance(from + d * t);
    };
    int onLine = 0, stray = 0;
    for (float y = Draw::kShotRect.getMinY(); y < Draw::kShotRect.getMaxY(); y += 2) {
        for (float x = Draw::kShotRect.getMinX(); x < Draw::kShotRect.getMaxX(); x += 2) {
            const Rgba c = at(&shared, Draw::kShotRect, eng::Vec2(x, y));
            if (c.r < 120 || c.g > 110) continue;  // not reddish
            if (distanceToLine(eng::Vec2(x, y)) <= 12) {
                ++onLine;
            } else {
                ++stray;
            }
        }
    }
    EXPECT_GT(onLine, 500);
    EXPECT_EQ(stray, 0) << "sparkles in the shared picture";
    // The page itself still shows them.
    EXPECT_TRUE(page->menu->isVisible());
}

// On the screen: a portrait stored sideways stands upright (its top, red, at
// the top), and a 48-megapixel shot shows, decoded at a reduced size.
TEST_F(DrawRenderTest, APortraitStandsUprightAndABigPhotoShows) {
    // Stored 300 x 200 with the picture's top on the left (orientation 6: turn right).
    Draw::_path = writeJpeg(
        "portrait.jpg", 300, 200,
        [](int x, int) { return x < 100 ? eng::Color3B(220, 20, 20) : eng::Color3B(20, 40, 220); }, 6);
    ASSERT_NE(open(1), nullptr);
    driver.stepSeconds(1.2);
    const eng::Rect area(510, 240, 900, 800);
    eng::Image* shot = eng::ScreenCapture::captureScreen(area);
    ASSERT_NE(shot, nullptr);
    save(shot, "draw-photo-portrait.png");
    const Rgba top = at(shot, area, eng::Vec2(960, 1000)), bottom = at(shot, area, eng::Vec2(960, 300));
    EXPECT_GT(top.r, 180);
    EXPECT_LT(top.b, 80) << "the top of the portrait is not at the top";
    EXPECT_GT(bottom.b, 180);
    // Fitted: 533 x 800, the white cover beside it.
    const Rgba beside = at(shot, area, eng::Vec2(600, 640));
    EXPECT_EQ(beside.r + beside.g + beside.b, 3 * 255);

    {
        std::vector<uint8_t> grey(std::size_t(8000) * 6000, 90);
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(tj, grey.data(), 8000, 0, 6000, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 50, 0),
                  0);
        std::ofstream(dataDir + "big.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg), long(size));
        tjFree(jpeg);
        tjDestroy(tj);
    }
    Draw::photoPicked(dataDir + "big.jpg");
    driver.stepSeconds(1.2);
    shot = eng::ScreenCapture::captureScreen(area);
    ASSERT_NE(shot, nullptr);
    for (const eng::Vec2& p : {eng::Vec2(960, 640), eng::Vec2(530, 320), eng::Vec2(1390, 960)}) {
        const Rgba c = at(shot, area, p);
        EXPECT_NEAR(c.r, 90, 6) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, 90, 6) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace drawtest
