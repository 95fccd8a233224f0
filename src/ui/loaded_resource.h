// A resource that loads in the background: Load starts it, each Poll lets it advance, and it
// completes on the first poll after it started unless it is held back (a slow disc, or a test
// keeping the scene waiting).
#pragma once

namespace Prelk::Game {

class LoadedResource {
public:
    void Load() {
        loading_ = true;
        loaded_ = false;
        ++loadCount_;
    }
    void Poll() {
        if (loading_ && !held_) {
            loading_ = false;
            loaded_ = true;
        }
    }
    void Unload() {
        loading_ = false;
        loaded_ = false;
    }
    // While held, a started load does not complete.
    void Hold(bool held) { held_ = held; }
    bool IsLoaded() const { return loaded_; }
    bool IsLoading() const { return loading_; }
    int GetLoadCount() const { return loadCount_; }

private:
    bool loading_ = false;
    bool loaded_ = false;
    bool held_ = false;
    int loadCount_ = 0;
};

}  // namespace Prelk::Game
