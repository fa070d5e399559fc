#pragma once

// A launched game on the generated assets with the drawing pages shown the
// way the chooser shows them, and helpers that paint like a finger would.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/GamePageTest.h"
#include "game/app/GameApp.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/draw/mengbanLayer.h"

namespace drawtest {

class DrawTest : public gametest::GamePageTest {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        ASSERT_TRUE(driver.launch(app));
        Draw::_path.clear();
        Draw::_frame_index = 0;
    }

    Draw* open(int mode) {
        show(Draw::createScene(mode));
        page = layerOf<Draw>();
        return page;
    }

    eng::MenuItem* item(int tag) const {
        return page && page->menu ? dynamic_cast<eng::MenuItem*>(page->menu->getChildByTag(tag)) : nullptr;
    }

    // Where to put the finger so that mode 0 paints at `paint`.
    static eng::Vec2 fingerFor(const eng::Vec2& paint) { return paint - Draw::kPaintOffset; }

    // Mode 0: paints every coverage point left, one short stroke per point,
    // until `remaining` points are left (or the picture is done).
    void paintUntil(std::size_t remaining) {
        int guard = 0;
        while (page->coveragePoints.size() > remaining && !page->pictureDone && ++guard < 500) {
            const eng::Vec2 target = page->coveragePoints.front();
            driver.touchDown(fingerFor(target + eng::Vec2(-5, 0)));
            driver.step();
            driver.touchMove(fingerFor(target));
            driver.step();
            driver.touchUp(fingerFor(target));
            driver.step();
        }
    }

    void finishPicture() {
        paintUntil(0);
        ASSERT_TRUE(page->pictureDone);
    }

    // Bounding box of a line-drawing node's vertices (node space = design space here).
    static eng::Rect inkBounds(const eng::DrawNode* ink) {
        const auto& vertices = ink->getVertices();
        if (vertices.empty()) return eng::Rect();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : vertices) {
            x0 = std::min(x0, v.vertices.x);
            y0 = std::min(y0, v.vertices.y);
            x1 = std::max(x1, v.vertices.x);
            y1 = std::max(y1, v.vertices.y);
        }
        return eng::Rect(x0, y0, x1 - x0, y1 - y0);
    }

    // A plain-coloured photo file in the writable directory; returns its full path.
    std::string writePhoto(const std::string& name, int width, int height, eng::Color3B colour) {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = colour.r;
            rgba[i + 1] = colour.g;
            rgba[i + 2] = colour.b;
            rgba[i + 3] = 255;
        }
        eng::Image image;
        const std::string path = dataDir + name;
        EXPECT_TRUE(image.initWithRawData(rgba.data(), width, height));
        EXPECT_TRUE(image.saveToFile(path));
        return path;
    }

    GameApp app;
    Draw* page = nullptr;
};

}  // namespace drawtest
