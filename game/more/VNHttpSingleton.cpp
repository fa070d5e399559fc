#include "game/more/VNHttpSingleton.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/Md5.h"
#include "engine/render/Image.h"
#include "game/more/PromoServers.h"
#include "game/platform/JNItools.h"
#include "rapidjson/document.h"

namespace {

VNHttpSingleton* g_instance = nullptr;
// Instances dropped by destroyInstance() may still be kept alive by a request in flight.
std::vector<const VNHttpSingleton*> g_detached;

bool isDetached(const VNHttpSingleton* object) {
    return std::find(g_detached.begin(), g_detached.end(), object) != g_detached.end();
}

// Holds a reference for as long as the request's callback exists, so the
// reference goes away whether the callback runs or the client drops it.
struct Retainer {
    explicit Retainer(eng::Ref* ref) : object(ref) { object->retain(); }
    ~Retainer() { object->release(); }
    eng::Ref* object;
};

}  // namespace

VNHttpSingleton* VNHttpSingleton::getInstance() {
    if (!g_instance) {
        g_instance = new VNHttpSingleton();
        g_instance->init();
    }
    return g_instance;
}

void VNHttpSingleton::destroyInstance() {
    if (!g_instance) return;
    VNHttpSingleton* old = g_instance;
    g_instance = nullptr;
    if (old->getReferenceCount() > 1) g_detached.push_back(old);
    old->release();
}

VNHttpSingleton::~VNHttpSingleton() {
    g_detached.erase(std::remove(g_detached.begin(), g_detached.end(), this), g_detached.end());
}

bool VNHttpSingleton::init() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    _writablePath = files->getWritablePath();
    _cacheDirectory = _writablePath + "imageCache/";
    if (!isDirectoryExist(_cacheDirectory)) {
        ::mkdir(_cacheDirectory.c_str(), 0775);
    }
    getTheFilesList();
    if (isNetworkOK()) {
        eng::log("netwwork is ok!!!");
        downloadTheIcons();
    } else {
        _icons.insert(_icons.end(), _cachedFiles.begin(), _cachedFiles.end());
    }
    return true;
}

bool VNHttpSingleton::isFileExist(const std::string& name) const {
    struct stat info;
    return ::stat(getImageIconFullPath(name).c_str(), &info) == 0;
}

bool VNHttpSingleton::isDirectoryExist(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool VNHttpSingleton::isNetworkOK() {
    return JNItools::callJavaStaticGetbool("isNetWorkOk");
}

void VNHttpSingleton::getTheFilesList() {
    for (std::string name : eng::FileUtils::getInstance()->listFiles(_cacheDirectory)) {
        if (!name.empty() && name.back() == '/') name.pop_back();  // a directory
        std::printf("%s\n", name.c_str());
        if (name.size() > 10) _cachedFiles.push_back(name);
    }
    std::fflush(stdout);
}

void VNHttpSingleton::send(const std::string& url, const std::string& tag, std::size_t maxBytes, bool list) {
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->setRequestType(eng::HttpRequest::Type::GET);
    request->setUrl(url);
    request->setTag(tag);
    request->setConnectTimeoutMs(PromoServers::kConnectTimeoutMs);
    request->setTotalTimeoutMs(PromoServers::kTotalTimeoutMs);
    request->setMaxResponseSize(maxBytes);
    auto hold = std::make_shared<Retainer>(this);
    request->setResponseCallback([this, hold, list](eng::HttpClient* client, eng::HttpResponse* response) {
        if (isDetached(this)) return;
        if (list) {
            httpRequestCompleted(client, response);
        } else {
            httpRequestImageCompleted(client, response);
        }
    });
    eng::HttpClient::getInstance()->send(request);
}

void VNHttpSingleton::downloadTheIcons() {
    if (_busy) return;
    _busy = 1;
    send(PromoServers::goodsListUrl(), "List", PromoServers::kMaxListBytes, true);
}

bool VNHttpSingleton::parseGoodsList(const std::string& body, std::vector<std::string>& imagePaths) {
    imagePaths.clear();
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject()) return false;
    auto code = document.FindMember("code");
    if (code == document.MemberEnd() || !code->value.IsString() ||
        std::string(code->value.GetString()) != "0")
        return false;
    auto obj = document.FindMember("obj");
    if (obj == document.MemberEnd() || !obj->value.IsObject()) return false;
    auto list = obj->value.FindMember("7:新品上线");
    if (list == obj->value.MemberEnd() || !list->value.IsArray()) return false;
    for (const auto& entry : list->value.GetArray()) {
        if (!entry.IsObject()) continue;
        auto path = entry.FindMember("image_path");
        if (path == entry.MemberEnd() || !path->value.IsString()) continue;
        imagePaths.emplace_back(path->value.GetString(), path->value.GetStringLength());
    }
    return true;
}

std::string VNHttpSingleton::iconFileName(const std::string& address) {
    return eng::Md5::hexDigest(address) + ".png";
}

void VNHttpSingleton::httpRequestCompleted(eng::HttpClient* /*sender*/, eng::HttpResponse* response) {
    if (!response) return;
    if (!response->isSucceed()) {
        eng::log("error response: %s", response->getErrorBuffer());
        _busy = 0;
        return;
    }
    std::vector<std::string> addresses;
    // A malformed list keeps busy set: no further list request in this process.
    if (!parseGoodsList(response->getResponseDataString(), addresses)) return;
    for (const std::string& address : addresses) {
        eng::log("imagePath:%s", address.c_str());
        std::string name = iconFileName(address);
        eng::log("md5:%s", name.c_str());
        auto found = std::find(_cachedFiles.begin(), _cachedFiles.end(), name);
        if (found != _cachedFiles.end()) {
            eng::log("imagePath exist: %d %s ", static_cast<int>(found - _cachedFiles.begin()),
                     address.c_str());
            _icons.push_back(name);
            _cachedFiles.erase(found);
        } else {
            eng::log("imagePath download:%s", address.c_str());
            _downloadQueue.push_back(address);
        }
    }
    downloadTheIconsImage();
}

void VNHttpSingleton::downloadTheIconsImage() {
    if (_downloadQueue.empty()) {
        eng::log("image download over!!!");
        _busy = 0;
        return;
    }
    std::string address = _downloadQueue.front();
    eng::log("download image:%s", address.c_str());
    _downloadQueue.erase(_downloadQueue.begin());
    send(address, eng::Md5::hexDigest(address), PromoServers::kMaxIconBytes, false);
}

void VNHttpSingleton::httpRequestImageCompleted(eng::HttpClient* /*sender*/, eng::HttpResponse* response) {
    if (!response) return;
    if (response->isSucceed()) {
        const std::vector<char>& body = response->getResponseBytes();
        // Only pictures go into the cache: the board loads whatever is there.
        eng::Image* check = new eng::Image();
        bool picture = check->initWithImageData(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        check->release();
        const std::string name = response->getHttpRequest()->getTag() + ".png";
        const std::string path = _cacheDirectory + name;
        if (picture) {
            FILE* file = std::fopen(path.c_str(), "wb+");
            bool written = file && std::fwrite(body.data(), 1, body.size(), file) == body.size();
            if (file) written = std::fclose(file) == 0 && written;
            if (written) {
                _icons.push_back(name);
            } else {
                eng::log("error response: cannot write %s", path.c_str());
                std::remove(path.c_str());
            }
        } else {
            eng::log("error response: %s is not a picture", response->getHttpRequest()->getUrl().c_str());
        }
    } else {
        eng::log("error response: %s", response->getErrorBuffer());
    }
    downloadTheIconsImage();
}
