#pragma once

#include "engine/ui/MenuItem.h"

namespace eng {

// A menu item shown by up to three pictures: normal, selected (while
// pressed) and disabled. Any node works as a picture, usually sprites. The
// item takes the normal picture's size (its scale included); every picture
// is centred on the item, so a pressed picture scaled to 0.9 shrinks in place.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    std::string describe() const override;

protected:
    MenuItemSprite() = default;
    void replaceImage(Node*& slot, Node* image, int tag);
    void updateImagesVisibility();
    void layoutImages();

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

}  // namespace eng
