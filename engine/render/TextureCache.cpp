/*
 * Loads pictures from files, decodes them, turns them into textures and keeps one texture per key
 * until it is dropped. A synchronous load decodes and uploads in one go; addImageAsync hands a job
 * to a worker, whose result goes back to the main thread, where finishJob uploads it and runs the
 * call-backs. The texture, stamp, call-back and pending tables belong to the main thread, while
 * _jobs and _quit are shared with the workers under _mutex. The cache holds one reference to each
 * texture, so a returned pointer is borrowed: retain it to keep it past a removal.
 */
#include "engine/render/TextureCache.h"

#include <sys/stat.h>

#include <functional>
#include <new>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureFormats.h"

#ifdef __EMSCRIPTEN__
extern "C" void tuppo_web_prefetch(const char* path, void (*done)(void*), void* arg);
#endif

namespace eng {

namespace {
TextureCache* g_instance = nullptr;

// Decoded images travel to the main thread in one of these so that a dropped
// queue (director torn down) still frees them.
using ImageHandle = std::shared_ptr<Image>;
// Takes over the reference the image was created with; the last copy of the handle gives it back.
// A null image is allowed and stands for a failed decode.
ImageHandle wrap(Image* image) {
    return ImageHandle(image, [](Image* i) {
        if (i) i->release();
    });
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!g_instance) {
        g_instance = new TextureCache();
        // Ties the cache's life to the Director's purge. The hook is added again with each new
        // instance, so a cache created after a purge is torn down by the next one.
        Director::getInstance()->addPurgeHook([] { TextureCache::destroyInstance(); });
    }
    return g_instance;
}

void TextureCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

TextureCache::TextureCache() : _alive(std::make_shared<bool>(true)) {}

// The order matters. Clearing the flag first turns closures still in the Director's queue into
// no-ops, and the workers must be joined before the mutex and queue they use are destroyed. A
// worker in the middle of a decode finishes it first, so this can block for that long.
TextureCache::~TextureCache() {
    *_alive = false;
    {
        // _quit is set under the lock so that a worker between testing its wait condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
        _jobs.clear();
    }
    _wake.notify_all();
    for (auto& worker : _workers) worker.join();
    for (auto& entry : _textures) entry.second->release();
}

std::string TextureCache::compressedPathOf(const std::string& path) {
    const std::string png = ".png";
    // The match is case-sensitive and needs a name before the extension: ".png" alone (4 <= 4) and
    // "a.PNG" both give an empty string, which loadPicture takes as "no copy".
    if (path.size() <= png.size() || path.compare(path.size() - png.size(), png.size(), png) != 0) return {};
    return path.substr(0, path.size() - png.size()) + ".astc";
}

// Static and free of cache members, because workers run it side by side. maxSide is not looked at
// when a compressed copy is used, so a caller that wants a reduced decode must pass compressed as
// false, as addImage does.
bool TextureCache::loadPicture(const std::string& path, bool headerOnly, bool compressed, int maxSide,
                               Image& image) {
    const std::string copy = compressed && !headerOnly ? compressedPathOf(path) : std::string();
    // Small pictures have no copy (it would not pay): that is no fault and costs no line.
    if (!copy.empty() && FileUtils::getInstance()->isFileExist(copy)) {
        Image header;
        // The PNG's header is read even when a copy exists, as its size is what the copy is
        // checked against. An unreadable PNG therefore fails the load whatever the state of the
        // copy.
        const bool sized = header.initWithImageFileHeader(path);
        if (!sized) return false;
        Data bytes;
        if (!FileUtils::getInstance()->getContents(copy, bytes)) {
            log("TextureCache: cannot read %s; loading the PNG", copy.c_str());
        } else if (!image.initWithAstcData(bytes.getBytes(), bytes.getSize())) {
            log("TextureCache: cannot use %s (%s); loading the PNG", copy.c_str(),
                image.getLastError().c_str());
        } else if (image.getWidth() != header.getWidth() || image.getHeight() != header.getHeight()) {
            log("TextureCache: %s is %d x %d, its picture %d x %d; loading the PNG", copy.c_str(),
                image.getWidth(), image.getHeight(), header.getWidth(), header.getHeight());
        } else {
            return true;
        }
    }
    const bool ok =
        headerOnly ? image.initWithImageFileHeader(path, maxSide) : image.initWithImageFile(path, maxSide);
    // Only pixels decoded from the file itself get here; compressed blocks returned above, since
    // they are stored premultiplied already.
    if (ok && !headerOnly && image.hasAlpha()) image.premultiplyAlpha();
    return ok;
}

std::string TextureCache::resolve(const std::string& path) const {
    return FileUtils::getInstance()->fullPathForFilename(path);
}

bool TextureCache::stampOf(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005 and two
    // writes within the same second can still differ. The cast comes before the multiplication,
    // which would overflow a 32-bit time_t.
    stamp.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.size = static_cast<long long>(info.st_size);
    return true;
}

void TextureCache::dropIfChanged(const std::string& key) {
    auto stamp = _stamps.find(key);
    // Without a stamp there is nothing to compare with, so textures stored under a caller's own
    // key stay as they are.
    if (stamp == _stamps.end()) return;
    FileStamp now;
    if (stampOf(key, now) && now == stamp->second) return;
    // Changed or gone: the next load reads the file as it is now.
    _stamps.erase(stamp);
    auto it = _textures.find(key);
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    return addImage(path, 0);
}

Texture2D* TextureCache::addImage(const std::string& path, int maxSide) {
    // A key given to addImage(Image*, key) need not be a file.
    dropIfChanged(path);
    auto direct = _textures.find(path);
    if (direct != _textures.end()) return direct->second;
    const std::string key = resolve(path);
    if (key.empty()) {
        log("TextureCache: %s not found", path.c_str());
        return nullptr;
    }
    dropIfChanged(key);
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;

    // Taken before the decode: if the file is rewritten while it is being read, the stamp is the
    // older one and the next addImage loads it again.
    FileStamp stamp;
    const bool stamped = stampOf(key, stamp);
    Image image;
    // A reduced decode asks for fewer pixels than the file has: the full-size copy does not serve.
    if (!loadPicture(key, !Texture2D::isGLAvailable(), maxSide <= 0 && TextureFormats::takesAstc(), maxSide,
                     image))
        return nullptr;
    Texture2D* texture = addImage(&image, key);
    if (texture && stamped) _stamps[key] = stamp;
    return texture;
}

// An existing texture under key wins and the image passed in is then ignored. The caller keeps
// ownership of image.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image || key.empty()) return nullptr;
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    Texture2D* texture = Texture2D::createWithImage(image);
    if (!texture && image->isCompressed()) {
        // The GL said it takes the format but refused these blocks: the picture itself.
        Image picture;
        // Both flags are false so that this reads the full PNG and cannot come back with the
        // refused blocks. It works only when key is a readable file path.
        if (loadPicture(key, false, false, 0, picture)) texture = Texture2D::createWithImage(&picture);
    }
    if (!texture) {
        log("TextureCache: cannot make a texture of %s", key.c_str());
        return nullptr;
    }
    // The cache's own reference, given back on removal or in the destructor; removeUnusedTextures
    // relies on it being exactly one.
    texture->retain();
    texture->setPath(key);
    _textures.emplace(key, texture);
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture2D*)> callback) {
    const std::string key = resolve(path);
    Director* director = Director::getInstance();
    auto alive = _alive;
    if (key.empty()) {
        log("TextureCache: %s not found", path.c_str());
        if (callback) {
            // Even a missing file reports through the queue and counts as pending until then, so
            // the caller gets its call-back in the same way on success and failure.
            ++_pending;
            director->performFunctionInMainThread([alive, callback] {
                if (!*alive) return;
                --g_instance->_pending;
                callback(nullptr);
            });
        }
        return;
    }
    dropIfChanged(key);
    auto found = _textures.find(key);
    if (found != _textures.end()) {
        if (callback) {
            Texture2D* texture = found->second;
            // The queued closure holds its own reference, as the texture may leave the cache
            // before the call-back runs. It is released even when the cache is gone by then.
            texture->retain();
            ++_pending;
            director->performFunctionInMainThread([alive, callback, texture] {
                if (*alive) {
                    --g_instance->_pending;
                    callback(texture);
                }
                texture->release();
            });
        }
        return;
    }

    auto inFlight = _callbacks.find(key);
    if (callback) ++_pending;
    // One decode serves all requests for a key: three calls for the same file before it is ready
    // make one job and three call-backs.
    if (inFlight != _callbacks.end()) {
        inFlight->second.push_back(std::move(callback));
        return;
    }
    // An empty call-back is stored too, because the entry itself marks the key as in flight.
    _callbacks[key].push_back(std::move(callback));
#ifdef __EMSCRIPTEN__
    // The browser build has one thread: the page fetches the bytes without
    // blocking, then the picture is decoded on the main thread.
    tuppo_web_prefetch(key.c_str(), &TextureCache::webFetched,
                       new WebFetch{key, !Texture2D::isGLAvailable(), _alive, director});
#else
    if (_workers.empty()) startWorkers();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The GL-dependent flags are read here on the main thread and travel with the job, so
        // workers need not ask for them.
        _jobs.push_back({key, key, !Texture2D::isGLAvailable(), TextureFormats::takesAstc()});
    }
    _wake.notify_one();
