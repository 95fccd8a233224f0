// The movie control the logo and movie scenes play full-screen movies through. This platform has
// no movie decoder, so opening never succeeds: every file fails to open with kErrorCannotPlay,
// and the scenes treat the missing movie as one that is already over.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Movie {

class MovieControlWin32 {
public:
    static constexpr int32_t kErrorCannotPlay = -1;

    // A new, closed control (null when none can be made).
    static MovieControlWin32* Create();
    // Closes the control and deletes it.
    void Destroy();

    // Opens a movie with its audio track, volume rate (0..1) and the view area it plays into;
    // 0 on success, else the error.
    int32_t Open(const char* path, int32_t audioTrack, float volume, int32_t x, int32_t y,
                 int32_t width, int32_t height);
    void Close();
    void Play();
    void Stop();
    // Draws the current frame into the view.
    void Render();

    bool IsOpen() const { return open_; }
    bool IsPlaying() const { return playing_; }
    // Seconds played.
    double GetPosition() const { return 0.0; }
    // True once the movie has played to its end; a control without a movie is at its end.
    bool IsEnd() const { return !open_; }

private:
    MovieControlWin32() = default;
    ~MovieControlWin32() = default;

    bool open_ = false;
    bool playing_ = false;
    std::string path_;
};

}  // namespace Prelk::Movie
