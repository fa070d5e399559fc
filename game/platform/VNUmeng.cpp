/*
 * Forwards analytics calls as a name and a type; a null name becomes an empty string, since
 * std::string cannot be built from null.
 */
#include "game/platform/VNUmeng.h"

#include "game/platform/sendUmengMsg.h"

void VNUmeng::event(const char* name) {
    sendUmengMsg(name ? name : "", umengEvent);
}

void VNUmeng::beginLogPageView(const char* name) {
    sendUmengMsg(name ? name : "", umengPageBegin);
}

void VNUmeng::endLogPageView(const char* name) {
    sendUmengMsg(name ? name : "", umengPageEnd);
}
