// The parents' page says what this build sends over the network and when. A
// walk through every page, every outbound action passed through the parents'
// gate, two launches online and one offline, against the stand-in servers:
// every request the game made must be one the statement lists, at the time
// it says, and every request it lists must really be made.

#include <rapidjson/document.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/autoplay/AutoplayBot.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/ToParents.h"
#include "game/more/PromoPictures.h"
#include "game/more/VNHttpSingleton.h"
#include "game/more/VNMoreIconLayer.h"
#include "tools/standin/StandinServer.h"

namespace {

using Hit = tuppo::standin::StandinServer::Hit;
using When = ToParents::When;

// Sorts the requests the server has recorded into named phases. During the walk each endPhase call
// closes one phase and takes the hits that arrived since the previous one; nothing is judged until
// the walk is over, when the test compares the phases with the statement and with the icon paths
// read from the goods list.
class PrivacyWalk : public AutoplayBot {
protected:
    // The server's list keeps growing, so mark remembers how many hits were already handed out.
    // With mark at 12 and 15 hits recorded, the last three are returned and mark becomes 15. The
    // min keeps the start iterator inside the list should it ever be shorter than mark.
    std::vector<Hit> hitsSince(std::size_t& mark) {
        std::vector<Hit> all = session->server()->hits();
        std::vector<Hit> fresh(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return fresh;
    }

    // Lets requests in flight finish, and the pictures they brought be stored (real I/O, bounded
    // by wall time): idle for half a second, as icons are fetched one after another.
    void settle() {
        int idleFrames = 0;
        driver().stepUntilWithin(
            [&idleFrames] {
                const bool idle = eng::HttpClient::getInstance()->getPendingCount() == 0 &&
                                  PromoPictures::getInstance()->getPendingCount() == 0;
                // One busy frame throws the count back to zero, so the 30 idle frames must be
                // consecutive. A short gap between two icon downloads therefore doesn't pass for
                // the end of the work.
                idleFrames = idle ? idleFrames + 1 : 0;
                return idleFrames >= 30;
            },
            20.0);
        session->step(5);
    }

    // The paths of the icon addresses the goods list names, read from the list itself.
    std::set<std::string> listedIconPaths() {
        // Sends a goods list request of its own, so call it only after the last endPhase; earlier,
        // that request would be counted as one the game made. A failed, late or malformed reply
        // gives an empty set, which the test rejects before using it.
        std::string body;
        bool done = false;
        eng::HttpRequest* request = eng::HttpRequest::create();
        request->setRequestType(eng::HttpRequest::Type::GET);
        request->setUrl(session->promoServer() + "/goods/goodsinfo?platform=2");
        request->setResponseCallback([&](eng::HttpClient*, eng::HttpResponse* response) {
            if (response && response->isSucceed()) body = response->getResponseDataString();
            done = true;
        });
        eng::HttpClient::getInstance()->send(request);
        driver().stepUntilWithin([&done] { return done; }, 20.0);
        std::set<std::string> paths;
        rapidjson::Document doc;
        doc.Parse(body.c_str());
        if (!doc.IsObject() || !doc.HasMember("obj") || !doc["obj"].IsObject()) return paths;
        const rapidjson::Value& obj = doc["obj"];
        for (auto member = obj.MemberBegin(); member != obj.MemberEnd(); ++member) {
            if (!member->value.IsArray()) continue;
            for (const rapidjson::Value& item : member->value.GetArray()) {
                if (!item.IsObject() || !item.HasMember("image_path") || !item["image_path"].IsString())
                    continue;
                std::string address = item["image_path"].GetString();
                const std::size_t authority = address.find("://");
                const std::size_t path =
                    address.find('/', authority == std::string::npos ? 0 : authority + 3);
                if (path != std::string::npos) paths.insert(address.substr(path));
            }
        }
        return paths;
    }

    // Which line of the statement a request falls under; -1 for none.
    static int statedAs(const Hit& hit, const std::set<std::string>& icons) {
        const std::vector<ToParents::OutboundRequest>& stated = ToParents::outboundRequests();
        for (std::size_t i = 0; i < stated.size(); ++i) {
            if (hit.method != stated[i].method) continue;
            const std::string path = stated[i].path;
            // An entry with an empty path stands for the icons, whose paths are known only from
            // the goods list; other entries need an exact match. The first fitting entry wins, so
            // order matters if two could fit.
            if (path.empty() ? icons.count(hit.path) > 0 : hit.path == path) return static_cast<int>(i);
        }
        return -1;
    }

    struct Phase {
        std::string name;
        When when;  // what the statement allows during it
        std::vector<Hit> hits;
    };
    std::vector<Phase> phases;
    // Shared by successive endPhase calls; starting at 0 gives the first phase everything since
    // the server started.
    std::size_t mark = 0;

    // Settling comes first so that a request still in flight is booked to the phase that caused it
    // and not to the next one.
    void endPhase(const std::string& name, When when) {
        settle();
        phases.push_back(Phase{name, when, hitsSince(mark)});
    }
};

TEST_F(PrivacyWalk, TheStatementListsExactlyTheRequestsTheGameMakes) {
    ASSERT_NE(session->server(), nullptr) << "the stand-in server did not start";
    RecordingHost& host = session->host();
    GameApp& app = session->app();

    // 1. Launch, online: the goods list and its icons.
    ASSERT_TRUE(session->launchToHome());
    // The client can look idle before the list has been handled, so waiting for settle alone could
    // close the phase before the icons are asked for.
    ASSERT_TRUE(driver().stepUntilWithin(
        [] { return !VNHttpSingleton::getInstance()->getIconsArray().empty(); }, 20.0));
    settle();
    endPhase("launch", When::LaunchOnline);

    // 2. Every page that is not a promotion page, and the home's outbound buttons through the gate.
    app.startFlyGame(1);
    EXPECT_TRUE(reach("FlyGameScene", 120));
    // Five seconds at 60 frames each, time for the page to send something if it were going to;
    // this phase must end with no requests.
    session->step(5 * 60);
    app.gotoHome();
    ASSERT_TRUE(reach("HomeLayer"));
    app.gotoCards();
    reach("MemoryCard", 120);
    session->step(120);
    app.totalScore = 500;
    app.gotoHome();
    ASSERT_TRUE(reach("HomeLayer"));
    tapNode(home()->getChildByTag(HomeLayer::kDrawTag));
    session->step(30);
    if (TostLayer* price = dynamic_cast<TostLayer*>(driver().runningScene()->getChildByTag(100)))
        tapNode(price->buyItem);
    reach("ChooseDraw", 120);
    session->step(60);
    app.gotoHome();
    ASSERT_TRUE(reach("HomeLayer"));
    tapNode(home()->getChildByTag(HomeLayer::kParentsTag));
    ASSERT_TRUE(reach("ToParents", 120));
    session->step(30);
    shot("parents");
    backHome("the parents' page");
    tapNode(home()->getChildByTag(HomeLayer::kVideoTag));
    ASSERT_TRUE(passGate());
    VNMoreIconLayer* board = nullptr;
    // The cast is stored on each pass, so the loop leaves either the first board found or null,
    // which the assertion below catches.
    for (eng::Node* child : home()->getChildren())
        if ((board = dynamic_cast<VNMoreIconLayer*>(child))) break;
    ASSERT_NE(board, nullptr);
    board->menuItemSelected(board->getIconItem());
    ASSERT_TRUE(passGate());
    // Shows that the taps really got through the gate. Without these counts, buttons that did
    // nothing would also leave the phase without requests.
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 1u);
    EXPECT_EQ(host.countOf("sendMSG_toMore"), 1u);
    endPhase("pages", When::LaunchOnline);

