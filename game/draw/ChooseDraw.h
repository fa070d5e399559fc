#pragma once

#include <string>

#include "engine/core/LayerColor.h"

namespace eng {
class Ref;
class Scene;
}  // namespace eng

// The entry page of drawing: colour the word pictures, or take a photo to
// draw on (the host's camera answers through the photo call-in), and home.
class ChooseDraw : public eng::LayerColor {
public:
    static constexpr int kColouringTag = 0;
    static constexpr int kCameraTag = 1;
    static constexpr float kItemScale = 2.0f;
    static constexpr float kItemPadding = 250.0f;

    // Open the camera as soon as the chooser enters the stage; cleared once that
    // request has been sent, so it is set only while the host takes it.
    static bool _toTakePhoto;
    // The chooser alive now (null when none): the photo call-in reaches it here.
    static ChooseDraw* _chooseDraw;

    static eng::Scene* createScene(bool takePhoto);
    static ChooseDraw* create();
    ~ChooseDraw() override;
    bool init() override;
    void onEnter() override;

    void toDrawScene(eng::Ref* item);
    void toHome(eng::Ref* sender);
    // The host's photo arrived: the drawing page opens in photo mode.
    void takePhotoEnd();

    // The photo call-in on the main thread: keeps the path and the int, then
    // hands over to the chooser alive, if any. An empty path changes nothing.
    static void photoTaken(const std::string& path, int frameIndex);

protected:
    ChooseDraw() = default;

private:
    bool _keyListenerAdded = false;
};
