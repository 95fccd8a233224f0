// The media stand-in: a filter graph with its control, seeking and basic-audio interfaces,
// filters and pins with reference counts, and the video renderer base class. Rendering a movie
// file opens it with the decoder (movie_file.h) and connects its YV12 pictures to the video
// renderer that accepts them; a streaming thread decodes ahead (movie_stream.h) and each step of
// the graph's clock hands the renderer the pictures due at the playing position. The clock is the
// game's: the game steps it once per frame (StepClock), so a movie plays the same on every run,
// throttled or not. A file that cannot be played fails as an unsupported stream and the console
// names it and the reason (once per file), a missing one fails as "not found". Tests may also
// script movies (`MediaTest().movies`: size and duration, samples delivered on request), results
// and the position read (a state change still in progress, a failing position read). The graph and
// its interfaces are used from one thread; the renderer receives samples on that thread too.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Prelk::AudioKit {
class SoundStream;
}

namespace Prelk::Media {

using Result = int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kFalse = 1;
inline constexpr Result kStateIntermediate = 0x00040237;
inline constexpr Result kFail = static_cast<Result>(0x80004005);
inline constexpr Result kPointer = static_cast<Result>(0x80004003);
inline constexpr Result kNotFound = static_cast<Result>(0x80040216);
inline constexpr Result kUnsupportedStream = static_cast<Result>(0x80040265);
inline constexpr Result kTypeNotAccepted = static_cast<Result>(0x8004022A);
inline constexpr bool Succeeded(Result r) { return r >= 0; }

// Filter states.
inline constexpr int32_t kStateStopped = 0;
inline constexpr int32_t kStatePaused = 1;
inline constexpr int32_t kStateRunning = 2;
// Pin directions.
inline constexpr int32_t kPinInput = 0;
inline constexpr int32_t kPinOutput = 1;
// Seeking flags.
inline constexpr uint32_t kSeekNoPositioning = 0;
inline constexpr uint32_t kSeekAbsolute = 1;

class RefCounted {
public:
    uint32_t AddRef() { return ++refs_; }
    // Deletes the object at 0.
    uint32_t Release();
    uint32_t GetRefCount() const { return refs_; }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    uint32_t refs_ = 1;
};

struct MediaType {
    char major[5] = {};    // "vids"
    char subtype[5] = {};  // "YV12"
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
};

// One delivered picture: the Y plane, then the V and U planes at half width and height.
struct Sample {
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
};

class Pin : public RefCounted {
public:
    explicit Pin(int32_t direction) : direction_(direction) {}
    Result QueryDirection(int32_t* direction) const;
    Pin* GetPeer() const { return peer_; }
    Result Disconnect();
    void SetPeer(Pin* peer) { peer_ = peer; }

private:
    int32_t direction_;
    Pin* peer_ = nullptr;
};

class EnumPins : public RefCounted {
public:
    explicit EnumPins(std::vector<Pin*> pins);
    ~EnumPins() override;
    // One pin at a time (with a reference for the caller): kOk, or kFalse at the end.
    Result Next(uint32_t count, Pin** pin, uint32_t* fetched);

private:
    std::vector<Pin*> pins_;
    size_t next_ = 0;
};

class BaseFilter : public RefCounted {
public:
    BaseFilter();
    ~BaseFilter() override;
    Result EnumPinsOf(EnumPins** out);
    // Test filters: set the pins (the filter holds one reference on each).
    void AddPin(Pin* pin);
    const std::vector<Pin*>& GetPins() const { return pins_; }
    // A property write through the filter's property bag.
    Result WriteProperty(const char* name, bool value);

private:
    std::vector<Pin*> pins_;
};

// The base class of video renderers: an input pin; the graph offers it the stream's media type
// and hands it every sample.
class BaseVideoRenderer : public BaseFilter {
public:
    // `result` (may be null) receives kOk.
    BaseVideoRenderer(const char* classId, const char* name, void* outer, Result* result);
    virtual Result CheckMediaType(const MediaType& type) = 0;
    virtual Result SetMediaType(const MediaType& type) = 0;
    virtual Result DoRenderSample(const Sample& sample) = 0;
    const std::string& GetClassId() const { return classId_; }

private:
    std::string classId_;
};

class GraphBuilder;
class MovieStream;
class SoundDecoder;

// The graph's interfaces share its reference count, as parts of one object.
class GraphPart {
public:
    explicit GraphPart(GraphBuilder* graph) : graph_(graph) {}
    uint32_t AddRef();
    uint32_t Release();

protected:
    GraphBuilder* graph_;
};

class MediaControl : public GraphPart {
public:
    using GraphPart::GraphPart;
    Result Run();
    Result Pause();
    Result Stop();
    Result GetState(int32_t timeoutMs, int32_t* state);
};

class MediaSeeking : public GraphPart {
public:
    using GraphPart::GraphPart;
    Result GetDuration(int64_t* duration);
    Result GetCurrentPosition(int64_t* position);
    Result SetPositions(int64_t* current, uint32_t currentFlags, int64_t* stop,
                        uint32_t stopFlags);
};

class BasicAudio : public GraphPart {
public:
    using GraphPart::GraphPart;
    Result PutVolume(int32_t level);
};

// A movie the stand-in can "decode".
struct ScriptedMovie {
    int32_t width = 0;
    int32_t height = 0;
    int64_t duration = 0;  // 100 ns units
};

class GraphBuilder : public RefCounted {
public:
    GraphBuilder();
    ~GraphBuilder() override;
    Result QueryMediaControl(MediaControl** out);
    Result QueryMediaSeeking(MediaSeeking** out);
    Result QueryBasicAudio(BasicAudio** out);
    // The graph holds one reference on each added filter.
    Result AddFilter(BaseFilter* filter, const char16_t* name);
    Result RenderFile(const char16_t* path, const char16_t* playList);
    Result Connect(Pin* out, Pin* in);
    // The graph's clock: `frames` more frames of `perSecond` a second. A running movie's position
    // moves on by that time (up to its duration); a running or paused one then hands the renderer
    // the pictures due. kFalse when the graph plays no decoded movie.
    Result StepClock(int32_t frames, int32_t perSecond);
    // Pictures handed to the renderer since the movie was rendered.
    int32_t GetDeliveredCount() const { return delivered_; }
    bool HasDecodedMovie() const { return stream_ != nullptr; }
    // The sound tracks that play with the movie: the movie file's own sound and each separate
    // sound file rendered after it. Each is a sound stream of the audio kit, fed while the graph
    // runs with the sound up to the playing position, at the graph's volume.
    int32_t GetSoundTrackCount() const { return static_cast<int32_t>(sounds_.size()); }

