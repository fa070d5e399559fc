#pragma once

#include <string>

#include "engine/ui/MenuItemSprite.h"

namespace eng {

// A MenuItemSprite whose pictures are sprites made from image files. The
// normal picture is required; a selected or disabled file that is empty or
// cannot be loaded just leaves that state without its own picture.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile, Ref* target,
                                 SEL_MenuHandler selector);

    bool initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                       const std::string& disabledFile, const MenuCallback& callback);

    void setNormalImageFile(const std::string& file);
    void setSelectedImageFile(const std::string& file);
    void setDisabledImageFile(const std::string& file);

protected:
    MenuItemImage() = default;
};

}  // namespace eng
