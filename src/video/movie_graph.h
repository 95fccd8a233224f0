// The movie player singleton, as far as the application layers use it so far: start-up, end,
// the pause request applied at its next update, and the per-frame update.
#pragma once

#include <cstdint>

namespace Prelk::Movie {

class MovieGraphDirectShow {
public:
    static MovieGraphDirectShow* GetInstance();

    virtual ~MovieGraphDirectShow() = default;
    virtual void Initialize() { initialized_ = true; }
    virtual void Terminate() { initialized_ = false; }
    // Takes effect at the next Update.
    virtual void RequestPause(bool pause) {
        pauseRequested_ = true;
        requestedPause_ = pause;
    }
    virtual bool IsPaused() const { return paused_; }
    virtual void Update() {
        if (pauseRequested_) paused_ = requestedPause_;
        pauseRequested_ = false;
    }

    bool IsInitialized() const { return initialized_; }
    bool IsPauseRequested() const { return pauseRequested_; }
    bool GetRequestedPause() const { return requestedPause_; }

private:
    bool initialized_ = false;
    bool pauseRequested_ = false;
    bool requestedPause_ = false;
    bool paused_ = false;
};

}  // namespace Prelk::Movie