    // What the interfaces read and change.
    int32_t state = kStateStopped;
    int64_t position = 0;
    int64_t duration = 0;
    int32_t volume = 0;
    std::vector<int64_t> seeks;
    std::vector<std::string> rendered;
    BaseVideoRenderer* renderer = nullptr;  // the renderer the movie was connected to

private:
    MediaControl control_{this};
    MediaSeeking seeking_{this};
    BasicAudio audio_{this};
    std::vector<BaseFilter*> filters_;
    std::unique_ptr<MovieStream> stream_;
    int64_t clockFrames_ = 0;
    int64_t clockTime_ = 0;
    int32_t delivered_ = 0;

    struct SoundTrack {
        std::unique_ptr<SoundDecoder> decoder;
        AudioKit::SoundStream* stream = nullptr;
        std::vector<float> pending;  // decoded, not yet handed to the kit
        size_t pendingAt = 0;        // values of `pending` already handed
        int64_t fed = 0;             // frames handed since the position the track started at
        int64_t start = 0;           // that position, in frames
        bool ended = false;
    };
    std::vector<SoundTrack> sounds_;

    friend class MediaControl;
    friend class MediaSeeking;
    friend class BasicAudio;
    void DeliverDue();
    void AddSoundTrack(std::unique_ptr<SoundDecoder> decoder);
    void FeedSound();
    void SeekSound();
    void ClearSound();
    void DropSound();
    float SoundVolume() const;
};

// Creates a filter graph (with a reference for the caller).
Result CreateFilterGraph(GraphBuilder** out);

struct MediaTestControl {
    std::map<std::string, ScriptedMovie> movies;  // by host path, as RenderFile receives it
    bool createGraphFails = false;
    // GetState answers kStateIntermediate while this is non-zero (counted down per call).
    int32_t intermediateStates = 0;
    Result positionResult = kOk;  // what GetCurrentPosition answers
};
MediaTestControl& MediaTest();
void ResetMediaTest();
// The graph created last and still alive (null when none).
GraphBuilder* GetLiveGraph();
int32_t GetLiveObjectCount();
// Delivers one YV12 sample of the live graph's movie to its renderer.
Result DeliverSample(const std::vector<uint8_t>& bytes);

}  // namespace Prelk::Media
