// The promotion pages' outside JSON: the more-apps data file, the goods list
// and the advertisement answer. One input goes to all three parsers.
// Properties: never crashes; the app description sent to the host always
// has exactly its twelve structural quotes and no raw control characters;
// icon names are 32 hex digits + ".png"; a banner's cache name is always a
// plain picture file name; a decoded banner picture is PNG or JPEG, and what
// is stored of it fits the limits it was stored with. Run with a large
// -max_len (tools/test.sh): the answers are up to hundreds of kilobytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Image.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/PromoPictures.h"
#include "game/more/QRVAppInfo.h"
#include "game/more/VNHttpSingleton.h"

namespace {

void checkDescription(const std::string& text) {
    int quotes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) std::abort();
        if (text[i] == '\\') {
            if (++i >= text.size()) std::abort();  // a dangling escape
        } else if (text[i] == '"') {
            ++quotes;
        }
    }
    if (quotes != 12 || text.compare(0, 13, "{    \"name\":\"") != 0 || text.back() != '}') std::abort();
}

void checkCacheName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos) std::abort();
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) std::abort();
    }
    std::string ext =
        name.substr(name.find_last_of('.') == std::string::npos ? name.size() : name.find_last_of('.'));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (QRVAppInfo* app : More::parseAppinfos(text)) checkDescription(More::describeApp(*app));

    std::vector<std::string> paths;
    if (VNHttpSingleton::parseGoodsList(text, paths)) {
        for (const std::string& path : paths) {
            std::string name = VNHttpSingleton::iconFileName(path);
            if (name.size() != 36 || name.compare(32, 4, ".png") != 0) std::abort();
            for (int i = 0; i < 32; ++i)
                if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) std::abort();
        }
    } else if (!paths.empty()) {
        std::abort();
    }

    BannerADS::Advert advert;
    if (BannerADS::parseAdvert(text, advert)) {
        checkCacheName(BannerADS::cacheFileName(advert.url, "android1"));
        checkCacheName(BannerADS::cacheFileName(advert.url, advert.description));
        std::vector<unsigned char> picture;
        if (BannerADS::decodePicture(advert.imageByte, picture)) {
            eng::Image::Format format = eng::Image::detectFormat(picture.data(), picture.size());
            if (format != eng::Image::Format::PNG && format != eng::Image::Format::JPEG) std::abort();
            std::vector<unsigned char> stored;
            std::string note;
            if (PromoPictures::prepare(picture, 64, 32, stored, note)) {
                eng::Image* check = new eng::Image();
                if (!check->initWithImageData(stored.data(), stored.size()) || check->getWidth() > 64 ||
                    check->getHeight() > 32)
                    std::abort();
                check->release();
            }
        } else if (!picture.empty()) {
            std::abort();
        }
    }
    eng::AutoreleasePool::getInstance().clear();
    return 0;
}
