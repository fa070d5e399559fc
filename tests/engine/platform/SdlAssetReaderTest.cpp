// The Android file paths that are plain SDL, run on the desktop: assets read
// through SDL's file streams behind FileUtils, the storage directory, and the
// phone's lifecycle events through the SDL view.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/SDLGLView.h"
#include "engine/platform/SdlAssetReader.h"
#include "engine/platform/SdlStorage.h"
#include "engine/render/Image.h"

using namespace eng;

namespace {

namespace fs = std::filesystem;

// A stand-in APK asset folder (read only through the reader) and a disk folder.
class SdlAssetReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("tuppo-assets-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "apk/images");
        fs::create_directories(root / "disk");
        fs::copy_file(fs::path(TUPPO_ASSETS_DIR) / "draw/image/d_switch1.png",
                      root / "apk/images/switch.png");
        write(root / "apk/data/words.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>fish</key><string>鱼</string></dict>"
              "</plist>");
        write(root / "apk/binary.bin", std::string("a\0b\xff", 4));
        write(root / "apk/both.txt", "from the apk");
        write(root / "disk/both.txt", "from the disk");
        files = FileUtils::getInstance();
        reader = std::make_shared<SdlAssetReader>((root / "apk").string());
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        fs::remove_all(root);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        FileUtils::getInstance()->writeStringToFile(bytes, path.string());
    }

    fs::path root;
    FileUtils* files = nullptr;
    std::shared_ptr<SdlAssetReader> reader;
};

TEST_F(SdlAssetReaderTest, AssetsOnlyTheReaderHoldsAreFoundSizedAndRead) {
    // As on the phone: one relative search path, the asset folder itself.
    files->setSearchPaths({""});
    files->setAssetReader(reader);

    EXPECT_TRUE(files->isFileExist("binary.bin"));
    EXPECT_EQ(files->getFileSize("binary.bin"), 4);
    std::string bytes;
    ASSERT_TRUE(files->getContents("binary.bin", bytes));
    EXPECT_EQ(bytes, std::string("a\0b\xff", 4));
    EXPECT_EQ(files->fullPathForFilename("data/words.plist"), "data/words.plist");
    EXPECT_EQ(files->getValueMapFromFile("data/words.plist")["fish"].asString(), "鱼");

    // The consumers that go through FileUtils see the asset too: a picture decodes.
    Image image;
    ASSERT_TRUE(image.initWithImageFile("images/switch.png"));
    EXPECT_GT(image.getWidth(), 0);

    // Missing names, directories and the empty name are not files.
    for (const char* missing : {"nothing.png", "images", "images/", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(files->isFileExist(missing));
        EXPECT_EQ(files->getFileSize(missing), -1);
        EXPECT_FALSE(files->getContents(missing, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(SdlAssetReaderTest, DiskComesFirstAndAbsoluteNamesNeverReachTheReader) {
    files->setSearchPaths({(root / "disk").string(), ""});
    files->setAssetReader(reader);
    EXPECT_EQ(files->getStringFromFile("both.txt"), "from the disk");
    EXPECT_EQ(files->getStringFromFile("binary.bin").size(), 4u);
    // An absolute name is a file on disk (the writable directory, a photo) or nothing.
    EXPECT_FALSE(files->isFileExist("/binary.bin"));
    EXPECT_EQ(files->getStringFromFile("/both.txt"), "");

    // Without a reader (the desktop) the asset folder is invisible, as before.
    files->setAssetReader(nullptr);
    EXPECT_FALSE(files->isFileExist("binary.bin"));
    EXPECT_EQ(files->getStringFromFile("both.txt"), "from the disk");
}

TEST_F(SdlAssetReaderTest, ReaderRefusesWhatPassesTheCapAndNamesOutsideItsFiles) {
    std::string out = "stale";
    EXPECT_TRUE(reader->read("both.txt", out, 12));
    EXPECT_EQ(out, "from the apk");
    EXPECT_FALSE(reader->read("both.txt", out, 11));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(reader->size("images/switch.png"),
              static_cast<long long>(fs::file_size(root / "apk/images/switch.png")));
    EXPECT_EQ(reader->size("nothing"), -1);
    EXPECT_FALSE(reader->exists(""));
    EXPECT_FALSE(reader->exists("images"));
}

// The texture loaders are threads of ours, not SDL's: a name missing from the
// asset folder sets SDL's error on that thread, and SDL frees a thread's error
// state only for the threads it starts. Nothing of a finished loader stays.
TEST_F(SdlAssetReaderTest, LoaderThreadsThatMissNamesLeaveNoSdlStateBehind) {
    const int before = SDL_GetNumAllocations();
    std::vector<std::thread> loaders;
    for (int i = 0; i < 4; ++i) {
        loaders.emplace_back([this] {
            std::string out;
            EXPECT_FALSE(reader->exists("images/switch.astc"));
            EXPECT_EQ(reader->size("nothing"), -1);
            EXPECT_FALSE(reader->read("data/words.ktx", out, 1024));
            EXPECT_TRUE(reader->read("both.txt", out, 1024));
        });
    }
    for (std::thread& loader : loaders) loader.join();
    EXPECT_EQ(SDL_GetNumAllocations(), before);
}

TEST(SdlStorageTest, WritableDirectoryIsMadeAndHoldsTheStore) {
    const fs::path home = fs::path(::testing::TempDir()) / ("tuppo-storage-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string path = SdlStorage::internalPath();
    unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(home.string(), 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    EXPECT_TRUE(fs::is_directory(path));
    FileUtils::getInstance()->setWritablePath(path);
    const std::string store = FileUtils::getInstance()->getWritablePath() + "settings.xml";
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFileAtomically("<x/>", store));
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(store), "<x/>");
    FileUtils::destroyInstance();
    fs::remove_all(home);
}

// SDL's phone lifecycle reaches the application as the desktop's minimise does.
TEST(SdlLifecycleTest, BackgroundForegroundAndTerminatingReachTheApplication) {
    class App : public Application {
    public:
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override { calls.push_back("background"); }
        void applicationWillEnterForeground() override { calls.push_back("foreground"); }
        std::vector<std::string> calls;
    } app;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDLGLView* view = SDLGLView::create("test", 320, 180, true, false);
    ASSERT_NE(view, nullptr);
    view->retain();
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->runWithScene(Scene::create());
    int closes = 0;
    view->setCloseHandler([&] { ++closes; });
    auto send = [view](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        view->handleEvent(e);
    };
    send(SDL_APP_WILLENTERBACKGROUND);  // only the "did" event counts
    send(SDL_APP_DIDENTERBACKGROUND);
    EXPECT_TRUE(director->isInBackground());
    send(SDL_APP_DIDENTERBACKGROUND);  // once only
    send(SDL_APP_WILLENTERFOREGROUND);
    EXPECT_FALSE(director->isInBackground());
    send(SDL_APP_DIDENTERFOREGROUND);
    send(SDL_APP_TERMINATING);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(closes, 1);
    Director::destroyInstance();
    view->release();
    AutoreleasePool::getInstance().clear();
}

}  // namespace
