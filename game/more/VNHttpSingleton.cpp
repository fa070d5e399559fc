/*
 * Keeps a bounded directory of icons and the list of those the board may show. init reads and
 * trims the directory, then either offers the cached files at once when offline or requests the
 * goods list. The list answer moves known icons from _cachedFiles to _icons and queues the others,
 * which are fetched, stored and shown one after another until the queue is empty and _busy is
 * cleared. Callbacks hold a reference to the instance and do nothing once destroyInstance has
 * detached it.
 */
#include "game/more/VNHttpSingleton.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/Md5.h"
#include "engine/render/Image.h"
#include "game/more/PromoJson.h"
#include "game/more/PromoPictures.h"
#include "game/more/PromoServers.h"
#include "game/platform/JNItools.h"
#include "rapidjson/document.h"

namespace {

// Carries the reference of its creator, handed over by destroyInstance (none at exit).
VNHttpSingleton* g_instance = nullptr;
// Instances dropped by destroyInstance() may still be kept alive by a request in flight.
std::vector<const VNHttpSingleton*> g_detached;

// Compares addresses only, which works because the destructor takes its own address out of the
// list.
bool isDetached(const VNHttpSingleton* object) {
    return std::find(g_detached.begin(), g_detached.end(), object) != g_detached.end();
}

}  // namespace

VNHttpSingleton* VNHttpSingleton::getInstance() {
    if (!g_instance) {
        g_instance = new VNHttpSingleton();
        g_instance->init();
    }
    return g_instance;
}

// adopt takes over the global reference, so the instance dies at the end of this function unless a
// callback still holds it. Only in that case is it recorded as detached. Clearing g_instance lets
// the next getInstance start afresh.
void VNHttpSingleton::destroyInstance() {
    if (!g_instance) return;
    auto old = eng::RefPtr<VNHttpSingleton>::adopt(g_instance);
    g_instance = nullptr;
    if (old->getReferenceCount() > 1) g_detached.push_back(old);
}

// Without this, a later instance allocated at the same address would be taken for a detached one
// and its answers ignored.
VNHttpSingleton::~VNHttpSingleton() {
    g_detached.erase(std::remove(g_detached.begin(), g_detached.end(), this), g_detached.end());
}

// The order of the steps matters. The files are listed before the trim, which also strikes removed
// names from _cachedFiles. _online is set before the reductions start, because their callbacks
// read it. Oversized icons leave _cachedFiles before the offline branch copies it, so they are not
// shown until reduced.
bool VNHttpSingleton::init() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    _writablePath = files->getWritablePath();
    _cacheDirectory = _writablePath + "imageCache/";
    if (!isDirectoryExist(_cacheDirectory)) {
        ::mkdir(_cacheDirectory.c_str(), 0775);
    }
    getTheFilesList();
    trimTheCache("");
    _online = isNetworkOK();
    reduceOversizedCachedIcons();
    if (_online) {
        eng::log("netwwork is ok!!!");
        downloadTheIcons();
    } else {
        _icons.insert(_icons.end(), _cachedFiles.begin(), _cachedFiles.end());
    }
    return true;
}

