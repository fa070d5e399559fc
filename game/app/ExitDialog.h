#pragma once

#include "game/app/ModalDialog.h"

// The exit question of the home screen, asked by the game itself on every
// host: "yes" sends the host "sendMSG_CloseApp" (the host closes the app its
// own way; a host without that message gets NativeCallIns::closeApp()), "no",
// the close button and the Back key close the dialog and play goes on.
class ExitDialog : public ModalDialog {
public:
    static constexpr int kTag = 9101;

    static ExitDialog* create();
    // Back on the home screen: the question over the running page (one at a
    // time). False, with a log line, when no page is showing.
    static bool show();
    // The exit question on the running scene, or null.
    static ExitDialog* current();

    // The player's answer (the buttons and the Back key come here).
    void answer(bool quit);

    eng::Node* yesItem = nullptr;
    eng::Node* noItem = nullptr;
    eng::Node* closeItem = nullptr;

protected:
    ExitDialog() = default;
    bool init() override;
    void onBack() override { answer(false); }
};
