/*
 * Sends the name with the enum's number, or nothing when no host is installed.
 */
#include "game/platform/sendUmengMsg.h"

#include "game/platform/Host.h"

void sendUmengMsg(std::string name, UMengEventType type) {
    if (Host* host = Host::current())
        host->callStringInt("sendMSG_UmengAnalytics", name, static_cast<int>(type));
}
