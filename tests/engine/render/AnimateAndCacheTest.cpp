#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "TestPictures.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/AnimationCache.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

namespace {

// Null backend: textures are their header's size, frames are stepped by hand.
class NullRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->setOpenGLView(NullGLView::create());
        pictures = std::make_unique<test::TestPictures>();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step();
    }
    void TearDown() override {
        Director::destroyInstance();
        pictures.reset();
        FileUtils::destroyInstance();
        AutoreleasePool::getInstance().clear();
    }
    // Steps frames until pred holds (decoding runs on real worker threads).
    template <class Pred>
    bool stepUntil(Pred pred) {
        for (int i = 0; i < 200000 && !pred(); ++i) {
            Director::getInstance()->step();
            std::this_thread::yield();
        }
        return pred();
    }
    std::unique_ptr<test::TestPictures> pictures;
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(NullRenderTest, AnimateShowsEachFrameForItsDelayAndRestoresTheFirst) {
    Texture2D* atlas = TextureCache::getInstance()->addImage(pictures->quadrants("atlas.png", 16));
    ASSERT_NE(atlas, nullptr);
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(SpriteFrame::createWithTexture(atlas, Rect(16.0f * i / 2, 0, 8, 8)));
    frames.insert(frames.begin() + 1, nullptr);  // a missing frame is left out
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.25f, 2);
    ASSERT_EQ(animation->getFrames().size(), 3u);
    animation->setRestoreOriginalFrame(true);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.75f);
    AnimationCache::getInstance()->addAnimation(animation, "walk");  // keeps it past the action

    Sprite* sprite = Sprite::createWithTexture(atlas, Rect(16, 16, 16, 16));
    scene->addChild(sprite);
    Animate* animate = Animate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 1.5f);
    sprite->runAction(animate);

    // 0.25 s per frame at 60 frames per second: frame k from 15k frames on, twice over.
    std::vector<int> shown;
    for (int f = 0; f < 95; ++f) {
        Director::getInstance()->step();
        if (!sprite->getNumberOfRunningActions()) break;
        int index = -1;
        for (int k = 0; k < 3; ++k)
            if (sprite->isFrameDisplayed(frames[k == 0 ? 0 : k + 1])) index = k;
        if (shown.empty() || shown.back() != index) shown.push_back(index);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getTextureRect(), Rect(16, 16, 16, 16));  // original frame back

    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), animation);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("run"), nullptr);
}

TEST_F(NullRenderTest, CacheFindsRemovesAndDropsUnusedTextures) {
    auto* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage(pictures->solid("a.png", 30, 20, Color4B::RED));
    Texture2D* b = cache->addImage(pictures->solid("b.png", 10, 10, Color4B::RED));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getContentSize(), Size(30, 20));
    EXPECT_EQ(cache->addImage("a.png"), a);
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTotalTextureBytes(), 30u * 20u * 4u + 10u * 10u * 4u);
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);

    Sprite* user = Sprite::createWithTexture(a);
    scene->addChild(user);
    Director::getInstance()->step();  // the pool lets go of the new textures
    cache->removeUnusedTextures();    // b has no user
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTotalTextureBytes(), 30u * 20u * 4u);
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getCachedTextureCount(), 0u);
    EXPECT_EQ(user->getTexture(), a);  // the sprite still holds its texture
}

// A file written again at the same path (a camera's next shot) is a new texture:
// the cache reloads a changed file, keeps an unchanged one, and a sprite
// showing the old texture keeps it.
TEST_F(NullRenderTest, CacheReloadsAFileThatChanged) {
    auto* cache = TextureCache::getInstance();
    const std::string name = pictures->solid("shot.png", 30, 20, Color4B::RED);
    Texture2D* first = cache->addImage(name);
    ASSERT_NE(first, nullptr);
    Sprite* shown = Sprite::createWithTexture(first);
    scene->addChild(shown);
    EXPECT_EQ(cache->addImage(name), first) << "an unchanged file is not read again";

    pictures->solid("shot.png", 40, 10, Color4B::GREEN);
    Texture2D* second = cache->addImage(name);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getContentSize(), Size(40, 10));
    EXPECT_EQ(cache->getCachedTextureCount(), 1u);
    EXPECT_EQ(shown->getTexture(), first);
    EXPECT_EQ(shown->getTexture()->getContentSize(), Size(30, 20));

    // Same size, new content: the modification time tells. (Sprites keep the
    // old textures alive, so that a new one cannot take an old one's address.)
    scene->addChild(Sprite::createWithTexture(second));
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    pictures->solid("shot.png", 40, 10, Color4B::BLUE);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_NE(cache->addImage(name), second);

    // The asynchronous load sees the change too.
    Texture2D* third = cache->addImage(name);
    scene->addChild(Sprite::createWithTexture(third));
    pictures->solid("shot.png", 12, 12, Color4B::RED);
    Texture2D* loaded = nullptr;
    cache->addImageAsync(name, [&](Texture2D* t) { loaded = t; });
    ASSERT_TRUE(stepUntil([&] { return cache->getPendingAsyncCount() == 0; }));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, third);
    EXPECT_EQ(loaded->getContentSize(), Size(12, 12));

    // A file that went away is not served from the cache.
    std::remove(path.c_str());
    EXPECT_EQ(cache->addImage(name), nullptr);
}

TEST_F(NullRenderTest, AsyncLoadsCallBackOnTheMainThreadOncePerRequest) {
    auto* cache = TextureCache::getInstance();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(pictures->solid("p" + std::to_string(i) + ".png", 8 + i, 8, Color4B::RED));
    int calls = 0, nulls = 0, wrongThread = 0;
    auto callback = [&](Texture2D* t) {
        ++calls;
        if (!t) ++nulls;
        if (std::this_thread::get_id() != mainThread) ++wrongThread;
    };
    for (const auto& name : names) cache->addImageAsync(name, callback);
    cache->addImageAsync(names[0], callback);  // the same picture twice: one decode, two call-backs
    cache->addImageAsync("missing.png", callback);
    EXPECT_EQ(calls, 0);  // never synchronously
    ASSERT_TRUE(stepUntil([&] { return cache->getPendingAsyncCount() == 0; }));
    EXPECT_EQ(calls, 14);
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(cache->getCachedTextureCount(), 12u);
    EXPECT_EQ(cache->getTextureForKey(names[11])->getContentSize(), Size(19, 8));
    EXPECT_GE(cache->getWorkerCount(), 1u);

    // Unbound requests still load but do not call back.
    int late = 0;
    cache->addImageAsync(pictures->solid("late.png", 4, 4, Color4B::RED), [&](Texture2D*) { ++late; });
    cache->unbindAllImageAsync();
    EXPECT_EQ(cache->getPendingAsyncCount(), 0u);
    ASSERT_TRUE(stepUntil([&] { return cache->getTextureForKey("late.png") != nullptr; }));
    EXPECT_EQ(late, 0);
}
