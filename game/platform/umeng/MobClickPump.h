#pragma once

namespace umeng {

// The SDK's per-frame pump: scheduled on the engine's scheduler for every
// frame (not paused), it hands the frame time to MobClickCpp::mainloop.
class MobClickPump {
public:
    static MobClickPump* getInstance();
    // Schedules the pump on the current Director's scheduler (again after a
    // Director was torn down and rebuilt).
    void start();
    void stop();
    bool isScheduled() const;

private:
    MobClickPump() = default;
};

}  // namespace umeng
