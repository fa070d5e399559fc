#pragma once

#include <string>

// Kind of an analytics message routed through the host.
enum UMengEventType {
    umengEvent = 0,      // a custom event
    umengPageBegin = 1,  // a page view begins
    umengPageEnd = 2,    // a page view ends
};

// "sendMSG_UmengAnalytics" "(Ljava/lang/String;I)V"; a missing method is skipped silently.
void sendUmengMsg(std::string name, UMengEventType type);
