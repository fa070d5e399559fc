#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "support/TestDriver.h"

namespace eng {

// A driver with an empty running scene; tests add their nodes to scene().
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        _scene = Scene::create();
        Director::getInstance()->runWithScene(_scene);
        driver.step();  // the scene enters
        ASSERT_EQ(Director::getInstance()->getRunningScene(), _scene);
    }
    Scene* scene() const { return _scene; }

    testing::TestDriver driver;

private:
    Scene* _scene = nullptr;
};

}  // namespace eng
