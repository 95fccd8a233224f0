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
    // success, else the player's failure code. A looping movie starts again at its end.
    int32_t Open(const char* path, int32_t audioTrack, float volume, int32_t x, int32_t y,
                 int32_t width, int32_t height, int32_t loop = 0);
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
    // area given to Open or SetRect (in the 2D layer's 1280 x 720), through the YUV picture
    // shader; nothing before the first frame. Full screen, the picture covers the view as the
    // display's aspect setting asks (FullScreenRect).
    void Render();
    void Draw(Eva::EmRenderView* view);
    void Draw(Eva::EmRenderView* view, bool fullScreen);
    // The area used when not full screen, in the 2D layer's 1280 x 720.
    void SetRect(float x, float y, float width, float height);

    // Where a full-screen movie goes on a view of `width` x `height` pixels: the aspect mode
    // (0 automatic, 1 4:3, 2 16:9, 3 16:10) and, for the automatic mode, the configured
    // resolution decide. {left, top, right, bottom} in pixels.
    struct Rect {
        float left, top, right, bottom;
    };
    static Rect FullScreenRect(int32_t width, int32_t height, int32_t aspectMode,
                               int32_t configuredWidth, int32_t configuredHeight);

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