#endif
}

#ifdef __EMSCRIPTEN__
void TextureCache::webFetched(void* arg) {
    // Takes ownership of the WebFetch allocated in addImageAsync and frees it on every path, so
    // the page must call this no more than once per request.
    std::unique_ptr<WebFetch> fetch(static_cast<WebFetch*>(arg));
    if (!*fetch->alive) return;
    auto alive = fetch->alive;
    const std::string key = fetch->key;
    const bool headerOnly = fetch->headerOnly;
    fetch->director->performFunctionInMainThread([alive, key, headerOnly] {
        if (!*alive) return;
        auto* image = new (std::nothrow) Image();
        bool ok = image && (headerOnly ? image->initWithImageFileHeader(key) : image->initWithImageFile(key));
        if (ok && !headerOnly && image->hasAlpha()) image->premultiplyAlpha();
        ImageHandle handle = wrap(ok ? image : nullptr);
        if (!ok && image) image->release();
        FileStamp stamp;
        const bool stamped = stampOf(key, stamp);
        g_instance->finishJob(key, handle.get(), stamped, stamp);
    });
}
#endif

std::size_t TextureCache::addImagesNow(const std::vector<std::string>& paths) {
    struct Decode {
        std::string key;
        Image image;
        bool ok = false;
    };
    std::vector<std::unique_ptr<Decode>> decodes;
    std::size_t cached = 0;
    for (const std::string& path : paths) {
        const std::string key = resolve(path);
        if (key.empty()) {
            log("TextureCache: %s not found", path.c_str());
            continue;
        }
        if (_textures.count(key)) {
            ++cached;
            continue;
        }
        bool duplicate = false;
        // Two spellings can resolve to the same file; comparing resolved keys keeps it from being
        // decoded twice.
        for (const auto& d : decodes) duplicate = duplicate || d->key == key;
        if (!duplicate) {
            decodes.push_back(std::make_unique<Decode>());
            decodes.back()->key = key;
        }
    }
    const bool headerOnly = !Texture2D::isGLAvailable();
    const bool compressed = TextureFormats::takesAstc();
    auto decode = [headerOnly, compressed](Decode& d) {
        d.ok = loadPicture(d.key, headerOnly, compressed, 0, d.image);
    };
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: one after another.
    for (auto& d : decodes) decode(*d);
#else
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread decodes the first picture itself: three pictures need
    // two extra threads. std::ref is needed since std::thread would otherwise copy its arguments.
    for (std::size_t i = 1; i < decodes.size(); ++i) threads.emplace_back(decode, std::ref(*decodes[i]));
    if (!decodes.empty()) decode(*decodes[0]);
    // All decoding must end before the uploads below, which read the images and have to run on the
    // calling thread.
    for (auto& thread : threads) thread.join();
#endif
    for (auto& d : decodes)
        if (d->ok && addImage(&d->image, d->key)) ++cached;
    return cached;
}

