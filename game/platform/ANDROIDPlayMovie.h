#pragma once

namespace eng {
class Scene;
}

// The intro-movie front: holds the first scene (one reference) while the host
// plays the intro movie, and runs it when the host reports the movie's end.
// One front at a time; sharePlayer() is null when no hand-over is pending.
class ANDROIDPlayMovie {
public:
    // `scene` already carries the reference the front will drop.
    static ANDROIDPlayMovie* create(eng::Scene* scene);
    static ANDROIDPlayMovie* sharePlayer();
    // Sends "sendMSG_PlayVedio".
    static void PlayVideo();

    // Runs the held scene as the first scene, releases it and deletes the front.
    void moviePlayEnd();

    eng::Scene* getScene() const { return _scene; }

private:
    explicit ANDROIDPlayMovie(eng::Scene* scene) : _scene(scene) {}
    ~ANDROIDPlayMovie() = default;

    eng::Scene* _scene = nullptr;
};
