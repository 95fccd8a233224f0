// The movie control the scenes play full-screen movies through; it forwards to the movie graph
// player. Open resolves the path through the search folders and, for audio track 1 or 2, adds
// the movie's separate English or Japanese audio file ("_E.wma", "_J.wma") as the second path.
#pragma once

#include <cstdint>
#include <string>

#include "video/movie_texture_renderer.h"

namespace Prelk::Eva {
class EmRenderView;
}

namespace Prelk::Movie {

class MovieControlWin32 {
public:
    // A new, closed control (null when none can be made).
    static MovieControlWin32* Create();
    // Stops and closes the player, and deletes the control.
    void Destroy();

    // Opens a movie with its audio track, volume (0..1) and the view area it plays into; 0 on
    // success, else the player's failure code.
    int32_t Open(const char* path, int32_t audioTrack, float volume, int32_t x, int32_t y,
                 int32_t width, int32_t height);
    void Close();
    void Play();
    // 1 pauses, anything else resumes.
    void SetPaused(int32_t flag);
    void Stop();
    void SetVolume(float volume);
    float GetVolume() const { return volume_; }
    // The newest frame's plane textures (null before the first frame).
    const MovieFrame* GetFrame() const;
    // Records the newest frame into the render system's view (Draw: into `view`), over the
    // area given to Open (in the 2D layer's 1280 x 720), through the YUV picture shader; nothing
    // before the first frame.
    void Render();
    void Draw(Eva::EmRenderView* view);

    bool IsOpen() const { return open_; }
    bool IsPlaying() const { return playing_; }
    // Seconds played.
    double GetPosition() const;
    // True once the movie has played to its end; a control without a movie is at its end.
    bool IsEnd() const;
    const std::string& GetPath() const { return path_; }
    const std::string& GetSecondPath() const { return secondPath_; }

private:
    MovieControlWin32() = default;
    ~MovieControlWin32() = default;

    bool open_ = false;
    bool playing_ = false;
    float volume_ = 1.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 1280.0f;
    float height_ = 720.0f;
    std::string path_;
    std::string secondPath_;
};

}  // namespace Prelk::Movie
