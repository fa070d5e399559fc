/*
 * Creates the autoreleased entries of the more-apps page; create returns null when allocation
 * fails.
 */
#include "game/more/QRVAppInfo.h"

#include <new>

QRVAppInfo* QRVAppInfo::create(const std::string& name, const std::string& icon, const std::string& url) {
    auto* info = new (std::nothrow) QRVAppInfo(name, icon, url);
    if (info) info->autorelease();
    return info;
}
