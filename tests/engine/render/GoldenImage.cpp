/*
 * Sets up headless GL for render tests, draws scenes or node trees into a small frame and compares
 * the result with stored PNGs. SetUp() has to succeed before either render method is used, as both
 * go through the view it creates. renderScene() runs whole frames through the Director, while
 * renderNode() drives the renderer directly. The picture they return goes to matchesGolden(),
 * which writes the golden on request or else compares pixel by pixel and saves pictures of a
 * mismatch.
 */
#include "GoldenImage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"

namespace eng::test {

namespace {

std::string goldenPath(const std::string& name) {
    return std::string(TUPPO_SOURCE_DIR) + "/tests/engine/render/golden/" + name + ".png";
}

// Makes the directory on each call; mkdir on one that is already there fails without harm, so its
// result is ignored.
std::string outDir() {
    const std::string dir = std::string(TUPPO_BINARY_DIR) + "/golden-out/";
    ::mkdir(dir.c_str(), 0775);
    return dir;
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture) {
    Image image;
    if (!image.initWithRawData(picture.rgba.data(), picture.width, picture.height)) return false;
    std::vector<uint8_t> bytes;
    if (!image.encodePNG(bytes)) return false;
    return FileUtils::getInstance()->writeDataToFileAtomically(bytes.data(), bytes.size(), path);
}

bool readPng(const std::string& path, Picture& picture) {
    Image image;
    // Checked before decoding, so a missing file is a plain false. `picture` is only changed once
    // the image has loaded.
    if (!FileUtils::getInstance()->isFileExist(path) || !image.initWithImageFile(path)) return false;
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    picture.rgba.assign(image.getData(), image.getData() + image.getDataLen());
    return true;
}

void GoldenTest::SetUp() {
    _view = HeadlessGLView::create(kFrameWidth, kFrameHeight);
    ASSERT_NE(_view, nullptr) << "headless GL (EGL on Mesa) is not available";
    // The fixture holds its own reference, which TearDown() gives back.
    _view->retain();
    _view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(_view);
}

void GoldenTest::TearDown() {
    // The Director goes while the view is still there. The view may be null if SetUp() failed,
    // hence the check, and the pool is emptied last.
    Director::destroyInstance();
    if (_view) {
        _view->makeCurrent();
        _view->release();
        _view = nullptr;
    }
    AutoreleasePool::getInstance().clear();
}

Picture GoldenTest::renderScene(Scene* scene, int frames) {
    Picture picture;
    Director* director = Director::getInstance();
    // Only the first scene of a test is started; later calls replace the running one.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    for (int i = 0; i < frames; ++i) {
        // The capture has to be asked for before the step that draws the wanted frame. With 3
        // frames that is ahead of the third; `frames` must be at least 1, or none is requested.
        if (i == frames - 1) _view->requestCapture();
        director->step();
    }
    _view->takeCapture(picture.rgba, picture.width, picture.height);
    return picture;
}

Picture GoldenTest::renderNode(Node* root) {
    Picture picture;
    Renderer* renderer = _view->getRenderer();
    renderer->beginFrame(_view->getFrameSize(), Color4F(0, 0, 0, 1));
    // Marks the transform as dirty, as no earlier frame has worked it out.
    root->visit(renderer, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    renderer->render();
    renderer->endFrame();
    _view->readFramePixels(picture.rgba, picture.width, picture.height);
    return picture;
}

::testing::AssertionResult matchesGolden(const std::string& name, const Picture& picture, int tolerance,
                                         int maxBadPixels) {
    // Also makes sure that the loop below, which goes by the size of `rgba`, matches the width and
    // height.
    if (picture.width <= 0 || picture.rgba.size() != std::size_t(picture.width) * picture.height * 4) {
        return ::testing::AssertionFailure() << name << ": nothing was rendered";
    }
    const std::string path = goldenPath(name);
    const char* update = std::getenv("TUPPO_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites goldens; anything else compares as usual.
    if (update && std::strcmp(update, "1") == 0) {
        if (!writePng(path, picture)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "golden " << path << " written";
    }
    Picture golden;
    if (!readPng(path, golden)) {
        writePng(outDir() + name + ".actual.png", picture);
        return ::testing::AssertionFailure() << "golden " << path
                                             << " is missing (TUPPO_UPDATE_GOLDEN=1 writes it)";
    }
    if (golden.width != picture.width || golden.height != picture.height) {
        writePng(outDir() + name + ".actual.png", picture);
        return ::testing::AssertionFailure() << name << ": size " << picture.width << "x" << picture.height
                                             << " differs from the golden's " << golden.width << "x"
                                             << golden.height;
    }
    Picture diff{picture.width, picture.height, std::vector<uint8_t>(picture.rgba.size(), 0)};
    int bad = 0, worst = 0;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        int d = 0;
        // The worst of the four channels decides, alpha included. With a tolerance of 6, a
        // difference of 6 passes and 7 makes the pixel bad.
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(picture.rgba[i + c]) - int(golden.rgba[i + c])));
        worst = std::max(worst, d);
        diff.rgba[i + 3] = 255;
        if (d > tolerance) {
            ++bad;
            diff.rgba[i] = 255;
        } else {
            // Good pixels show the golden's green at a quarter, 200 as 50, so the full red of bad
            // ones stands out against a dim picture.
            diff.rgba[i + 1] = uint8_t(golden.rgba[i + 1] / 4);
        }
    }
    if (bad > maxBadPixels) {
        writePng(outDir() + name + ".actual.png", picture);
        writePng(outDir() + name + ".diff.png", diff);
        return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                             << " (worst " << worst << "); see " << outDir() << name
                                             << ".actual.png / .diff.png";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace eng::test
