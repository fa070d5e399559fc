#pragma once

#include <functional>

#include "game/app/ModalDialog.h"

namespace eng {
class Label;
}

// The short loading moment before a page opens while its files are still
// arriving (the browser build fetches the asset folder after start-up). The
// page beneath holds still and takes no touches; a panel with the progress
// shows only if the wait is long enough to notice. Back gives up the wait and
// the page is not opened.
class PageWait : public ModalDialog {
public:
    static constexpr int kTag = 9103;
    // Waits shorter than this show nothing but the held page.
    static constexpr float kQuietSeconds = 0.3f;

    // Runs `open` now when every file is there; otherwise once they are, from a
    // wait over the running page. One wait at a time: a second page asked for
    // meanwhile is dropped (the first tap wins, as when a page opens at once).
    static void openWhenReady(std::function<void()> open);
    // The wait on the running scene, or null.
    static PageWait* current();

    void update(float dt) override;
    void onEnter() override;

protected:
    PageWait() = default;
    bool init() override;

private:
    static PageWait* create(std::function<void()> open);
    void showProgress();

    std::function<void()> _open;
    eng::Label* _percent = nullptr;
    float _waited = 0;
    bool _shown = false;
};
