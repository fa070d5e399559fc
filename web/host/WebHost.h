#pragma once

#include <string>

#include "game/platform/Host.h"

// The host activity's part in a browser tab. Addresses arrive only after the
// game's own parents' gate, so they open at once, in a new tab (http and
// https; a store address is handed to the browser as it is). The photo
// button opens the page's file picker (images, camera where there is one);
// the picture goes to the drawing page as the desktop's dropped file does.
// The exit question's yes ends at home: a page cannot close itself.
class WebHost : public Host {
public:
    struct Options {
        // Where "sendMSG_toMore" and "sendMSG_showAD" lead (build settings).
        std::string moreAppsUrl;
        std::string videoUrl;
    };

    explicit WebHost(Options options);
    ~WebHost() override;

    static Options defaultOptions();
    // The host the page's call-ins reach (null when none is installed).
    static WebHost* current();

    bool callVoid(const char* name) override;
    bool callString(const char* name, const std::string& text) override;
    bool callStringInt(const char* name, const std::string& text, int value) override;
    bool callBool(const char* name, bool& result) override;

    // A picture chosen in the page's file picker (a file in the in-memory file system).
    void photoChosen(const std::string& path);

    // What may be opened: http, https and store ("market:") addresses.
    static bool isOpenableAddress(const std::string& address);
    // The "url" member of an app description of "sendMSG_DownApp".
    static std::string addressOfApp(const std::string& description);
    const std::string& lastAddress() const { return _lastAddress; }

private:
    void openAddress(const std::string& address, const char* what);
    void takePhoto();
    void endAtHome();

    Options _options;
    std::string _lastAddress;
    bool _waitingForPhoto = false;
};