void VNHttpSingleton::reduceOversizedCachedIcons() {
    // An older version cached icons at any size: each is reduced once, in the
    // background, and only counts as cached again when that is done.
    std::vector<std::string> oversized;
    // Names are collected first, because erasing from _cachedFiles inside this loop would
    // invalidate its iterator.
    for (const std::string& name : _cachedFiles) {
        if (!PromoPictures::fitsLimits(getImageIconFullPath(name), PromoPictures::Kind::Icon))
            oversized.push_back(name);
    }
    for (const std::string& name : oversized) {
        _cachedFiles.erase(std::remove(_cachedFiles.begin(), _cachedFiles.end(), name), _cachedFiles.end());
        const std::string path = getImageIconFullPath(name);
        PromoPictures::getInstance()->reduceInPlace(
            path, PromoPictures::Kind::Icon,
            [this, hold = eng::RefPtr<VNHttpSingleton>(this), name, path](bool stored) {
                // The held reference keeps the object alive, but a detached instance must not
                // touch files or lists any more.
                if (isDetached(this)) return;
                if (!stored) {
                    eng::log("imageCache: %s is not a usable picture, removed", name.c_str());
                    std::remove(path.c_str());
                } else if (!_online) {
                    // Offline no list will come to claim the icon, so it goes straight to the
                    // board.
                    if (std::find(_icons.begin(), _icons.end(), name) == _icons.end()) _icons.push_back(name);
                } else if (!_listHandled) {
                    // The list is still awaited; back in _cachedFiles, the icon can be found there
                    // instead of being downloaded again.
                    _cachedFiles.push_back(name);
                }
                // Otherwise the list came first and fetches the icon again if it still names it.
            });
    }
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

// Appends without clearing, so a second call would enter the names twice. Names of ten characters
// or fewer are ignored; icon names have 36, which is 32 hex digits and ".png".
void VNHttpSingleton::getTheFilesList() {
    for (std::string name : eng::FileUtils::getInstance()->listFiles(_cacheDirectory)) {
        if (!name.empty() && name.back() == '/') name.pop_back();  // a directory
        std::printf("%s\n", name.c_str());
        if (name.size() > 10) _cachedFiles.push_back(name);
    }
    std::fflush(stdout);
}

// Shared by list and icon requests; `list` selects the handler for the answer. For icons the tag
// is the MD5 of the address, from which the handler rebuilds the file name.
void VNHttpSingleton::send(const std::string& url, const std::string& tag, std::size_t maxBytes, bool list) {
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->setRequestType(eng::HttpRequest::Type::GET);
    request->setUrl(url);
    request->setTag(tag);
    request->setConnectTimeoutMs(PromoServers::kConnectTimeoutMs);
    request->setTotalTimeoutMs(PromoServers::kTotalTimeoutMs);
    request->setMaxResponseSize(maxBytes);
    // The request keeps the instance for as long as its callback exists, run or dropped.
    request->setResponseCallback([this, hold = eng::RefPtr<VNHttpSingleton>(this), list](
                                     eng::HttpClient* client, eng::HttpResponse* response) {
        if (isDetached(this)) return;
        if (list) {
            httpRequestCompleted(client, response);
        } else {
            httpRequestImageCompleted(client, response);
        }
    });
    eng::HttpClient::getInstance()->send(request);
}

// _busy covers the whole run, from the list request to the last icon, so a call during that time
// does nothing.
void VNHttpSingleton::downloadTheIcons() {
    if (_busy) return;
    _busy = 1;
    send(PromoServers::goodsListUrl(), "List", PromoServers::kMaxListBytes, true);
}

bool VNHttpSingleton::parseGoodsList(const std::string& body, std::vector<std::string>& imagePaths) {
    imagePaths.clear();
    rapidjson::Document document;
    if (!PromoJson::parse(document, body) || !document.IsObject()) return false;
    auto code = document.FindMember("code");
    // The code must be the string "0"; a numeric 0 is refused.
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

// A failed request clears _busy, so downloadTheIcons can be called again. Once a list is read,
// _busy stays set until downloadTheIconsImage finds the queue empty.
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
    // Set before the entries are handled: from now on a reduced icon no longer returns to
    // _cachedFiles, as nothing would pick it up there.
    _listHandled = true;
    std::vector<std::string> seen;
    // For a list A, B, A with A cached, A moves to _icons, B is queued, and the second A is
    // dropped because its name is already in `seen`.
    for (const std::string& address : addresses) {
        eng::log("imagePath:%s", address.c_str());
        std::string name = iconFileName(address);
        eng::log("md5:%s", name.c_str());
        // Each address once, and no more of them than the cache keeps.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        if (seen.size() >= kMaxCachedIcons) {
            eng::log("imagePath skipped, the list names more than %zu icons:%s", kMaxCachedIcons,
                     address.c_str());
            continue;
        }
        seen.push_back(name);
        if (std::find(_icons.begin(), _icons.end(), name) != _icons.end()) continue;  // shown already
        auto found = std::find(_cachedFiles.begin(), _cachedFiles.end(), name);
        if (found != _cachedFiles.end()) {
            eng::log("imagePath exist: %d %s ", static_cast<int>(found - _cachedFiles.begin()),
                     address.c_str());
            // A name moves from one list to the other, so what stays in _cachedFiles is what the
            // server's list has not named.
            _icons.push_back(name);
            _cachedFiles.erase(found);
            // Listed again: it is recent, the last to leave the cache.
            ::utime(getImageIconFullPath(name).c_str(), nullptr);
        } else {
            eng::log("imagePath download:%s", address.c_str());
            _downloadQueue.push_back(address);
        }
    }
    downloadTheIconsImage();
}