    // 3. The more-apps page: its four banners; a banner and an app through the gate.
    app.toMoreGame();
    ASSERT_TRUE(reach("More", 60));
    More* more = layer<More>();
    std::vector<BannerADS*> banners;
    for (int i = 0; i < More::kBannerCount; ++i)
        for (eng::Node* node : eng::testing::TestDriver::findAllByTag(more, More::kFirstBannerTag + i))
            if (auto* banner = dynamic_cast<BannerADS*>(node)) banners.push_back(banner);
    ASSERT_EQ(banners.size(), 4u);
    driver().stepUntilWithin(
        [&] {
            for (BannerADS* banner : banners)
                if (!banner->getIsShow()) return false;
            return true;
        },
        20.0);
    session->step(60);
    tapNode(banners[0]);
    ASSERT_TRUE(passGate());
    more->downOne(0);
    ASSERT_TRUE(passGate());
    EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
    EXPECT_EQ(host.countOf("sendMSG_DownApp"), 1u);
    // Closed while still on the page, so the way home and the exit are measured separately.
    endPhase("more-apps", When::MorePage);
    backHome("the more-apps page");
    session->setExitAnswer(e2e::GameSession::ExitAnswer::Confirm);
    driver().pressBack();
    session->step(30);
    ASSERT_TRUE(session->hasEnded());
    endPhase("exit", When::LaunchOnline);

