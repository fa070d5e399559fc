#pragma once

// The launched game of the word-shooting tests, plus what the home screen,
// the result layer, the dialogs and the album tests look up.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/app/HomeLayer.h"
#include "game/flygame/FlyPlayFixture.h"
#include "game/flygame/TostLayer.h"

namespace hometest {

// A device clock before the more-apps board's date: the board asks a server
// for its apps, which only its own tests serve.
inline std::time_t beforeTheBoard() {
    return 1473588722;
}

class HomeTest : public flytest::FlyPlayTest {
protected:
    void SetUp() override {
        FlyPlayTest::SetUp();
        HomeLayer::setClock(&beforeTheBoard);
    }

    void TearDown() override {
        HomeLayer::setClock(nullptr);
        FlyPlayTest::TearDown();
    }

    // Replaces the page with a new home screen and lets it enter.
    HomeLayer* goHome() {
        app.gotoHome();
        driver.step();
        return homeLayer();
    }

    HomeLayer* homeLayer() const {
        eng::Scene* scene = driver.runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* home = dynamic_cast<HomeLayer*>(child)) return home;
        return nullptr;
    }

    template <class T>
    T* childOfScene() const {
        eng::Scene* scene = driver.runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    // The design point at the middle of a node's box.
    static eng::Vec2 centreOf(const eng::Node* node) {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
    }

    // A node's box on the screen, in design pixels.
    static eng::Rect worldBox(const eng::Node* node) {
        const eng::Size size = node->getContentSize();
        const eng::Vec2 a = node->convertToWorldSpace(eng::Vec2(0, 0));
        const eng::Vec2 b = node->convertToWorldSpace(eng::Vec2(size.width, size.height));
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

    std::size_t effectCount(const std::string& part) const { return effects(part).size(); }
};

}  // namespace hometest
