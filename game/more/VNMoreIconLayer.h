#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/core/Layer.h"

namespace eng {
class MenuItemSprite;
class Sprite;
}  // namespace eng

// The home screen's more-apps board: hangs from the top edge, swings, and
// every 16 s flies up, changes to the next downloaded icon and drops in
// again. A tap asks the host for the maker's app list.
class VNMoreIconLayer : public eng::Layer {
public:
    static VNMoreIconLayer* createTheMoreIcon();
    bool init() override;

    void changeTheIconImage();
    void setTheIconImage(const std::string& path);
    void actionTheBoardDown();
    void actionTheBoardUp();
    void actionTheBoardRepeat();
    void callBackTheBoardUp();
    void callBackTheBoardUpFinished();
    void menuItemSelected(eng::Ref* sender);

    eng::Sprite* getBoard() const { return _board; }
    eng::MenuItemSprite* getIconItem() const { return _iconItem; }

    static constexpr int kBoardTag = 1;
    static constexpr int kMenuTag = 1;
    static constexpr int kIconItemTag = 1;

protected:
    VNMoreIconLayer() = default;

    eng::Sprite* _board = nullptr;
    eng::MenuItemSprite* _iconItem = nullptr;
    float _boardX = 150.0f;
    eng::Size _winSize;
    float _factor = 0.5f;
    // The size of the default icon: every downloaded icon is fitted into it.
    eng::Size _iconSlot;
};