    // 4. The next launch, online: the list again, the icons from the cache.
    ASSERT_TRUE(session->restart());
    driver().stepUntilWithin([] { return !VNHttpSingleton::getInstance()->getIconsArray().empty(); }, 20.0);
    settle();
    endPhase("second launch", When::LaunchOnline);

    // 5. A launch offline: nothing.
    session->host().setAnswer("isNetWorkOk", false);
    ASSERT_TRUE(session->restart());
    session->step(120);
    endPhase("offline launch", When::LaunchOnline);

    const std::set<std::string> icons = listedIconPaths();
    ASSERT_FALSE(icons.empty());
    const std::vector<ToParents::OutboundRequest>& stated = ToParents::outboundRequests();
    std::map<int, int> seen;
    // Only parameter names are checked, not their values.
    const std::set<std::string> allowedParams = {"platform", "advs_pos", "time_stamp"};
    for (const Phase& phase : phases) {
        for (const Hit& hit : phase.hits) {
            const int line = statedAs(hit, icons);
            ASSERT_GE(line, 0) << "a request the statement does not list: " << hit.method << " " << hit.path
                               << " (" << phase.name << ")";
            EXPECT_EQ(stated[static_cast<std::size_t>(line)].when, phase.when)
                << hit.method << " " << hit.path << " made during " << phase.name;
            for (const auto& param : hit.params)
                EXPECT_EQ(allowedParams.count(param.first), 1u) << "the request carries " << param.first;
            ++seen[line];
        }
    }
    for (std::size_t i = 0; i < stated.size(); ++i)
        EXPECT_GT(seen[static_cast<int>(i)], 0)
            << "the statement lists a request never made: " << stated[i].stated;

    auto count = [&](const std::string& phase, const std::string& path) {
        int n = 0;
        for (const Phase& p : phases)
            if (p.name == phase)
                for (const Hit& hit : p.hits) n += hit.path == path;
        return n;
    };
    EXPECT_EQ(count("launch", "/goods/goodsinfo"), 1);
    EXPECT_EQ(count("second launch", "/goods/goodsinfo"), 1) << "at each launch while online";
    EXPECT_EQ(count("more-apps", "/advertise/fetchAdvertise"), 4) << "one per banner position";
    // The time check above looks only at hits that exist, and launch requests would pass it in
    // these phases, so their silence is checked separately. The names must match those given to
    // endPhase.
    for (const char* quiet : {"pages", "exit", "offline launch"}) {
        std::size_t n = 0;
        for (const Phase& p : phases)
            if (p.name == quiet) n = p.hits.size();
        EXPECT_EQ(n, 0u) << "requests during " << quiet;
    }
    std::size_t iconsFirst = 0, iconsSecond = 0;
    for (const Phase& p : phases)
        for (const Hit& hit : p.hits)
            if (icons.count(hit.path)) (p.name == "launch" ? iconsFirst : iconsSecond) += 1;
    EXPECT_EQ(iconsFirst, icons.size()) << "every listed icon is fetched once";
    EXPECT_EQ(iconsSecond, 0u) << "cached icons are not fetched again";
    collectErrors();
}

}  // namespace
