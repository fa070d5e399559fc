#pragma once

// A launched game on the generated assets with the drawing pages shown the
// way the chooser shows them, and helpers that paint like a finger would.

#include <algorithm>
#include <fstream>
#include <functional>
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

    // The APP1 segment of a camera's EXIF block holding only the orientation (1..8).
    static std::vector<uint8_t> exifOrientation(int orientation, bool littleEndian = false) {
        auto u16 = [littleEndian](std::vector<uint8_t>& out, unsigned v) {
            if (littleEndian) {
                out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
            } else {
                out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
            }
        };
        auto u32 = [&u16, littleEndian](std::vector<uint8_t>& out, uint32_t v) {
            u16(out, littleEndian ? v & 0xffff : v >> 16);
            u16(out, littleEndian ? v >> 16 : v & 0xffff);
        };
        std::vector<uint8_t> tiff =
            littleEndian ? std::vector<uint8_t>{'I', 'I'} : std::vector<uint8_t>{'M', 'M'};
        u16(tiff, 42);
        u32(tiff, 8);       // IFD0 right after the header
        u16(tiff, 2);       // two entries: another tag first, then the orientation
        u16(tiff, 0x010f);  // Make, ASCII, 4 bytes in place
        u16(tiff, 2);
        u32(tiff, 4);
        tiff.insert(tiff.end(), {'c', 'a', 'm', 0});
        u16(tiff, 0x0112);
        u16(tiff, 3);
        u32(tiff, 1);
        u16(tiff, unsigned(orientation));
        u16(tiff, 0);
        u32(tiff, 0);
        std::vector<uint8_t> app1 = {0xff, 0xe1};
        const std::size_t length = 2 + 6 + tiff.size();
        app1.insert(app1.end(), {uint8_t(length >> 8), uint8_t(length)});
        app1.insert(app1.end(), {'E', 'x', 'i', 'f', 0, 0});
        app1.insert(app1.end(), tiff.begin(), tiff.end());
        return app1;
    }

    // A camera JPEG in the writable directory: colour(x, y) paints the pixels as
    // stored (rows top down); orientation > 0 adds an EXIF block. Returns its full path.
    std::string writeJpeg(const std::string& name, int width, int height,
                          const std::function<eng::Color3B(int, int)>& colour, int orientation = 0) {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const eng::Color3B c = colour(x, y);
                uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = 255;
            }
        eng::Image image;
        std::vector<uint8_t> jpeg;
        EXPECT_TRUE(image.initWithRawData(rgba.data(), width, height));
        EXPECT_TRUE(image.encodeJPEG(jpeg, 92));
        if (orientation > 0) {
            const std::vector<uint8_t> app1 = exifOrientation(orientation);
            jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
        }
        const std::string path = dataDir + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        return path;
    }

    GameApp app;
    Draw* page = nullptr;
};

}  // namespace drawtest
