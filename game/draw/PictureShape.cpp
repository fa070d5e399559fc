/*
 * Turns a sprite frame into an upright grid of alpha values and answers point queries against it.
 * load finds the frame's rectangle in the decoded sheet, undoes any rotation and records where the
 * trimmed picture sits on its canvas; alphaAt then maps a canvas point back to one grid cell. A
 * load first empties the grid, so after a failed one alphaAt answers 0.
 */
#include "game/draw/PictureShape.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"

PictureShape::PictureShape() = default;

PictureShape::~PictureShape() = default;

bool PictureShape::load(eng::SpriteFrame* frame) {
    _alpha.clear();
    _width = _height = 0;
    _canvas = eng::Size();
    if (!frame || !frame->getTexture()) return false;
    const std::string path = frame->getTexture()->getPath();
    if (path != _sheetPath || !_sheet) {
        _sheetPath.clear();
        _sheet.reset();
        auto image = eng::RefPtr<eng::Image>::adopt(new eng::Image());
        if (path.empty() || !image->initWithImageFile(path)) {
            eng::log("PictureShape: cannot read the sheet %s", path.c_str());
            return false;
        }
        _sheet = image;
        _sheetPath = path;
    }
    const eng::Rect& rect = frame->getRect();
    const int w = static_cast<int>(std::lround(rect.size.width));
    const int h = static_cast<int>(std::lround(rect.size.height));
    const int x0 = static_cast<int>(std::lround(rect.origin.x));
    const int y0 = static_cast<int>(std::lround(rect.origin.y));
    const bool rotated = frame->isRotated();
    const int sheetW = _sheet->getWidth(), sheetH = _sheet->getHeight();
    // A rotated frame covers h columns and w rows of the sheet, so the sides swap in this test,
    // which keeps the copy below inside the pixel data.
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + (rotated ? h : w) > sheetW ||
        y0 + (rotated ? w : h) > sheetH) {
        eng::log("PictureShape: frame rect outside its sheet %s", path.c_str());
        return false;
    }
    _alpha.resize(static_cast<std::size_t>(w) * h);
    const uint8_t* pixels = _sheet->getData();
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            // A rotated frame is stored turned 90 degrees clockwise.
            const int tx = rotated ? x0 + (h - 1 - v) : x0 + u;
            const int ty = rotated ? y0 + u : y0 + v;
            _alpha[static_cast<std::size_t>(v) * w + u] =
                pixels[(static_cast<std::size_t>(ty) * sheetW + tx) * 4 + 3];
        }
    }
    _width = w;
    _height = h;
    _canvas = frame->getOriginalSize();
    // For a canvas 100 wide, a trimmed width of 40 and an offset of 10, the left edge is 50 + 10 -
    // 20 = 40.
    _origin = eng::Vec2(_canvas.width / 2 + frame->getOffset().x - w / 2.0f,
                        _canvas.height / 2 + frame->getOffset().y - h / 2.0f);
    return true;
}

int PictureShape::alphaAt(const eng::Vec2& local) const {
    if (_alpha.empty()) return 0;
    const float u = local.x - _origin.x;
    const float up = local.y - _origin.y;
    if (u < 0 || up < 0 || u >= _width || up >= _height) return 0;
    const int column = static_cast<int>(u);
    // Grid rows run top down while up grows upwards: with a height of 10, up = 0.5 gives row 9,
    // the bottom one.
    const int row = _height - 1 - static_cast<int>(up);
    return _alpha[static_cast<std::size_t>(row) * _width + column];
}
