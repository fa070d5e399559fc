#pragma once

#include "engine/base/RefPtr.h"

namespace eng {
class Scene;
}

// The intro-movie front: holds the first scene while the host
// plays the intro movie, and runs it when the host reports the movie's end.
// One front at a time; sharePlayer() is null when no hand-over is pending.
class ANDROIDPlayMovie {
public:
    // The front keeps `scene` until it runs it.
    static ANDROIDPlayMovie* create(eng::Scene* scene);
    static ANDROIDPlayMovie* sharePlayer();
    // Sends "sendMSG_PlayVedio".
    static void PlayVideo();

    // Runs the held scene as the first scene, lets it go and deletes the front.
    void moviePlayEnd();

    eng::Scene* getScene() const { return _scene; }

private:
    explicit ANDROIDPlayMovie(eng::Scene* scene);
    ~ANDROIDPlayMovie();

    eng::RefPtr<eng::Scene> _scene;
};
