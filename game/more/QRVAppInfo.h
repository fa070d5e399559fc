#pragma once

#include <string>

#include "engine/base/Ref.h"

// One app of the more-apps page: name shown under its icon, the icon
// reference and the download address handed to the host.
class QRVAppInfo : public eng::Ref {
public:
    // Autoreleased.
    static QRVAppInfo* create(const std::string& name, const std::string& icon, const std::string& url);

    const std::string& getName() const { return _name; }
    const std::string& getIcon() const { return _icon; }
    const std::string& getUrl() const { return _url; }

private:
    QRVAppInfo(const std::string& name, const std::string& icon, const std::string& url)
        : _name(name), _icon(icon), _url(url) {}

    const std::string _name;
    const std::string _icon;
    const std::string _url;
};
