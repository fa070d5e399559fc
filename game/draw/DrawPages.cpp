/*
 * Connects the drawing pages to the navigation: the chooser opens under its page id, and host
 * photos go to Draw when picked or to ChooseDraw when taken.
 */
#include "game/draw/DrawPages.h"

#include <string>

#include "game/app/PageRegistry.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/platform/NativeCallIns.h"

void DrawPages::registerPages(PageRegistry& registry) {
    registry.addPage(PageId::DrawChooser, [](int, int) { return ChooseDraw::createScene(false); });
    NativeCallIns::setPhotoRoutes(
        [](const std::string& path) { Draw::photoPicked(path); },
        [](const std::string& path, int frameIndex) { ChooseDraw::photoTaken(path, frameIndex); });
}
