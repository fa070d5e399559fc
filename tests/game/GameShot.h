#pragma once

// Screenshot helpers for the game's picture tests: a headless GL view and a
// coarse survey of a captured frame.

#include <cstddef>
#include <cstdint>
#include <set>

#include "engine/core/Director.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"

namespace gametest {

// A small headless view (design 1920 x 1080) installed on the Director; null when
// headless GL (EGL on Mesa) is not available, so the caller can skip. Every frame
// is still drawn through GL, into 64 x 36 pixels: software rasterising of
// full-size frames nobody looks at made these tests slow. ScreenCapture::captureScreen
// draws the scene again at one pixel per design point, so the shots are the same
// 1920 x 1080 pictures as with a full-size window.
inline eng::HeadlessGLView* installShotView() {
    eng::HeadlessGLView* view = eng::HeadlessGLView::create(64, 36);
    if (!view) return nullptr;
    view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
    eng::Director::getInstance()->setOpenGLView(view);
    return view;
}

// Every fourth pixel each way: how many are not opaque, and how many distinct
// colours at 5 bits a channel.
struct ShotSurvey {
    int transparent = 0;
    std::size_t colours = 0;
};

inline ShotSurvey surveyShot(const eng::Image& shot) {
    const uint8_t* px = shot.getData();
    const int w = shot.getWidth(), h = shot.getHeight();
    ShotSurvey survey;
    std::set<uint32_t> colours;
    for (int y = 0; y < h; y += 4) {
        for (int x = 0; x < w; x += 4) {
            const uint8_t* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
            if (p[3] < 250) ++survey.transparent;
            colours.insert((uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3));
        }
    }
    survey.colours = colours.size();
    return survey;
}

}  // namespace gametest