void TextureCache::startWorkers() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number of cores is unknown.
    if (n == 0) n = 2;
    Director* director = Director::getInstance();
    for (unsigned i = 0; i < n; ++i) _workers.emplace_back([this, director] { workerLoop(director); });
}

void TextureCache::workerLoop(Director* director) {
    auto alive = _alive;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _quit || !_jobs.empty(); });
            // Quitting comes before any work left in the queue.
            if (_quit) return;
            // The job is moved out under the lock, and the slow decode then runs without it, so
            // other workers and addImageAsync are not held up.
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        FileStamp stamp;
        const bool stamped = stampOf(job.path, stamp);
        // Running out of memory here becomes a null image, which finishJob reports as a failed
        // load.
        auto* image = new (std::nothrow) Image();
        const bool ok = image && loadPicture(job.path, job.headerOnly, job.compressed, 0, *image);
        if (!ok && image) {
            image->release();
            image = nullptr;
        }
        ImageHandle handle = wrap(image);
        const std::string key = job.key;
        // Copying the handle into the closure keeps the image alive until the closure is
        // destroyed, whether or not it ever runs.
        director->performFunctionInMainThread([alive, key, handle, stamped, stamp] {
            if (*alive) g_instance->finishJob(key, handle.get(), stamped, stamp);
        });
    }
}

