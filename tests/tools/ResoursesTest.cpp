/*
 * Checks the Resourses catalogue: the size of each path group, the form and uniqueness of its
 * paths, a few entries at known positions, and that the singleton can be read before main. The
 * tests walk the groups through paths(), which turns a struct of pointers into a vector of
 * strings. Two namespace-scope strings take their values during static initialisation, and the
 * last test compares them later.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/app/Resourses.h"

namespace {

// Views a group record as the array of paths it is laid out as.
template <typename Group>
std::vector<std::string> paths(const Group& g) {
    // Holds only while a group consists purely of const char* members: the size division then
    // equals the member count, and declaration order becomes array order.
    const char* const* p = reinterpret_cast<const char* const*>(&g);
    return std::vector<std::string>(p, p + sizeof(Group) / sizeof(const char*));
}

// Read during static initialisation of this file: the catalogue must already be complete.
const std::string kEarlyFont = Resourses::getInstance()->font;
const std::string kEarlyImage = Resourses::getInstance()->image.home_bj;

TEST(Resourses, GroupsHaveTheCatalogueSizes) {
    EXPECT_EQ(Resourses::kImageCount, 258);
    EXPECT_EQ(Resourses::kPlistCount, 113);
    EXPECT_EQ(Resourses::kAudioCount, 169);
}

TEST(Resourses, EveryPathIsRelativeForwardSlashedAndUnique) {
    const Resourses* r = Resourses::getInstance();
    // One set serves all three groups, so a path repeated in another group also counts as a
    // duplicate.
    std::set<std::string> seen;
    for (const auto& group : {paths(r->image), paths(r->plist), paths(r->audio)}) {
        for (const std::string& p : group) {
            SCOPED_TRACE(p);
            // ASSERT leaves the test here, because front() on an empty string is undefined.
            ASSERT_FALSE(p.empty());
            EXPECT_NE(p.front(), '/');
            EXPECT_EQ(p.find('\\'), std::string::npos);
            EXPECT_EQ(p.find("//"), std::string::npos);
            EXPECT_TRUE(seen.insert(p).second) << "duplicate";
        }
    }
}

TEST(Resourses, MembersKeepCatalogueOrderAndExtensions) {
    const Resourses* r = Resourses::getInstance();
    EXPECT_STREQ(paths(r->image).front().c_str(), "draw/image/d_Camera0001.png");
    EXPECT_STREQ(r->image.c_bg, "memorycard/image/c_bg.jpg");
    EXPECT_STREQ(r->plist.flygamelevel3, "flygame/flygamelevel3.plist");
    EXPECT_STREQ(r->audio.p_crocdile_ch, "public/audio/s1/p_crocdile_ch.mp3");
    EXPECT_EQ(paths(r->audio).back(), "public/audio/s5/p_wind_en.mp3");
    for (const std::string& p : paths(r->audio))
        EXPECT_TRUE(p.size() > 4 && (p.substr(p.size() - 4) == ".mp3" || p.substr(p.size() - 4) == ".wav")) << p;
}

TEST(Resourses, IsCompleteBeforeMainRuns) {
    EXPECT_EQ(kEarlyFont, "fonts/fangzhengchuyuan.ttf");
    EXPECT_EQ(kEarlyImage, "home/home_bj.png");
    EXPECT_STREQ(Resourses::getInstance()->moreAppsData, "more/image/appinfodata.json");
}

}  // namespace
