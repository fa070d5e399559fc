/*
 * Feeds frame times to the analytics clock through one shared object, whose address is the key for
 * scheduling, finding and removing the callback.
 */
#include "game/platform/umeng/MobClickPump.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "game/platform/umeng/MobClickCpp.h"

namespace umeng {

MobClickPump* MobClickPump::getInstance() {
    static MobClickPump pump;
    return &pump;
}

void MobClickPump::start() {
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    // Calling start again while the pump is scheduled changes nothing.
    if (scheduler->isUpdateScheduled(this)) return;
    scheduler->scheduleUpdate([](float dt) { MobClickCpp::mainloop(dt); }, this, 0, false);
}

void MobClickPump::stop() {
    eng::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

bool MobClickPump::isScheduled() const {
    return eng::Director::getInstance()->getScheduler()->isUpdateScheduled(this);
}

}  // namespace umeng