void TextureCache::finishJob(const std::string& key, Image* image, bool stamped, FileStamp stamp) {
    // If a synchronous load cached the key in the meantime, addImage returns that texture and its
    // stamp must stay: this job's stamp describes another read of the file.
    const bool fresh = _textures.find(key) == _textures.end();
    Texture2D* texture = image ? addImage(image, key) : nullptr;
    if (texture && fresh && stamped) _stamps[key] = stamp;
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    // The list is moved out and its entry erased before anything is called, because a call-back
    // may start another load and change _callbacks.
    std::vector<std::function<void(Texture2D*)>> callbacks = std::move(it->second);
    _callbacks.erase(it);
    if (texture) texture->retain();  // a call-back may remove it from the cache
    for (auto& callback : callbacks) {
        if (!callback) continue;
        --_pending;
        callback(texture);
    }
    if (texture) texture->release();
}

void TextureCache::unbindImageAsync(const std::string& path) {
    auto it = _callbacks.find(resolve(path));
    if (it == _callbacks.end()) return;
    for (auto& callback : it->second) {
        if (callback) {
            // The call-back is blanked but the entry stays, since the job is still in flight. A
            // new addImageAsync for the same key then joins that job instead of queueing a second
            // one.
            callback = nullptr;
            --_pending;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    for (auto& entry : _callbacks) {
        for (auto& callback : entry.second) {
            if (callback) {
                callback = nullptr;
                --_pending;
            }
        }
    }
}

// Tries the key as given first, for textures stored under a caller's own key, then as a path. It
// never loads anything and does not check whether the file changed.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    const std::string full = resolve(key);
    if (full.empty()) return nullptr;
    it = _textures.find(full);
    return it == _textures.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            it->second->release();
            // The stamp goes with the texture, and before the map entry, because the key is read
            // from that entry.
            _stamps.erase(it->first);
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    removeTexture(getTextureForKey(key));
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
    _stamps.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            _stamps.erase(it->first);
            // erase returns the next valid iterator; advancing the erased one would be undefined.
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t TextureCache::getTotalTextureBytes() const {
    std::size_t total = 0;
    for (const auto& entry : _textures) total += entry.second->getByteSize();
    return total;
}

}  // namespace eng
