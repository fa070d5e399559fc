#include "tools/standin/StandinServer.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "engine/base/Base64.h"
#include "engine/base/Utf8.h"
#include "engine/render/Image.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace tuppo {
namespace standin {

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// 5 x 7 glyphs, one row per byte, high bit first of the low five.
const std::map<char, std::array<uint8_t, 7>>& glyphs() {
    // Bit 0x10 is the leftmost column and 0x01 the rightmost: the first row of '7' is 0x1f, a full
    // bar, and its second, 0x01, is one dot at the right. Only the characters listed can be drawn.
    static const std::map<char, std::array<uint8_t, 7>> table = {
        {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
        {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
        {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
        {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
        {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}},
        {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return table;
}

// An RGBA picture, four bytes per pixel, rows from the top without padding. The drawing methods
// overwrite pixels, alpha included, and do not blend. put() does no range check, so its callers
// must clip first.
class Canvas {
public:
    Canvas(int w, int h, Rgba fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {
        rect(0, 0, w, h, fill);
    }
    void rect(int x0, int y0, int w, int h, Rgba c) {
        // The loop bounds are cut to the canvas, so a rectangle partly or wholly outside draws
        // just its visible part, and a negative width or height draws nothing.
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) put(x, y, c);
    }
    void disc(int cx, int cy, int radius, Rgba c) {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= 0 && y >= 0 &&
                    x < width && y < height)
                    put(x, y, c);
    }
    // Text centred on (cx, cy) with square dots of `dot` pixels.
    void text(const std::string& s, int cx, int cy, int dot, Rgba c) {
        // A glyph is five dots wide and a sixth dot separates it from the next.
        const int advance = 6 * dot;
        // The gap after the last glyph is taken off before halving. "AD" with dot 6 centred on
        // (70, 112) is 2 * 36 - 6 = 66 pixels wide, so x starts at 37 and y at 112 - 21 = 91.
        int x = cx - (static_cast<int>(s.size()) * advance - dot) / 2;
        const int y = cy - 7 * dot / 2;
        for (char ch : s) {
            auto found = glyphs().find(ch);
            // A character without a glyph draws nothing but still takes up its advance, so the
            // centring above stays right.
            if (found != glyphs().end()) {
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (found->second[row] & (0x10 >> col))
                            rect(x + col * dot, y + row * dot, dot, dot, c);
            }
            x += advance;
        }
    }
    // The same picture, enlarged (nearest pixel) to w x h.
    Canvas enlarged(int w, int h) const {
        Canvas big(w, h, Rgba{0, 0, 0, 0});
        for (int y = 0; y < h; ++y) {
            // Rounds down, and since y is below h the result stays below height: enlarging 224
            // rows to 448 maps row 447 to 223. The 64-bit product keeps large sizes from
            // overflowing int.
            const int sy = static_cast<int>(static_cast<int64_t>(y) * height / h);
            for (int x = 0; x < w; ++x) {
                const int sx = static_cast<int>(static_cast<int64_t>(x) * width / w);
                const uint8_t* p = &pixels[(static_cast<std::size_t>(sy) * width + sx) * 4];
                big.put(x, y, Rgba{p[0], p[1], p[2], p[3]});
            }
        }
        return big;
    }
    std::vector<unsigned char> png() const {
        std::vector<unsigned char> out;
        auto* image = new eng::Image();
        std::vector<uint8_t> bytes(pixels.begin(), pixels.end());
        // If taking the pixels or encoding them fails, out stays empty, so an empty vector is how
        // callers see the failure.
        if (image->initWithRawData(bytes.data(), width, height)) {
            std::vector<uint8_t> encoded;
            if (image->encodePNG(encoded)) out.assign(encoded.begin(), encoded.end());
        }
        // Reached on success and failure alike; it gives up the reference obtained with new.
        image->release();
        return out;
    }

    int width, height;
    std::vector<uint8_t> pixels;

private:
    void put(int x, int y, Rgba c) {
        uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
};

// Picks a fixed colour for a seed, so the same tag or icon number gives the same picture in every
// run.
Rgba colourFor(const std::string& seed) {
    static const Rgba palette[] = {{0x4f, 0xa3, 0xe0, 255}, {0xf2, 0x8c, 0x38, 255}, {0x5c, 0xb8, 0x5c, 255},
                                   {0xc0, 0x6c, 0xd8, 255}, {0xe8, 0x5a, 0x6a, 255}, {0x3d, 0xb7, 0xa8, 255}};
    unsigned hash = 2166136261u;
    // Unsigned arithmetic wraps on overflow, which is well defined, and reading the bytes as
    // unsigned char keeps the result independent of the signedness of char.
    for (unsigned char c : seed) hash = (hash ^ c) * 16777619u;
    // The last digit picks the colour, so android1..4 always differ.
    char last = seed.empty() ? '0' : seed.back();
    // The hash counts only when the seed does not end in a digit. "android4" takes entry 4, while
    // a seed ending in 7 takes 7 % 6 = 1 and shares its colour with one ending in 1.
    unsigned index = (last >= '0' && last <= '9') ? static_cast<unsigned>(last - '0') : hash;
    return palette[index % (sizeof palette / sizeof palette[0])];
}

std::string digitsOf(const std::string& tag) {
    std::string digits;
    for (char c : tag)
        if (c >= '0' && c <= '9') digits += c;
    // Joins the digits from anywhere in the tag and keeps the first four: "a12b345" gives "1234",
    // and a tag without digits gives "0".
    return digits.empty() ? std::string("0") : digits.substr(0, 4);
}

// A tag that can appear in a file name and an address.
// The broken answers both endpoints can be switched to; true when `failure`
// is one of them and the response is filled. The two broken bodies are the
// endpoint's own (a document cut short, an "obj" of the wrong kind).
bool answerBroken(Failure failure, httplib::Response& response, const char* truncatedJson,
                  const char* wrongObjJson) {
    switch (failure) {
        case Failure::ServerError:
            response.status = 500;
            response.set_content("stand-in: switched to fail", "text/plain");
            return true;
        case Failure::MalformedJson:
            response.set_content(truncatedJson, "application/json");
            return true;
        case Failure::EmptyBody:
            response.set_content("", "application/json");
            return true;
        case Failure::ObjNotObject:
            response.set_content(wrongObjJson, "application/json");
            return true;
        // None, Slow and the endpoint-specific failures come here; the caller goes on to build its
        // own reply, changed where needed.
        default:
            return false;
    }
}

// Accepts 1 to 32 letters, digits, '_' or '-'. The /ads/ routes match the same characters, so the
// picture and page addresses built from an accepted tag lead back to this server. Widen both
// together.
bool plainTag(const std::string& tag) {
    if (tag.empty() || tag.size() > 32) return false;
    for (char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeMember(JsonWriter& writer, const char* key, const std::string& text) {
    writer.Key(key);
    const std::string valid = eng::Utf8::sanitized(text);
    // The length is passed along so that the writer does not stop at a zero byte inside the text.
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// Builds the complete advertisement reply. The writer does the quoting and escaping, so
// description and addresses can be passed in raw; picture is expected to be text already, such as
// Base64.
std::string advertAnswer(const char* code, const std::string& description, const std::string& href,
                         const std::string& url, const std::string& picture) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writeMember(writer, "code", code);
    writeMember(writer, "msg", "ok");
    writer.Key("obj");
    writer.StartObject();
    writeMember(writer, "description", description);
    writeMember(writer, "hrefUrl", href);
    writeMember(writer, "url", url);
    writeMember(writer, "imageByte", picture);
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// entries: name and icon address of each app.
std::string goodsAnswer(const char* code, const std::vector<std::pair<std::string, std::string>>& entries) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writeMember(writer, "code", code);
    writer.Key("obj");
    writer.StartObject();
    // The handler for /goods/goodsinfo spells this key by hand in its broken bodies, so a change
    // here has to be made there too.
    writer.Key("7:新品上线");
    writer.StartArray();
    for (const auto& entry : entries) {
        writer.StartObject();
        writeMember(writer, "name", entry.first);
        writeMember(writer, "image_path", entry.second);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Matches the whole text, case included. An unknown name returns false and leaves out as it was.
bool parseFailure(const std::string& text, Failure& out) {
    static const std::map<std::string, Failure> names = {
        {"none", Failure::None},
        {"500", Failure::ServerError},
        {"malformed", Failure::MalformedJson},
        {"code", Failure::CodeNotZero},
        {"obj", Failure::ObjNotObject},
        {"empty", Failure::EmptyBody},
        {"bad-base64", Failure::BadBase64},
        {"not-picture", Failure::NotAPicture},
        {"hostile-name", Failure::HostileName},
        {"slow", Failure::Slow},
        {"deep", Failure::DeepJson},
    };
    auto found = names.find(text);
    if (found == names.end()) return false;
    out = found->second;
    return true;
}

// The reverse of parseFailure(): a new Failure value needs the same spelling in both. The switch
// has no default, which lets compilers warn about a value left out; the final return covers a
// number outside the enum.
const char* failureName(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "none";
        case Failure::ServerError:
            return "500";
        case Failure::MalformedJson:
            return "malformed";
        case Failure::CodeNotZero:
            return "code";
        case Failure::ObjNotObject:
            return "obj";
        case Failure::EmptyBody:
            return "empty";
        case Failure::BadBase64:
            return "bad-base64";
        case Failure::NotAPicture:
            return "not-picture";
        case Failure::HostileName:
            return "hostile-name";
        case Failure::Slow:
            return "slow";
        case Failure::DeepJson:
            return "deep";
    }
    return "none";
}

// Keeps httplib.h out of the header, so code using StandinServer does not have to include it.
struct StandinServer::Impl {
    httplib::Server server;
};

StandinServer::StandinServer() : _impl(std::make_unique<Impl>()) {}

// Needed even if the caller never stopped the server: destroying a joinable std::thread ends the
// program, and the handlers hold this.
StandinServer::~StandinServer() {
    stop();
}

std::string StandinServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

void StandinServer::setAdsFailure(Failure failure) {
    std::lock_guard<std::mutex> lock(_mutex);
    _adsFailure = failure;
    // A general setting drops the overrides for single tags, so set the general failure first and
    // the tags after it.
    _tagFailures.clear();
}

void StandinServer::setAdsFailure(const std::string& tag, Failure failure) {
    std::lock_guard<std::mutex> lock(_mutex);
    _tagFailures[tag] = failure;
}

void StandinServer::setGoodsFailure(Failure failure) {
    std::lock_guard<std::mutex> lock(_mutex);
    _goodsFailure = failure;
}

void StandinServer::setIconFailure(Failure failure) {
    std::lock_guard<std::mutex> lock(_mutex);
    _iconFailure = failure;
}

void StandinServer::setSlowMs(int ms) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Taken up by requests that start waiting afterwards; a delay already running keeps its old
    // length.
    _slowMs = ms < 0 ? 0 : ms;
}

void StandinServer::setIconCount(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _iconCount = count < 0 ? 0 : count;
}

void StandinServer::setSameIcon(bool same) {
    std::lock_guard<std::mutex> lock(_mutex);
    _sameIcon = same;
}

void StandinServer::setAdvertText(const std::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    _advertText = text;
}

void StandinServer::setAppNames(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(_mutex);
    _appNames = names;
}

void StandinServer::setBannerSize(int width, int height) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The lower bound keeps a picture from having no pixels and the upper one limits memory: 8192
    // x 8192 at four bytes each is 268,435,456 bytes for one canvas.
    _bannerWidth = std::clamp(width, 1, 8192);
    _bannerHeight = std::clamp(height, 1, 8192);
}

void StandinServer::setIconSize(int width, int height) {
    std::lock_guard<std::mutex> lock(_mutex);
    _iconWidth = std::clamp(width, 1, 8192);
    _iconHeight = std::clamp(height, 1, 8192);
}

// Returns a copy made under the lock, because handlers may append to the list at the same time.
std::vector<StandinServer::Hit> StandinServer::hits() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _hits;
}

std::size_t StandinServer::countOf(const std::string& path) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::size_t n = 0;
    for (const Hit& hit : _hits)
        if (hit.path == path) ++n;
    return n;
}

// Delays a Slow reply on the calling handler's thread and returns at once for other failures. The
// caller must not hold _mutex, which is locked here and is not recursive.
void StandinServer::hold(Failure failure) {
    if (failure != Failure::Slow) return;
    std::unique_lock<std::mutex> lock(_mutex);
    // wait_for() releases the mutex while it sleeps, so setters and other requests carry on. The
    // predicate ignores spurious wake-ups and ends the wait early once stop() has set _stopping.
    _wake.wait_for(lock, std::chrono::milliseconds(_slowMs), [this] { return _stopping; });
}

namespace {

// Draws the banner at its base size; larger ones are made from it, so the coordinates here assume
// 448 x 224.
Canvas bannerCanvas(const std::string& tag) {
    constexpr int kBannerWidth = StandinServer::kBannerWidth, kBannerHeight = StandinServer::kBannerHeight;
    const Rgba base = colourFor(tag);
    Canvas canvas(kBannerWidth, kBannerHeight, base);
    const Rgba white{255, 255, 255, 255};
    const Rgba dark{40, 40, 60, 255};
    canvas.rect(0, 0, kBannerWidth, 10, white);
    canvas.rect(0, kBannerHeight - 10, kBannerWidth, 10, white);
    canvas.rect(0, 0, 10, kBannerHeight, white);
    canvas.rect(kBannerWidth - 10, 0, 10, kBannerHeight, white);
    canvas.disc(70, 112, 44, white);
    canvas.text("AD", 70, 112, 6, base);
    // The tag's number is centred right of the disc: for "android3" the single digit is 5 * 18 =
    // 90 pixels wide and starts at x = 225.
    canvas.text(digitsOf(tag), 270, 112, 18, dark);
    return canvas;
}

Canvas iconCanvas(int number) {
    constexpr int kIconSize = StandinServer::kIconSize;
    const std::string digits = std::to_string(number);
    // The number's last digit decides the colour, so icons 2 and 12 look alike apart from their
    // digits.
    const Rgba base = colourFor("icon" + digits);
    Canvas canvas(kIconSize, kIconSize, Rgba{0, 0, 0, 0});
    // Two crossing bars leave a 16-pixel square open at each corner, and the discs below round it
    // off. What they do not cover stays transparent from the initial fill.
    canvas.rect(16, 0, kIconSize - 32, kIconSize, base);
    canvas.rect(0, 16, kIconSize, kIconSize - 32, base);
    for (int cx : {16, kIconSize - 17})
        for (int cy : {16, kIconSize - 17}) canvas.disc(cx, cy, 16, base);
    canvas.disc(kIconSize / 2, kIconSize / 2, 50, Rgba{255, 255, 255, 255});
    // The digits shrink from two on to stay inside the white disc: two at dot 8 are 2 * 48 - 8 =
    // 88 pixels wide, while one at dot 11 is 55 wide and 77 high.
    canvas.text(digits, kIconSize / 2, kIconSize / 2, digits.size() > 1 ? 8 : 11, base);
    return canvas;
}

// Big pictures take a while to make: each one is made once per process.
std::vector<unsigned char> enlargedOnce(const std::string& key, int width, int height,
                                        const std::function<Canvas()>& make) {
    // Handlers can run on several threads, so the shared map has its own mutex. Entries are never
    // removed; each different key and size adds one.
    static std::mutex mutex;
    static std::map<std::string, std::vector<unsigned char>> made;
    // The size is part of the key, as in "banner:android1@896x448", so changing the served size
    // does not return an older picture.
    const std::string id = key + "@" + std::to_string(width) + "x" + std::to_string(height);
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = made.find(id);
        if (found != made.end()) return found->second;
    }
    // Drawn without the lock so that a big picture does not hold up requests for others. Two
    // threads may then draw the same one; the later store replaces it with an equal picture.
    std::vector<unsigned char> png = make().enlarged(width, height).png();
    std::lock_guard<std::mutex> lock(mutex);
    made[id] = png;
    return png;
}

}  // namespace

std::vector<unsigned char> StandinServer::bannerPicture(const std::string& tag, int width, int height) {
    // The base size skips both the enlargement and the cache and is drawn anew for each call.
    if (width == kBannerWidth && height == kBannerHeight) return bannerPicture(tag);
    // Capturing tag by reference is enough, since enlargedOnce() calls the function before it
    // returns and does not keep it.
    return enlargedOnce("banner:" + tag, width, height, [&tag] { return bannerCanvas(tag); });
}

std::vector<unsigned char> StandinServer::iconPicture(int number, int width, int height) {
    if (width == kIconSize && height == kIconSize) return iconPicture(number);
    return enlargedOnce("icon:" + std::to_string(number), width, height,
                        [number] { return iconCanvas(number); });
}

std::vector<unsigned char> StandinServer::bannerPicture(const std::string& tag) {
    return bannerCanvas(tag).png();
}

std::vector<unsigned char> StandinServer::iconPicture(int number) {
    return iconCanvas(number).png();
}

bool StandinServer::start(int port) {
    // A running server is left as it is, even when a different port is asked for.
    if (_port > 0) return true;
    httplib::Server& server = _impl->server;

    // Handlers take this lambda by value, because they go on running after start() has returned
    // and its locals are gone.
    auto record = [this](const httplib::Request& request) {
        Hit hit;
        hit.method = request.method;
        hit.path = request.path;
        // A map keeps one value per name, so of a repeated parameter the last one visited remains.
        for (const auto& param : request.params) hit.params[param.first] = param.second;
        std::lock_guard<std::mutex> lock(_mutex);
        _hits.push_back(hit);
    };

    auto advertise = [this, record](const httplib::Request& request, httplib::Response& response) {
        record(request);
        const std::string tag = request.get_param_value("advs_pos");
        Failure failure;
        int width, height;
        std::string description;
        {
            // Copies the settings in one go, so that one reply does not mix old and new values,
            // and frees the mutex before hold(), which locks it again.
            std::lock_guard<std::mutex> lock(_mutex);
            auto found = _tagFailures.find(tag);
            // An entry for the tag wins even if it is None, so one position can stay good while
            // the general failure is on.
            failure = found != _tagFailures.end() ? found->second : _adsFailure;
            width = _bannerWidth;
            height = _bannerHeight;
            description = _advertText;
        }
        hold(failure);
        if (failure == Failure::DeepJson) {
            // Never closed: a recursive parser goes all the way down before it finds out.
            response.set_content("{\"code\":\"0\",\"obj\":{\"description\":" + std::string(1000000, '['),
                                 "application/json");
            return;
        }
        // Comes after the deep reply but before the other failures: a bad tag gets code "2" even
        // when the endpoint is switched to status 500.
        if (!plainTag(tag)) {
            response.set_content("{\"code\":\"2\",\"msg\":\"unknown advs_pos\"}", "application/json");
            return;
        }
        const std::string base = baseUrl();
        std::string picture;
        std::string url = base + "/ads/" + tag + ".png";
        if (answerBroken(failure, response,
                         "{\"code\":\"0\",\"obj\":{\"url\":", "{\"code\":\"0\",\"obj\":\"advert\"}"))
            return;
        switch (failure) {
            case Failure::BadBase64:
                picture = "@@not*base64@@";
                break;
            case Failure::NotAPicture:
                picture = eng::Base64::encode(std::string("just some text, not a picture"));
                break;
            // None, Slow, CodeNotZero and HostileName keep a real picture, so only the delay, the
            // code or the address differs from a good reply.
            default:
                picture = eng::Base64::encode(bannerPicture(tag, width, height));
                break;
        }
        if (failure == Failure::HostileName) url = base + "/ads/../../settings.xml";
        // The rest of the reply stays complete, so a client has to look at the code itself to
        // notice the refusal.
        const char* code = failure == Failure::CodeNotZero ? "1" : "0";
        response.set_content(
            advertAnswer(code, description.empty() ? "Stand-in advertisement for " + tag : description,
                         base + "/ads/" + tag + ".html", url, picture),
            "application/json");
    };
    server.Post("/advertise/fetchAdvertise", advertise);
    server.Get("/advertise/fetchAdvertise", advertise);

    // Neither the failure settings nor setBannerSize() apply to this route. The pattern also
    // limits what reaches bannerPicture(), which does not check the tag.
    server.Get(R"(/ads/([A-Za-z0-9_-]+)\.png)",
               [record](const httplib::Request& request, httplib::Response& response) {
                   record(request);
                   std::vector<unsigned char> png = bannerPicture(request.matches[1]);  // the page's own size
                   response.set_content(std::string(png.begin(), png.end()), "image/png");
               });
    server.Get(R"(/ads/([A-Za-z0-9_-]+)\.html)", [record](const httplib::Request& request,
                                                          httplib::Response& response) {
        record(request);
        response.set_content(
            "<!doctype html><meta charset=\"utf-8\"><title>stand-in</title><p>Stand-in page of the "
            "banner " +
                std::string(request.matches[1]) + ".</p>",
            "text/html; charset=utf-8");
    });

    server.Get("/goods/goodsinfo", [this, record](const httplib::Request& request,
                                                  httplib::Response& response) {
        record(request);
        Failure failure;
        int count;
        bool same;
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            failure = _goodsFailure;
            count = _iconCount;
            same = _sameIcon;
            names = _appNames;
        }
        hold(failure);
        if (failure == Failure::DeepJson) {
            // 250,000 levels, under the list's size cap, never closed.
            response.set_content("{\"code\":\"0\",\"obj\":{\"7:新品上线\":" + std::string(250000, '['),
                                 "application/json");
            return;
        }
        if (answerBroken(failure, response, "{\"code\":\"0\",\"obj\":{\"7:新品上线\":[",
                         "{\"code\":\"0\",\"obj\":[]}"))
            return;
        // Another or a missing platform still gets the full list, but with code "1".
        const bool rightPlatform = request.get_param_value("platform") == "2";
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1; i <= count; ++i) {
            // Entries count from 1 and names from 0: with one name "A" and a count of 3 the list
            // reads "A", "app 2", "app 3". Names beyond the count are not used.
            const std::string name = i <= static_cast<int>(names.size())
                                         ? names[static_cast<std::size_t>(i - 1)]
                                         : "app " + std::to_string(i);
            // With same set, the names still differ and only the address repeats, so
            // countOf("/goods/icon/1.png") shows how often a client fetched it.
            entries.emplace_back(name, baseUrl() + "/goods/icon/" + std::to_string(same ? 1 : i) + ".png");
        }
        const char* code = failure == Failure::CodeNotZero || !rightPlatform ? "1" : "0";
        response.set_content(goodsAnswer(code, entries), "application/json");
    });

    // At most four digits match, so std::stoi() below cannot overflow. The number is not compared
    // with the icon count: icon 9999 is drawn on request.
    server.Get(R"(/goods/icon/(\d{1,4})\.png)",
               [this, record](const httplib::Request& request, httplib::Response& response) {
                   record(request);
                   Failure failure;
                   int width, height;
                   {
                       std::lock_guard<std::mutex> lock(_mutex);
                       failure = _iconFailure;
                       width = _iconWidth;
                       height = _iconHeight;
                   }
                   hold(failure);
                   // This route acts on ServerError, NotAPicture and, through hold(), Slow. With
                   // another failure set it serves the normal picture.
                   if (failure == Failure::ServerError) {
                       response.status = 500;
                       response.set_content("stand-in: switched to fail", "text/plain");
                       return;
                   }
                   if (failure == Failure::NotAPicture) {
                       response.set_content("not a picture", "image/png");
                       return;
                   }
                   std::vector<unsigned char> png = iconPicture(std::stoi(request.matches[1]), width, height);
                   response.set_content(std::string(png.begin(), png.end()), "image/png");
               });

    server.Get("/", [record](const httplib::Request& request, httplib::Response& response) {
        record(request);
        response.set_content(
            "Stand-in promotion server.\n"
            "POST /advertise/fetchAdvertise?advs_pos=TAG&time_stamp=N\n"
            "GET  /goods/goodsinfo?platform=2\nGET  /goods/icon/N.png\n",
            "text/plain");
    });

    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Clears what an earlier stop() left behind; otherwise hold() would return without delay.
        _stopping = false;
    }
    // bind_to_port() reports success as a bool and bind_to_any_port() returns the port, so both
    // are brought to one form: the bound port, or -1.
    int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
                         : server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return false;
    // Set before the thread starts, because handlers build their addresses from it through
    // baseUrl().
    _port = bound;
    _thread = std::thread([this] { _impl->server.listen_after_bind(); });
    // A stop() before the loop runs would be missed by it: wait until it serves.
    for (int i = 0; i < 5000 && !_impl->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Can be called repeatedly or without start(): the port and joinable checks then skip the work.
void StandinServer::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Changed under the mutex so that a handler about to wait in hold() cannot miss it between
        // testing the flag and going to sleep.
        _stopping = true;
    }
    // Comes before the join, which would otherwise last until the slow replies had served their
    // full delay.
    _wake.notify_all();
    if (_port > 0) _impl->server.stop();
    if (_thread.joinable()) _thread.join();
    // Reset only after the join, since handlers finishing their replies still read the port.
    _port = 0;
}

}  // namespace standin
}  // namespace tuppo
