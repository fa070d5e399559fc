#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {
class HttpClient;
class HttpResponse;
}  // namespace eng

// The more-apps board's icon downloader, one per process: fetches the goods
// server's list of newest apps and downloads their icons, one at a time, into
// "imageCache/" of the writable directory under the MD5 of their address.
// The board shows whatever `icons` holds, so it works offline with the icons
// of the last visit. Main thread only; completions arrive on the main thread.
class VNHttpSingleton : public eng::Ref {
public:
    static VNHttpSingleton* getInstance();
    // Drops the instance (tests, and a new writable directory); requests in
    // flight then complete into nothing.
    static void destroyInstance();
    ~VNHttpSingleton() override;

    std::vector<std::string> getIconsArray() const { return _icons; }
    std::string getImageIconFullPath(const std::string& name) const { return _cacheDirectory + name; }
    bool isFileExist(const std::string& name) const;
    static bool isDirectoryExist(const std::string& path);
    // Asks the host ("isNetWorkOk").
    static bool isNetworkOK();

    void downloadTheIcons();
    void downloadTheIconsImage();
    void getTheFilesList();
    void httpRequestCompleted(eng::HttpClient* sender, eng::HttpResponse* response);
    void httpRequestImageCompleted(eng::HttpClient* sender, eng::HttpResponse* response);

    // The rotation index of the board (the icon it shows next).
    unsigned int rotationIndex = 0;

    int isBusy() const { return _busy; }
    const std::string& getCacheDirectory() const { return _cacheDirectory; }
    const std::vector<std::string>& getCachedFiles() const { return _cachedFiles; }
    const std::vector<std::string>& getDownloadQueue() const { return _downloadQueue; }

    // The "image_path" of every entry of a goods-list answer, in order.
    // False when the answer is not an object with "code" "0", an object
    // "obj" and an array "obj"."7:新品上线" (entries without a string
    // "image_path" are skipped).
    static bool parseGoodsList(const std::string& body, std::vector<std::string>& imagePaths);
    // The cache name of an icon: lowercase MD5 hex of the address + ".png".
    static std::string iconFileName(const std::string& address);

    // Bounds of the icon cache; beyond them the oldest files go first. A list
    // names at most kMaxCachedIcons distinct icons that are fetched.
    static constexpr std::size_t kMaxCachedIcons = 32;
    static constexpr std::size_t kMaxCacheBytes = 16u * 1024u * 1024u;

private:
    VNHttpSingleton() = default;
    bool init();
    void send(const std::string& url, const std::string& tag, std::size_t maxBytes, bool list);
    // Removes the oldest cache files until the bounds hold (never `keep`).
    void trimTheCache(const std::string& keep);
    void reduceOversizedCachedIcons();

    std::string _writablePath;
    std::string _cacheDirectory;
    std::vector<std::string> _icons;
    std::vector<std::string> _cachedFiles;
    std::vector<std::string> _downloadQueue;
    int _busy = 0;
    bool _online = false;       // the network check at start-up
    bool _listHandled = false;  // a server list was read in this process
};
