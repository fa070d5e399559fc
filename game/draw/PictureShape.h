#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace eng {
class Image;
class SpriteFrame;
}  // namespace eng

// Where a word picture is opaque, read from the pixels of its sheet, so that
// coverage counts only paint that lands on the picture. Coordinates are those
// of the sprite's node space: the untrimmed canvas, origin bottom-left, y up.
// The last sheet read is kept, so the pictures of one sheet decode it once.
// Main thread only.
class PictureShape {
public:
    PictureShape();
    ~PictureShape();

    // False (one log line) when the frame's sheet cannot be read; alphaAt is then 0 everywhere.
    bool load(eng::SpriteFrame* frame);
    bool isLoaded() const { return !_alpha.empty(); }
    // Alpha 0..255 of the picture at a point of its canvas; 0 outside the picture.
    int alphaAt(const eng::Vec2& local) const;
    const eng::Size& canvas() const { return _canvas; }

private:
    std::string _sheetPath;
    eng::RefPtr<eng::Image> _sheet;
    // Alpha of the trimmed picture, upright, rows top to bottom.
    std::vector<uint8_t> _alpha;
    int _width = 0;
    int _height = 0;
    // Lower-left corner of the trimmed picture in the canvas.
    eng::Vec2 _origin;
    eng::Size _canvas;
};
