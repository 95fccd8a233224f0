// The scene-start line and its listener.
#include "scene/scene_announce.h"

#include <cstdio>
#include <utility>

namespace Prelk::Event {
namespace {

SceneStartListener& Listener() {
    static SceneStartListener* listener = new SceneStartListener;  // scenes may start late in exit
    return *listener;
}

}  // namespace

void AnnounceSceneStart(const char* name) {
    std::printf("scene: %s\n", name);
    std::fflush(stdout);
    if (Listener()) Listener()(name);
}

void SetSceneStartListener(SceneStartListener listener) {
    Listener() = std::move(listener);
}

}  // namespace Prelk::Event