// Takes one address off the queue per call. A failed download, an answer that is no picture and a
// finished store each call it again, so one bad icon does not stop the rest.
void VNHttpSingleton::downloadTheIconsImage() {
    if (_downloadQueue.empty()) {
        eng::log("image download over!!!");
        _busy = 0;
        return;
    }
    // Copied before the erase, which would leave a reference to the front element pointing at
    // something else.
    std::string address = _downloadQueue.front();
    eng::log("download image:%s", address.c_str());
    _downloadQueue.erase(_downloadQueue.begin());
    send(address, eng::Md5::hexDigest(address), PromoServers::kMaxIconBytes, false);
}

void VNHttpSingleton::httpRequestImageCompleted(eng::HttpClient* /*sender*/, eng::HttpResponse* response) {
    if (!response) return;
    if (!response->isSucceed()) {
        eng::log("error response: %s", response->getErrorBuffer());
        downloadTheIconsImage();
        return;
    }
    const std::vector<char>& body = response->getResponseBytes();
    // The type is judged from the bytes themselves, so an error page delivered as a successful
    // answer is turned away here.
    const eng::Image::Format format =
        eng::Image::detectFormat(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (format != eng::Image::Format::PNG && format != eng::Image::Format::JPEG) {
        eng::log("error response: %s is not a picture", response->getHttpRequest()->getUrl().c_str());
        downloadTheIconsImage();
        return;
    }
    // Only whole pictures go into the cache, reduced to the icon limit, off
    // the main thread; the next download starts once this one is stored.
    const std::string name = response->getHttpRequest()->getTag() + ".png";
    // Name and address are copied into the callback, so it does not need the response when the
    // store finishes.
    const std::string url = response->getHttpRequest()->getUrl();
    PromoPictures::getInstance()->store(
        std::vector<unsigned char>(body.begin(), body.end()), PromoPictures::Kind::Icon,
        getImageIconFullPath(name),
        [this, hold = eng::RefPtr<VNHttpSingleton>(this), name, url](bool stored) {
            if (isDetached(this)) return;
            if (stored) {
                if (std::find(_icons.begin(), _icons.end(), name) == _icons.end()) _icons.push_back(name);
                // The trim runs after each stored icon, so the bounds are restored before the next
                // download; passing the name protects the newcomer.
                trimTheCache(name);
            } else {
                eng::log("error response: %s is not a usable picture", url.c_str());
            }
            downloadTheIconsImage();
        });
}

// Works from the directory rather than the lists, so files that neither list names count too. With
// 34 icons of 100000 bytes the total of 3400000 is within bounds but the count is not, and the two
// oldest go.
void VNHttpSingleton::trimTheCache(const std::string& keep) {
    struct Entry {
        std::string name;
        std::uintmax_t bytes;
        std::int64_t modified;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    for (std::string name : eng::FileUtils::getInstance()->listFiles(_cacheDirectory)) {
        if (name.size() <= 10 || name.back() == '/') continue;
        struct stat info;
        // A file that cannot be examined, or is not a regular file, is neither counted nor
        // removed.
        if (::stat(getImageIconFullPath(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Whole nanoseconds, so icons stored within the same second still sort by age; 5 s and 20
        // ns give 5000000020. Equal times fall back to the name, which keeps the order fixed.
        const std::int64_t modified =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        entries.push_back({name, static_cast<std::uintmax_t>(info.st_size), modified});
        total += static_cast<std::uintmax_t>(info.st_size);
    }
    // Oldest first out; the icon just stored stays.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    std::size_t count = entries.size();
    for (const Entry& entry : entries) {
        // Both bounds must hold before the loop stops, so a few large files can force removals
        // even when the count is low.
        if (count <= kMaxCachedIcons && total <= kMaxCacheBytes) break;
        if (entry.name == keep) continue;
        // A file that could not be removed still counts, and the next oldest is tried in its
        // place.
        if (std::remove(getImageIconFullPath(entry.name).c_str()) != 0) continue;
        eng::log("imageCache: %s removed to keep the cache within %zu icons and %zu bytes",
                 entry.name.c_str(), kMaxCachedIcons, kMaxCacheBytes);
        --count;
        total -= entry.bytes;
        // The name leaves both lists with its file, or the board would be offered an icon that is
        // no longer there.
        _icons.erase(std::remove(_icons.begin(), _icons.end(), entry.name), _icons.end());
        _cachedFiles.erase(std::remove(_cachedFiles.begin(), _cachedFiles.end(), entry.name),
                           _cachedFiles.end());
    }
}
