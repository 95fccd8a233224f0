// The console's "scene: NAME" line of a scene that starts, and the one listener told of it (the
// application points it at the display, whose scene screenshots count from that start).
#pragma once

#include <functional>

namespace Prelk::Event {

using SceneStartListener = std::function<void(const char* name)>;

// Prints "scene: NAME" and tells the listener, in that order.
void AnnounceSceneStart(const char* name);

// Replaces the listener (an empty one for none). Set before the scenes run, on the thread that
// runs them.
void SetSceneStartListener(SceneStartListener listener);

}  // namespace Prelk::Event
