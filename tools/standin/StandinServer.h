#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tuppo {
namespace standin {

// What an endpoint answers instead of a good reply.
enum class Failure {
    None,
    ServerError,    // status 500
    MalformedJson,  // a body that is not JSON
    CodeNotZero,    // "code":"1"
    ObjNotObject,   // "obj" is a string
    EmptyBody,      // 200 with nothing in it
    BadBase64,      // advertisements: "imageByte" is not Base64
    NotAPicture,    // advertisements: Base64 of text; icons: a text body
    HostileName,    // advertisements: "url" ends in a name that would leave the picture folder
    Slow,           // the good reply, held back by the slow delay
    DeepJson,       // arrays nested 250,000 deep (goods list) or 1,000,000 deep (advertisement)
};

// "none", "500", "malformed", "code", "obj", "empty", "bad-base64",
// "not-picture", "hostile-name", "slow", "deep".
bool parseFailure(const std::string& text, Failure& out);
const char* failureName(Failure failure);

// A stand-in for the two promotion servers on 127.0.0.1 only: the
// advertising endpoint (one generated banner per position tag) and the goods
// list with its generated icon pictures. Every answer can be switched to a
// failure at run time.
//
//   POST|GET /advertise/fetchAdvertise?advs_pos=TAG&time_stamp=N
//   GET      /ads/TAG.png, /ads/TAG.html    the banner picture and its page
//   GET      /goods/goodsinfo?platform=2    the newest apps
//   GET      /goods/icon/N.png              icon N (1-based)
class StandinServer {
public:
    struct Hit {
        std::string method;
        std::string path;
        std::map<std::string, std::string> params;
    };

    StandinServer();
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // 0 picks a free port. False when the port cannot be bound.
    bool start(int port = 0);
    void stop();
    int port() const { return _port; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    void setAdsFailure(Failure failure);
    // Overrides the failure for one position tag.
    void setAdsFailure(const std::string& tag, Failure failure);
    void setGoodsFailure(Failure failure);
    void setIconFailure(Failure failure);
    void setSlowMs(int ms);
    // Icons in the goods list (default 5).
    void setIconCount(int count);
    // Every entry of the goods list names icon 1.
    void setSameIcon(bool same);
    // The advertisement's "description" (empty: "Stand-in advertisement for TAG")
    // and the names of the first apps of the goods list (the rest are "app N").
    void setAdvertText(const std::string& text);
    void setAppNames(const std::vector<std::string>& names);
    // The size of the pictures served (default kBannerWidth x kBannerHeight
    // and kIconSize x kIconSize): the same design, enlarged.
    void setBannerSize(int width, int height);
    void setIconSize(int width, int height);

    std::vector<Hit> hits() const;
    // Requests whose path is `path`.
    std::size_t countOf(const std::string& path) const;

    // The generated pictures (PNG), at their own size or enlarged to width x height.
    static std::vector<unsigned char> bannerPicture(const std::string& tag);
    static std::vector<unsigned char> iconPicture(int number);
    static std::vector<unsigned char> bannerPicture(const std::string& tag, int width, int height);
    static std::vector<unsigned char> iconPicture(int number, int width, int height);
    static constexpr int kBannerWidth = 448;
    static constexpr int kBannerHeight = 224;
    static constexpr int kIconSize = 160;

private:
    struct Impl;
    void hold(Failure failure);

    std::unique_ptr<Impl> _impl;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    Failure _adsFailure = Failure::None;
    std::map<std::string, Failure> _tagFailures;
    Failure _goodsFailure = Failure::None;
    Failure _iconFailure = Failure::None;
    int _slowMs = 3000;
    int _iconCount = 5;
    bool _sameIcon = false;
    std::string _advertText;
    std::vector<std::string> _appNames;
    int _bannerWidth = kBannerWidth, _bannerHeight = kBannerHeight;
    int _iconWidth = kIconSize, _iconHeight = kIconSize;
    std::vector<Hit> _hits;
};

}  // namespace standin
}  // namespace tuppo
