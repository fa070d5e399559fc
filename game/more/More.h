#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"

class QRVAppInfo;

namespace eng {
class Scene;
}

// The more-apps page: a sideways strip of four web banners over a grid of
// fourteen app icons from "more/image/appinfodata.json". An icon asks the
// host to download or open its app; the home button and Back lead home.
class More : public eng::Layer, public eng::ScrollViewDelegate {
public:
    static eng::Scene* createScene();
    static More* create();
    ~More() override;
    bool init() override;

    void getAppinfos();
    void makeAppItem();
    void makeADSItem();
    void initSprites();
    void downOne(int index);
    void delayCallback();
    void scrollViewDidScroll(eng::ScrollView* view) override;

    void onEnter() override;
    void onExit() override;

    const std::vector<eng::RefPtr<QRVAppInfo>>& getAppinfoList() const { return _appinfos; }

    // The app list of the data file; empty for a parse error or no "appinfos" array.
    // Entries are autoreleased.
    static std::vector<QRVAppInfo*> parseAppinfos(const std::string& json);
    // What "sendMSG_DownApp" carries for an app, on one line:
    // {    "name":"…",    "url":"…",    "icon":"…"} with quotes, backslashes
    // and control characters inside the values escaped.
    static std::string describeApp(const QRVAppInfo& app);

    static constexpr int kScrollViewTag = 1000;
    static constexpr int kFirstBannerTag = 10;
    static constexpr int kFirstAppTag = 20;
    static constexpr int kAppCount = 14;
    static constexpr int kBannerCount = 4;

protected:
    More() = default;

    std::vector<eng::RefPtr<QRVAppInfo>> _appinfos;
    eng::Node* _adsContainer = nullptr;
};
