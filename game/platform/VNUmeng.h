#pragma once

// Analytics through the host (sendMSG_UmengAnalytics); the game's own pages
// report to umeng::MobClickCpp directly instead.
class VNUmeng {
public:
    static void event(const char* name);
    static void beginLogPageView(const char* name);
    static void endLogPageView(const char* name);
};
