#pragma once

// A grown-up's fingers on the game's own dialogs: the exit question and the
// parents' gate, answered by real taps on their buttons through the driver.

#include <string>

#include "game/app/ExitDialog.h"
#include "game/app/ParentsGate.h"
#include "game/app/ParentsGateLayer.h"
#include "support/TestDriver.h"

namespace gametest {

// Steps until the exit question is up and grown in (at most `frames`).
inline ExitDialog* waitForExitQuestion(eng::testing::TestDriver& d, int frames = 60) {
    d.stepUntil([] { return ExitDialog::current() && ExitDialog::current()->isReady(); }, frames);
    ExitDialog* dialog = ExitDialog::current();
    return dialog && dialog->isReady() ? dialog : nullptr;
}

inline ParentsGateLayer* waitForGate(eng::testing::TestDriver& d, int frames = 60) {
    d.stepUntil([] { return ParentsGateLayer::current() && ParentsGateLayer::current()->isReady(); }, frames);
    ParentsGateLayer* gate = ParentsGateLayer::current();
    return gate && gate->isReady() ? gate : nullptr;
}

inline bool answerExitQuestion(eng::testing::TestDriver& d, bool quit) {
    ExitDialog* dialog = waitForExitQuestion(d);
    if (!dialog) return false;
    d.tap(ModalDialog::screenCentre(quit ? dialog->yesItem : dialog->noItem));
    return true;
}

// Types `answer` on the gate's keypad and taps OK.
inline bool typeOnGate(eng::testing::TestDriver& d, const std::string& answer) {
    ParentsGateLayer* gate = waitForGate(d);
    if (!gate) return false;
    for (char digit : answer) d.tap(ModalDialog::screenCentre(gate->keyItem(digit - '0')));
    d.tap(ModalDialog::screenCentre(gate->keyItem(ParentsGateLayer::kSubmitKey)));
    return true;
}

// The right sum, or a near miss (one more).
inline bool answerGate(eng::testing::TestDriver& d, bool right) {
    ParentsGateLayer* gate = waitForGate(d);
    if (!gate) return false;
    const int sum = gate->gate().sum();
    return typeOnGate(d, std::to_string(right ? sum : sum + 1));
}

}  // namespace gametest
