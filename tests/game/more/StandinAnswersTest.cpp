// The stand-in server's answers are JSON whatever text they carry: the
// game's own readers and a plain JSON reader get the text back as it was set.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "game/more/BannerADS.h"
#include "rapidjson/document.h"
#include "tools/standin/StandinServer.h"

namespace {

using tuppo::standin::StandinServer;

const std::vector<std::string>& awkwardTexts() {
    static const std::vector<std::string> texts = {
        std::string("tab\there, bell\x07, nul\0!", 22),
        "say \"hi\" \\ \\\" / \\u0041",
        "鱼 fish 🐟 café",
        "line\nbreak\r\u2028",
    };
    return texts;
}

// The server must already be started, since its port is read here. A failed request or a status
// other than 200 gives an empty body, which the callers then report as a parse error.
std::string get(const StandinServer& server, const std::string& path) {
    httplib::Client client("127.0.0.1", server.port());
    httplib::Result result = client.Get(path);
    if (!result || result->status != 200) return std::string();
    return result->body;
}

TEST(StandinAnswers, AdvertisementTextRoundTrips) {
    StandinServer server;
    ASSERT_TRUE(server.start());
    for (const std::string& text : awkwardTexts()) {
        SCOPED_TRACE(text);
        server.setAdvertText(text);
        const std::string body = get(server, "/advertise/fetchAdvertise?advs_pos=android1&time_stamp=1");
        rapidjson::Document document;
        document.Parse(body.c_str(), body.size());
        ASSERT_FALSE(document.HasParseError()) << body;
        const rapidjson::Value& description = document["obj"]["description"];
        // Built from pointer and length, as the text may hold a NUL.
        EXPECT_EQ(std::string(description.GetString(), description.GetStringLength()), text);

        // The same body goes through the game's own parser, so both readers must agree on the
        // text.
        BannerADS::Advert advert;
        ASSERT_TRUE(BannerADS::parseAdvert(body, advert)) << body;
        EXPECT_EQ(advert.description, text);
        EXPECT_FALSE(advert.imageByte.empty());
    }
}

TEST(StandinAnswers, AppNamesRoundTrip) {
    StandinServer server;
    server.setAppNames(awkwardTexts());
    // One icon more than there are names, so the fifth has none set and gets the fallback "app 5".
    server.setIconCount(static_cast<int>(awkwardTexts().size()) + 1);
    ASSERT_TRUE(server.start());
    const std::string body = get(server, "/goods/goodsinfo?platform=2");
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    ASSERT_FALSE(document.HasParseError()) << body;
    const rapidjson::Value& list = document["obj"]["7:新品上线"];
    ASSERT_TRUE(list.IsArray());
    ASSERT_EQ(list.Size(), awkwardTexts().size() + 1);
    // The list counts from 0 but names and icon paths from 1, so entry 0 has the picture 1.png.
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const rapidjson::Value& name = list[i]["name"];
        const std::string expected =
            i < awkwardTexts().size() ? awkwardTexts()[i] : "app " + std::to_string(i + 1);
        EXPECT_EQ(std::string(name.GetString(), name.GetStringLength()), expected);
        EXPECT_EQ(std::string(list[i]["image_path"].GetString()),
                  server.baseUrl() + "/goods/icon/" + std::to_string(i + 1) + ".png");
    }
}

}  // namespace
