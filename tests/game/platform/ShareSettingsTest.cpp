/*
 * Checks where the WeChat share secret comes from and what sharing does without one. A well-formed
 * TUPPO_WEIXIN_SECRET in the environment is used; otherwise the built-in value counts. With
 * neither, a share is answered with kShareRejected at the next step. The variable belongs to the
 * whole process, so the fixture saves it before and restores it after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "game/GameTestEnv.h"
#include "game/platform/share/ShareSDK.h"
#include "game/platform/share/ShareSettings.h"

namespace {

class ShareSettingsTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        const char* value = std::getenv("TUPPO_WEIXIN_SECRET");
        // Copied because a later setenv may invalidate the pointer from getenv. hadValue keeps
        // "unset" apart from "set but empty", which need different restoring.
        saved = value ? value : "";
        hadValue = value != nullptr;
    }
    void TearDown() override {
        if (hadValue) {
            setenv("TUPPO_WEIXIN_SECRET", saved.c_str(), 1);
        } else {
            unsetenv("TUPPO_WEIXIN_SECRET");
        }
        GameTestEnv::TearDown();
    }
    // Static because the share callback captures nothing and can only reach static storage. It
    // outlives a test, so it is cleared before use.
    static std::vector<int>& statuses() {
        static std::vector<int> list;
        return list;
    }
    std::string saved;
    bool hadValue = false;
};

TEST_F(ShareSettingsTest, WithoutASecretSharingToWeChatIsOff) {
    unsetenv("TUPPO_WEIXIN_SECRET");
    // Removing the variable falls back to the built-in secret, so this case exists only in builds
    // without one.
    if (!ShareSettings::builtInWeixinAppSecret().empty())
        GTEST_SKIP() << "this build was configured with a share secret";
    EXPECT_EQ(ShareSettings::weixinAppSecret(), "");
    EXPECT_FALSE(ShareSettings::isWeixinOn());

    statuses().clear();
    umeng::social::ShareSDK* sdk = umeng::social::ShareSDK::create(ShareSettings::appKey());
    sdk->setWeiXinAppInfo(ShareSettings::weixinAppId(), ShareSettings::weixinAppSecret());
    sdk->setPlatforms({umeng::social::WEIXIN, umeng::social::WEIXIN_CIRCLE});
    sdk->directShare(umeng::social::WEIXIN_CIRCLE, "text", dataDir + "none.png",
                     [](int, int status, std::string&) { statuses().push_back(status); });
    driver.step();
    EXPECT_EQ(statuses(), std::vector<int>{umeng::social::kShareRejected});
    EXPECT_TRUE(driver.logContains("sharing to WeChat is off"));
}

TEST_F(ShareSettingsTest, TheEnvironmentSuppliesAWellFormedSecretOnly) {
    const std::string secret(32, 'a');
    setenv("TUPPO_WEIXIN_SECRET", secret.c_str(), 1);
    EXPECT_EQ(ShareSettings::weixinAppSecret(), secret);
    EXPECT_TRUE(ShareSettings::isWeixinOn());
    // Empty, too short, and made of letters that do not count: each must give the built-in value,
    // not the bad text.
    for (const char* bad : {"", "abc", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"}) {
        setenv("TUPPO_WEIXIN_SECRET", bad, 1);
        EXPECT_EQ(ShareSettings::weixinAppSecret(), ShareSettings::builtInWeixinAppSecret()) << bad;
    }
}

}  // namespace
