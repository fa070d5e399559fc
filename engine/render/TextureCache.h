#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

class Director;
class Image;
class Texture2D;

// Textures by key (the resolved file path, or a key the caller gives).
// Where the GL takes ASTC (TextureFormats), a picture "x.png" with a compressed copy
// "x.astc" beside it (written by the asset generator) is loaded from the copy: a quarter
// of the memory or less. A copy that is unreadable, cut short or of another size than
// the PNG is passed over with one log line, and the PNG is loaded.
// Main thread only, except for the decode workers of addImageAsync, which
// touch nothing but their own job; GL upload and the call-back run on the
// main thread through the Director's queue.
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();

    // Loads (or finds) the texture; null with a log line when the file is missing or bad.
    // A file that changed since it was loaded (modification time or size) is loaded
    // again: the new texture replaces the old one in the cache (nodes showing the old
    // one keep it).
    Texture2D* addImage(const std::string& path);
    // The same, with a JPEG larger than maxSide on a side decoded at a reduced size
    // (Image::initWithImageFile). A texture already cached is returned as it is.
    Texture2D* addImage(const std::string& path, int maxSide);
    // Uploads an already decoded image under key (or finds the cached one).
    Texture2D* addImage(Image* image, const std::string& key);
    // Decodes on the worker pool; the call-back gets the texture (null on failure) on the
    // main thread, at the start of a later frame. A cached texture calls back at the next frame.
    void addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback);
    // Loads the pictures that are not cached yet at once, decoding them side by side on
    // threads of their own and uploading them here: a synchronous load that costs about
    // the slowest picture rather than their sum. Returns how many are in the cache after.
    std::size_t addImagesNow(const std::vector<std::string>& paths);
    // The call-backs of pending loads for path (or all) are dropped; decoding may still finish.
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();
    // Async loads whose call-back has not run yet.
    std::size_t getPendingAsyncCount() const { return _pending; }

    // path is resolved the same way as in addImage.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops every texture only the cache holds (reference count 1).
    void removeUnusedTextures();

    std::size_t getCachedTextureCount() const { return _textures.size(); }
    // GPU bytes of the cached textures.
    std::size_t getTotalTextureBytes() const;
    // The compressed copy looked for beside a picture ("a/b.png" -> "a/b.astc"); empty for
    // other files.
    static std::string compressedPathOf(const std::string& path);
    // Decodes the picture at the resolved path: from its compressed copy when `compressed`
    // and the copy is sound, else from the file itself (header only, or a JPEG reduced to
    // maxSide, as Image does). False when the file itself cannot be read.
    static bool loadPicture(const std::string& path, bool headerOnly, bool compressed, int maxSide,
                            Image& image);
    // Workers in the decode pool (the machine's cores).
    std::size_t getWorkerCount() const { return _workers.size(); }

private:
    // What a file was when its texture was loaded.
    struct FileStamp {
        long long modified = 0;
        long long size = -1;
        bool operator==(const FileStamp& o) const { return modified == o.modified && size == o.size; }
    };
    struct Job {
        std::string key;
        std::string path;
        bool headerOnly = false;
        bool compressed = false;
    };
    // False when the file cannot be looked at (then it is never reloaded).
    static bool stampOf(const std::string& path, FileStamp& stamp);
    // Drops the cached texture of key when its file changed since it was loaded.
    void dropIfChanged(const std::string& key);
    TextureCache();
    ~TextureCache();
    std::string resolve(const std::string& path) const;
    void startWorkers();
    void workerLoop(Director* director);
    void finishJob(const std::string& key, Image* image, bool stamped, FileStamp stamp);
#ifdef __EMSCRIPTEN__
    // The browser build: the page has fetched a picture's bytes.
    struct WebFetch {
        std::string key;
        bool headerOnly;
        std::shared_ptr<bool> alive;
        Director* director;
    };
    static void webFetched(void* fetch);
#endif

    std::unordered_map<std::string, Texture2D*> _textures;
    std::unordered_map<std::string, FileStamp> _stamps;
    std::unordered_map<std::string, std::vector<std::function<void(Texture2D*)>>> _callbacks;
    std::size_t _pending = 0;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _quit = false;
    std::vector<std::thread> _workers;
    // Shared with jobs in flight so that a finished decode after destroyInstance is ignored.
    std::shared_ptr<bool> _alive;
};

}  // namespace eng
