// The movie graph player: plays one movie file at a time through a media filter graph, the
// picture reaching the game as textures through its own video renderer and the sound through
// the graph's audio path. One function-static instance; the application initialises, updates
// and terminates it and requests pauses on focus changes, the movie control drives the rest.
// Main thread only.
#pragma once

#include <cstdint>

#include "video/movie_texture_renderer.h"

namespace Prelk::Media {
class GraphBuilder;
class MediaControl;
class MediaSeeking;
class BasicAudio;
class BaseFilter;
}  // namespace Prelk::Media

namespace Prelk::Movie {

struct MovieStatus {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthAndHalf = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    double currentTime = 0.0;  // seconds, refreshed by GetStatus
    double duration = 0.0;     // seconds, set by Open
};

// What Open is given: the loop flag, the movie path and an optional second path (a separate
// audio track); the other words are not read.
struct MovieOpenDescription {
    int32_t word0 = 0;
    int32_t word1 = 0;
    int32_t loop = 0;
    const char* path = nullptr;
    const char* secondPath = nullptr;
    int32_t word5 = 0;
    int32_t word6 = 0;
};

// Open's results: 0, or one code per failure.
inline constexpr int32_t kMovieOpenOk = 0;
inline constexpr int32_t kMovieOpenNoRenderer = -1;
inline constexpr int32_t kMovieOpenNoGraph = -2;
inline constexpr int32_t kMovieOpenRendererRefused = -3;
inline constexpr int32_t kMovieOpenNotFound = -7;
inline constexpr int32_t kMovieOpenCannotRender = -8;

inline constexpr double kMediaUnitsPerSecond = 10000000.0;
// The frames Update is called for in a second of game time.
inline constexpr int32_t kGameFramesPerSecond = 60;

class IMovieGraph {
public:
    virtual ~IMovieGraph() = default;
    virtual int32_t Initialize() = 0;
    virtual void Terminate() = 0;
    virtual int32_t ReservedQuery(int32_t) { return 0; }
    virtual int32_t ReservedCheck() { return 1; }
    virtual int32_t Open(const MovieOpenDescription&) { return 1; }
    virtual void Close() {}
    virtual void Play(int32_t, int32_t) {}
    virtual void Stop() {}
    virtual void SetPaused(int32_t) {}
    virtual void RequestPause(bool) {}
    virtual bool IsPaused() { return true; }
    virtual void Update() {}
    virtual void Seek(double) {}
    virtual bool IsFinished() { return true; }
    virtual void SetVolume(float) {}
    virtual void OnStop(int32_t, int32_t) {}
    virtual MovieStatus* GetStatus() = 0;
    virtual const MovieFrame* GetFrame(int32_t) { return nullptr; }
};

class MovieGraphDirectShow final : public IMovieGraph {
public:
    static MovieGraphDirectShow* GetInstance();

    MovieGraphDirectShow() = default;
    // Releases nothing: the engine's shut-down has terminated the player before.
    ~MovieGraphDirectShow() override = default;
    MovieGraphDirectShow(const MovieGraphDirectShow&) = delete;
    MovieGraphDirectShow& operator=(const MovieGraphDirectShow&) = delete;

    int32_t Initialize() override { return 1; }
    void Terminate() override { Close(); }
    int32_t Open(const MovieOpenDescription& description) override;
    void Close() override;
    void Play(int32_t, int32_t) override;
    void Stop() override;
    void SetPaused(int32_t flag) override;
    void RequestPause(bool pause) override;
    bool IsPaused() override;
    void Update() override;
    void Seek(double seconds) override;
    bool IsFinished() override;
    void SetVolume(float level) override;
    MovieStatus* GetStatus() override;
    const MovieFrame* GetFrame(int32_t index) override;

    // The audio level SetVolume hands the graph for a level (hundredths of a decibel).
    static int32_t AudioLevel(float level);

    // Inspection.
    bool IsOpen() const { return graph_ != nullptr; }
    bool IsPauseRequested() const { return pauseRequestPending_ != 0; }
    bool GetRequestedPause() const { return requestedPause_ != 0; }
    int64_t GetPosition() const { return position_; }
    int32_t GetLoop() const { return loop_; }
    MovieTextureRenderer* GetRenderer() const { return renderer_; }

private:
    Media::GraphBuilder* graph_ = nullptr;
    Media::MediaControl* control_ = nullptr;
    Media::MediaSeeking* seeking_ = nullptr;
    Media::BasicAudio* audio_ = nullptr;
    Media::BaseFilter* outputFilter_ = nullptr;  // never assigned; Close releases it when set
    MovieTextureRenderer* renderer_ = nullptr;   // the graph holds its only reference
    MovieStatus status_;
    int32_t loop_ = 0;
    int32_t pauseRequestPending_ = 0;
    int32_t requestedPause_ = 0;
    int64_t position_ = 0;
};

}  // namespace Prelk::Movie
