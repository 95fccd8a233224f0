// The media stand-in's graph, interfaces, filters and pins.
#include "shim/media/media_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "shim/audio/audio_kit.h"
#include "shim/media/movie_file.h"
#include "shim/media/movie_stream.h"
#include "shim/win/host_path.h"

namespace Prelk::Media {

namespace {

MediaTestControl& Control() {
    static MediaTestControl control;
    return control;
}

// Filters and graphs enter this set in their constructors and leave it in their destructors. Pins
// and enumerators do not register, so GetLiveObjectCount leaves them out.
std::set<RefCounted*>& Live() {
    static std::set<RefCounted*> live;
    return live;
}

// Returned by reference so that the graph's constructor and destructor can reassign it. It holds
// no reference on the graph.
GraphBuilder*& LastGraph() {
    static GraphBuilder* graph = nullptr;
    return graph;
}

// Null gives an empty string. Each UTF-16 unit is converted by itself, so a character stored as a
// surrogate pair becomes two '?'.
std::string Narrow(const char16_t* text) {
    std::string out;
    // Paths are ASCII in the data; anything else becomes '?'.
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// A file that cannot be played is named on the console once, however often it is tried.
void NameUnplayable(const std::string& file, const std::string& why) {
    static std::set<std::string> named;
    if (!named.insert(file).second) return;
    std::printf("media: %s: not played: %s\n", file.c_str(), why.c_str());
    std::fflush(stdout);
}

}  // namespace

uint32_t RefCounted::Release() {
    // The count is copied first because refs_ no longer exists once the object has deleted itself.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Result Pin::QueryDirection(int32_t* direction) const {
    if (direction == nullptr) return kPointer;
    *direction = direction_;
    return kOk;
}

// Clears this end alone: the other pin still names this one until it is disconnected as well.
// kFalse means there was no peer.
Result Pin::Disconnect() {
    if (peer_ == nullptr) return kFalse;
    peer_ = nullptr;
    return kOk;
}

// Works on its own copy of the list with a reference on each pin, so the enumeration holds even if
// the filter goes away or gains pins meanwhile.
EnumPins::EnumPins(std::vector<Pin*> pins) : pins_(std::move(pins)) {
    for (Pin* pin : pins_) pin->AddRef();
}

EnumPins::~EnumPins() {
    for (Pin* pin : pins_) pin->Release();
}

Result EnumPins::Next(uint32_t count, Pin** pin, uint32_t* fetched) {
    // A count other than 1 is refused with the same code as a null pointer.
    if (pin == nullptr || count != 1) return kPointer;
    if (next_ >= pins_.size()) {
        *pin = nullptr;
        if (fetched != nullptr) *fetched = 0;
        return kFalse;
    }
    *pin = pins_[next_++];
    (*pin)->AddRef();
    if (fetched != nullptr) *fetched = 1;
    return kOk;
}

BaseFilter::BaseFilter() {
    Live().insert(this);
}

BaseFilter::~BaseFilter() {
    // Gives back the references taken by AddPin; a pin that someone else still holds outlives the
    // filter.
    for (Pin* pin : pins_) pin->Release();
    Live().erase(this);
}

Result BaseFilter::EnumPinsOf(EnumPins** out) {
    if (out == nullptr) return kPointer;
    *out = new EnumPins(pins_);
    return kOk;
}

void BaseFilter::AddPin(Pin* pin) {
    pin->AddRef();
    pins_.push_back(pin);
}

Result BaseFilter::WriteProperty(const char*, bool) {
    return kOk;
}

BaseVideoRenderer::BaseVideoRenderer(const char* classId, const char*, void*, Result* result)
    : classId_(classId != nullptr ? classId : "") {
    auto* input = new Pin(kPinInput);
    AddPin(input);
    // A new pin starts at one reference and AddPin makes it two; dropping the constructor's own
    // leaves the filter as sole owner.
    input->Release();
    if (result != nullptr) *result = kOk;
}

Result MediaControl::Run() {
    graph_->state = kStateRunning;
    if (graph_->stream_ != nullptr) graph_->stream_->Start();
    return kOk;
}

Result MediaControl::Pause() {
    // A paused graph keeps streaming: the picture at the position is ready when it runs again.
    graph_->state = kStatePaused;
    if (graph_->stream_ != nullptr) graph_->stream_->Start();
    return kOk;
}

Result MediaControl::Stop() {
    graph_->state = kStateStopped;
    if (graph_->stream_ != nullptr) graph_->stream_->Stop();
    // Discards sound already queued in the kit but keeps each track's fed count and the position,
    // so a later Run feeds on from there without pushing the same frames again.
    graph_->ClearSound();
    return kOk;
}

Result MediaControl::GetState(int32_t, int32_t* state) {
    if (state == nullptr) return kPointer;
    *state = graph_->state;
    // The true state has been written by now, even when the answer is kStateIntermediate. With the
    // counter at 2, two calls answer that and the third returns kOk.
    if (Control().intermediateStates > 0) {
        --Control().intermediateStates;
        return kStateIntermediate;
    }
    return kOk;
}

Result MediaSeeking::GetDuration(int64_t* duration) {
    if (duration == nullptr) return kPointer;
    *duration = graph_->duration;
    return kOk;
}

Result MediaSeeking::GetCurrentPosition(int64_t* position) {
    if (position == nullptr) return kPointer;
    // A failing scripted result is returned as it is and leaves the output untouched; a
    // non-failing one such as kFalse still ends in kOk.
    if (!Succeeded(Control().positionResult)) return Control().positionResult;
    *position = graph_->position;
    return kOk;
}

Result MediaSeeking::SetPositions(int64_t* current, uint32_t currentFlags, int64_t*, uint32_t) {
    if (current == nullptr) return kPointer;
    // Other flags, kSeekNoPositioning among them, change nothing and still return kOk. The stop
    // position is ignored.
    if (currentFlags == kSeekAbsolute) {
        // Records the request as given, before the clamp below: a seek to -5 is listed as -5 while
        // a decoded movie goes to 0.
        graph_->seeks.push_back(*current);
        if (graph_->stream_ != nullptr) {
            graph_->position = std::clamp<int64_t>(*current, 0, graph_->duration);
            graph_->stream_->Seek(graph_->position);
            // Comes after the position is set, because SeekSound reads it from the graph to place
            // each track.
            graph_->SeekSound();
        } else {
            graph_->position = *current;
        }
    }
    return kOk;
}

Result BasicAudio::PutVolume(int32_t level) {
    // An out-of-range level is refused before anything changes, so SoundVolume can rely on -10000
    // to 0, a gain of at most 1.
    if (level < -10000 || level > 0) return kFail;
    graph_->volume = level;
    for (auto& track : graph_->sounds_)
        AudioKit::SoundStreamSetVolume(track.stream, graph_->SoundVolume());
    return kOk;
}

uint32_t GraphPart::AddRef() {
    return graph_->AddRef();
}

// The interface is a member of the graph, so releasing the last reference through it destroys the
// interface too; don't touch it afterwards.
uint32_t GraphPart::Release() {
    return graph_->Release();
}

GraphBuilder::GraphBuilder() {
    Live().insert(this);
    LastGraph() = this;
}

GraphBuilder::~GraphBuilder() {
    // The streaming thread ends before the filters it feeds go.
    stream_.reset();
    // Sound streams are held by raw pointer, so clearing the vector alone would not destroy them.
    DropSound();
    for (BaseFilter* filter : filters_) filter->Release();
    Live().erase(this);
    // Destroying an older graph must not hide a newer one, so the pointer is cleared just when it
    // names this graph.
    if (LastGraph() == this) LastGraph() = nullptr;
}

Result GraphBuilder::QueryMediaControl(MediaControl** out) {
    if (out == nullptr) return kPointer;
    // The caller's reference is taken on the graph itself, which keeps the returned member alive
    // until the matching Release.
    AddRef();
    *out = &control_;
    return kOk;
}

Result GraphBuilder::QueryMediaSeeking(MediaSeeking** out) {
    if (out == nullptr) return kPointer;
    AddRef();
    *out = &seeking_;
    return kOk;
}

Result GraphBuilder::QueryBasicAudio(BasicAudio** out) {
    if (out == nullptr) return kPointer;
    AddRef();
    *out = &audio_;
    return kOk;
}

Result GraphBuilder::AddFilter(BaseFilter* filter, const char16_t*) {
    if (filter == nullptr) return kPointer;
    filter->AddRef();
    // The order of adding matters: RenderFile offers the movie to filters in this order and the
    // first renderer that accepts it wins.
    filters_.push_back(filter);
    return kOk;
}

Result GraphBuilder::RenderFile(const char16_t* path, const char16_t*) {
    if (path == nullptr) return kPointer;
    const std::string file = Narrow(path);
    // Noted before any check, so files that turn out to be missing or unplayable are listed too.
    rendered.push_back(file);
    MediaType type;
    std::memcpy(type.major, "vids", 4);
    std::memcpy(type.subtype, "YV12", 4);
    type.bitsPerPixel = 12;
    int64_t length = 0;
    std::unique_ptr<MovieStream> stream;
    // A scripted entry takes precedence over the disk, so no file needs to exist. It leaves stream
    // empty, which later marks the movie as having nothing to decode.
    auto scripted = Control().movies.find(file);
    if (scripted != Control().movies.end()) {
        type.width = scripted->second.width;
        type.height = scripted->second.height;
        length = scripted->second.duration;
    } else {
        const std::string host = Win::ResolveHostPath(file.c_str());
        std::error_code ec;
        // The error_code form reports a failed lookup as false instead of throwing, so a bad path
        // ends in kNotFound.
        if (!std::filesystem::is_regular_file(host, ec)) return kNotFound;
        std::string why;
        // A file rendered after the movie is a separate sound track of it.
        if (renderer != nullptr) {
            if (stream_ == nullptr) return kOk;  // a scripted movie plays no sound
            auto sound = std::make_unique<SoundDecoder>();
            if (!sound->OpenFile(host, &why)) {
                NameUnplayable(file, why);
                return kUnsupportedStream;
            }
            AddSoundTrack(std::move(sound));
            return kOk;
        }
        auto decoder = std::make_unique<MovieDecoder>();
        MoviePicture first;
        if (!decoder->OpenFile(host, &why)) {
            NameUnplayable(file, why);
            return kUnsupportedStream;
        }
        // A movie whose first picture cannot be decoded shows nothing: refused at once.
        const int got = decoder->Next(&first, &why);
        // Next gives 1 for a picture and 0 at the end of the stream; other values are failures
        // with their reason in why.
        if (got != 1) {
            NameUnplayable(file, got == 0 ? "no picture in the stream" : why);
            return kUnsupportedStream;
        }
        type.width = decoder->GetInfo().width;
        type.height = decoder->GetInfo().height;
        length = decoder->GetInfo().duration;
        // The picture decoded for the check is handed on with the decoder, which has already moved
        // past it; otherwise the movie would start at its second picture.
        stream = std::make_unique<MovieStream>(std::move(decoder), std::move(first));
    }
    for (BaseFilter* filter : filters_) {
        auto* video = dynamic_cast<BaseVideoRenderer*>(filter);
        // Filters that are not video renderers are skipped, and so is a check that answers
        // anything but kOk, kFalse included. After a passed check, a failing SetMediaType ends the
        // search without trying the next filter.
        if (video == nullptr || video->CheckMediaType(type) != kOk) continue;
        if (!Succeeded(video->SetMediaType(type))) return kTypeNotAccepted;
        renderer = video;
        duration = length;
        // Remembered before the move, which leaves stream empty.
        const bool decoded = stream != nullptr;
        stream_ = std::move(stream);
        position = 0;
        clockFrames_ = 0;
        clockTime_ = 0;
        delivered_ = 0;
        // Drops the tracks of a movie rendered earlier. The position is already 0 here, which
        // AddSoundTrack needs to start the new track at the beginning.
        DropSound();
        if (decoded) {
            // The movie's own sound, when it has one (a movie without sound is no fault).
            auto sound = std::make_unique<SoundDecoder>();
            std::string none;
            // The reason for a failure is discarded, and the movie plays on in silence.
            if (sound->OpenFile(Win::ResolveHostPath(file.c_str()), &none))
                AddSoundTrack(std::move(sound));
        }
        return kOk;
    }
    return kTypeNotAccepted;
}

Result GraphBuilder::StepClock(int32_t frames, int32_t perSecond) {
    if (stream_ == nullptr || frames < 0 || perSecond <= 0) return kFalse;
    // Frames are counted, not times added, so that 60 steps of 1/60 s are exactly a second.
    clockFrames_ += frames;
    // The whole count is converted at the current rate, so perSecond must stay the same between
    // calls: 60 frames at 60 are one second, but at 30 the same count reads as two.
    const int64_t now = clockFrames_ * kUnitsPerSecond / perSecond;
    if (state == kStateRunning) position = std::min(position + (now - clockTime_), duration);
    // Moves on in every state, so time that passes while paused or stopped is not added to the
    // position when the graph runs again.
    clockTime_ = now;
    if (state == kStateRunning) FeedSound();
    // Paused graphs deliver as well, so a seek made during a pause can show its picture, while
    // sound is fed only when running.
    if (state != kStateStopped) DeliverDue();
    return kOk;
}

void GraphBuilder::DeliverDue() {
    if (stream_ == nullptr || renderer == nullptr) return;
    stream_->TakeDue(position, [this](const MoviePicture& picture) {
        // The sample borrows the picture's bytes, so a renderer that needs them after the call
        // must copy them. Its result is ignored, and the picture counts as delivered either way.
        renderer->DoRenderSample(
            Sample{picture.yv12.data(), static_cast<uint32_t>(picture.yv12.size())});
        ++delivered_;
    });
}

float GraphBuilder::SoundVolume() const {
    // The level is in hundredths of a decibel, -10000 the silence.
    return volume <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
}

void GraphBuilder::AddSoundTrack(std::unique_ptr<SoundDecoder> decoder) {
    SoundTrack track;
    track.decoder = std::move(decoder);
    track.stream = AudioKit::SoundStreamCreate();
    AudioKit::SoundStreamSetVolume(track.stream, SoundVolume());
    // A track added in mid-movie begins at the current position rather than at 0, so it joins in
    // step: half a second in, start is kSoundRate / 2.
    track.start = position * kSoundRate / kUnitsPerSecond;
    if (position > 0) track.decoder->Seek(position);
    sounds_.push_back(std::move(track));
}

void GraphBuilder::FeedSound() {
    // The sound up to the playing position: the kit mixes it in the same frame, so what is heard
    // follows the game's clock as the pictures do.
    const int64_t target = position * kSoundRate / kUnitsPerSecond;
    for (SoundTrack& track : sounds_) {
        // start + fed is the frame the track has reached. Once it meets the target the loop stops,
        // so a paused position feeds nothing more.
        while (!track.ended && track.start + track.fed < target) {
            if (track.pendingAt >= track.pending.size()) {
                track.pending.clear();
                track.pendingAt = 0;
                std::string why;
                if (track.decoder->Next(&track.pending, &why) != 1) {
                    track.ended = true;  // the end, or sound that stops decoding: silence
                    break;
                }
                // Back to the loop's test instead of straight on, because a successful decode may
                // still have left pending empty.
                continue;
            }
            // Samples are interleaved in pairs, two floats to a frame. With 1024 values pending
            // and 24 used, 500 frames are left; if the target is 300 frames ahead, 300 are pushed,
            // pendingAt becomes 624 and 200 frames wait for the next step.
            const int64_t have = static_cast<int64_t>(track.pending.size() - track.pendingAt) / 2;
            const int64_t take = std::min(have, target - track.start - track.fed);
            AudioKit::SoundStreamPush(track.stream, track.pending.data() + track.pendingAt,
                                      static_cast<uint32_t>(take));
            track.pendingAt += static_cast<size_t>(take) * 2;
            track.fed += take;
        }
    }
}

// Queued, pending and counted sound all belong to the old position and go together; keeping fed,
// say, would make the track look ahead of the target and stay silent. Clearing ended lets a
// finished track play again after a seek back.
void GraphBuilder::SeekSound() {
    for (SoundTrack& track : sounds_) {
        AudioKit::SoundStreamClear(track.stream);
        track.decoder->Seek(position);
        track.pending.clear();
        track.pendingAt = 0;
        track.fed = 0;
        track.start = position * kSoundRate / kUnitsPerSecond;
        track.ended = false;
    }
}

void GraphBuilder::ClearSound() {
    for (SoundTrack& track : sounds_) AudioKit::SoundStreamClear(track.stream);
}

// Destroys the kit's streams first, while the entries still hold their pointers; the decoders then
// go with the entries.
void GraphBuilder::DropSound() {
    for (SoundTrack& track : sounds_) AudioKit::SoundStreamDestroy(track.stream);
    sounds_.clear();
}

// Links both ends without checking directions and takes no reference, so each pin must outlive the
// link to it.
Result GraphBuilder::Connect(Pin* out, Pin* in) {
    if (out == nullptr || in == nullptr) return kPointer;
    out->SetPeer(in);
    in->SetPeer(out);
    return kOk;
}

Result CreateFilterGraph(GraphBuilder** out) {
    if (out == nullptr) return kPointer;
    // On failure the output pointer is left as it was. On success the caller owns the single
    // reference a new graph starts with.
    if (Control().createGraphFails) return kFail;
    *out = new GraphBuilder();
    return kOk;
}

MediaTestControl& MediaTest() {
    return Control();
}

void ResetMediaTest() {
    // Resets the script alone: live graphs, the object count and the set of files already named on
    // the console are unaffected.
    Control() = MediaTestControl{};
}

GraphBuilder* GetLiveGraph() {
    return LastGraph();
}

int32_t GetLiveObjectCount() {
    return static_cast<int32_t>(Live().size());
}

// Goes straight to the renderer, past the stream, clock and delivered count, so it also serves
// scripted movies. The renderer's own result is returned, and kFail means that no graph is live or
// no movie has been connected.
Result DeliverSample(const std::vector<uint8_t>& bytes) {
    GraphBuilder* graph = LastGraph();
    if (graph == nullptr || graph->renderer == nullptr) return kFail;
    return graph->renderer->DoRenderSample(Sample{bytes.data(), static_cast<uint32_t>(bytes.size())});
}

}  // namespace Prelk::Media
