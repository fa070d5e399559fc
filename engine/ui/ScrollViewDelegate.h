#pragma once

namespace eng {

class ScrollView;

// Told about a scroll view's movement. Pages usually implement it to clamp
// or lock an axis: moving the container from scrollViewDidScroll is fine,
// dragging and gliding carry on from wherever the container was put.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset (drag, glide, bounce, set).
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    // After every change of the zoom scale.
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

}  // namespace eng
