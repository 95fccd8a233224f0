// The movie graph player.
#include "video/movie_graph.h"

#include <cmath>
#include <string>

#include "input/em_input_device_manager.h"
#include "shim/media/media_graph.h"
#include "video/fpu_precision_guard.h"

namespace Prelk::Movie {

namespace {

// Plays a movie through a filter graph whose pictures end in the game's own renderer. Open builds
// the graph, connects the files and fills the status; Close takes it all down and also runs at the
// start of Open. Play, Stop, SetPaused and Seek act on the graph at once, while RequestPause
// leaves a flag for Update. Update, called once per game frame, moves the clock, restarts a
// looping movie and stores the position that GetStatus turns into seconds.
std::u16string Widen(const char* text) {
    std::u16string out;
    // The cast to unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9. A null text gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

// Clearing the field lets Close run twice, or on a player that Open only half built.
template <typename T>
void ReleaseField(T*& field) {
    if (field == nullptr) return;
    field->Release();
    field = nullptr;
}

}  // namespace

MovieGraphDirectShow* MovieGraphDirectShow::GetInstance() {
    static MovieGraphDirectShow instance;
    return &instance;
}

// A failure leaves the player closed, with any earlier movie gone. Both paths are copied, so the
// description need not outlive the call. Success does not start playback; that takes Play.
int32_t MovieGraphDirectShow::Open(const MovieOpenDescription& description) {
    FpuPrecisionGuard guard;
    Close();
    if (Media::CreateFilterGraph(&graph_) != Media::kOk || graph_ == nullptr) {
        graph_ = nullptr;
        return kMovieOpenNoGraph;
    }
    // These results are not checked, so the other methods test the fields for null before using
    // them.
    graph_->QueryMediaControl(&control_);
    graph_->QueryMediaSeeking(&seeking_);
    graph_->QueryBasicAudio(&audio_);
    Media::Result made = Media::kOk;
    renderer_ = new MovieTextureRenderer(nullptr, &made);
    if (made < 0) {
        // Until AddFilter succeeds, this reference is the player's own. It is released here
        // because Close only clears renderer_ without releasing it.
        renderer_->Release();
        renderer_ = nullptr;
        Close();
        return kMovieOpenNoRenderer;
    }
    if (graph_->AddFilter(renderer_, u"MovieTextureRenderer") != Media::kOk) {
        renderer_->Release();
        renderer_ = nullptr;
        Close();
        return kMovieOpenRendererRefused;
    }
    // From here the graph holds the renderer's only reference.
    renderer_->Release();
    const std::u16string path = Widen(description.path);
    // The renderer is already in the graph, so the movie's picture can be connected to it.
    const Media::Result rendered = graph_->RenderFile(path.c_str(), nullptr);
    if (!Media::Succeeded(rendered)) {
        Close();
        // Every failure has its own code; none of them reads as success.
        return rendered == Media::kNotFound ? kMovieOpenNotFound : kMovieOpenCannotRender;
    }
    // The sound joins the same graph, so it runs, pauses and seeks with the picture. Its result is
    // dropped: a missing sound file does not fail Open.
    if (description.secondPath != nullptr) {
        const std::u16string second = Widen(description.secondPath);
        graph_->RenderFile(second.c_str(), nullptr);
    }
    // The high-resolution audio output step needs the output filter, which nothing assigns.
    if (Eva::EmGetSpeakerConfiguration() > 5 && outputFilter_ != nullptr)
        outputFilter_->WriteProperty("_HIRESOUTPUT", true);
    const MovieVideoDescription& video = renderer_->GetDescription();
    status_.width = video.width;
    status_.height = video.height;
    status_.widthAndHalf = video.widthAndHalf;
    status_.textureWidth = video.textureWidth;
    status_.textureHeight = video.textureHeight;
    status_.left = video.left;
    status_.top = video.top;
    status_.right = video.right;
    status_.bottom = video.bottom;
    status_.currentTime = 0.0;
    // Stays 0 without a seeking interface.
    int64_t duration = 0;
    if (seeking_ != nullptr) seeking_->GetDuration(&duration);
    // The float rounds long durations: at one hour neighbouring values are 4096 units (about 0.4
    // ms) apart, small beside the 0.1 s margin in IsFinished.
    status_.duration = static_cast<double>(static_cast<float>(duration) * 1e-7f);
    loop_ = description.loop;
    position_ = 0;
    return kMovieOpenOk;
}

// The status, loop flag and position keep their last values until the next successful Open.
void MovieGraphDirectShow::Close() {
    // Must come first: once control_ is released, the graph can no longer be stopped here.
    Stop();
    ReleaseField(outputFilter_);
    ReleaseField(audio_);
    ReleaseField(seeking_);
    ReleaseField(control_);
    ReleaseField(graph_);
    // Releasing the graph released the filter with it.
    renderer_ = nullptr;
}

void MovieGraphDirectShow::Play(int32_t, int32_t) {
    if (control_ != nullptr) control_->Run();
}

void MovieGraphDirectShow::Stop() {
    if (control_ != nullptr) control_->Stop();
    OnStop(0, 0);
}

// Any flag but 1 runs the graph, so this also starts a stopped movie.
void MovieGraphDirectShow::SetPaused(int32_t flag) {
    if (control_ == nullptr) return;
    if (flag == 1)
        control_->Pause();
    else
        control_->Run();
}

void MovieGraphDirectShow::RequestPause(bool pause) {
    pauseRequestPending_ = 1;
    requestedPause_ = pause ? 1 : 0;
}

bool MovieGraphDirectShow::IsPaused() {
    if (control_ == nullptr) return false;
    int32_t state = Media::kStateStopped;
    // A state change still in progress counts as not paused.
    return control_->GetState(1, &state) == Media::kOk && state == Media::kStatePaused;
}

void MovieGraphDirectShow::Update() {
    // Movie time is game time: one frame of the game moves the graph's clock by one frame, so a
    // run without the frame limit plays a movie in as many frames as one with it.
    if (graph_ != nullptr) graph_->StepClock(1, kGameFramesPerSecond);
    // The wrap comes before the position is stored, so position_ already shows the start in the
    // frame that seeks back.
    if (loop_ != 0 && seeking_ != nullptr) {
        // A position that cannot be read says nothing about the end: a broken looping movie
        // is not sought every frame.
        int64_t position = 0;
        if (seeking_->GetCurrentPosition(&position) == Media::kOk && IsFinished()) Seek(0.0);
    }
    // While paused, or when the read fails, position_ keeps its last value.
    if (seeking_ != nullptr && !IsPaused()) {
        int64_t position = 0;
        if (seeking_->GetCurrentPosition(&position) == Media::kOk) position_ = position;
    }
    // The request is used up even when nothing is open or the state already matches. A resume
    // request acts only on a paused graph, so it cannot start a stopped movie.
    if (pauseRequestPending_ != 0) {
        pauseRequestPending_ = 0;
        const bool paused = IsPaused();
        if ((requestedPause_ != 0 && !paused) || (requestedPause_ == 0 && paused))
            SetPaused(requestedPause_);
    }
}

// The target is not clamped: 2.5 becomes 25000000 and -1.0 becomes -10000000. position_ follows at
// a later Update.
void MovieGraphDirectShow::Seek(double seconds) {
    if (seeking_ == nullptr) return;
    int64_t target = static_cast<int64_t>(seconds * kMediaUnitsPerSecond);
    int64_t none = 0;
    seeking_->SetPositions(&target, Media::kSeekAbsolute, &none, Media::kSeekNoPositioning);
}

bool MovieGraphDirectShow::IsFinished() {
    if (seeking_ == nullptr) return true;
    int64_t position = 0;
    if (seeking_->GetCurrentPosition(&position) != Media::kOk) return true;
    // The end counts from 0.1 s (1000000 units) early: with 10 s, position 98999999 is not
    // finished and 99000000 is. A movie of 0.1 s or less is finished at once.
    const double ahead = static_cast<double>(position + 1000000);
    return !(status_.duration * kMediaUnitsPerSecond > ahead);
}

int32_t MovieGraphDirectShow::AudioLevel(float level) {
    // Written as a negated test so that NaN also becomes 0.
    if (!(level > 0.0f)) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    // 0.5 gives -602.06, cut to -602. At 1e-5 the formula would reach -10000, so the floor below
    // continues it without a jump.
    if (level > 1e-5f) return static_cast<int32_t>(std::log10(level) * 2000.0f);
    return -10000;
}

// Without an open movie the level is dropped, not remembered, so it has to be set after Open.
void MovieGraphDirectShow::SetVolume(float level) {
    const int32_t audioLevel = AudioLevel(level);
    if (audio_ == nullptr) return;
    audio_->PutVolume(audioLevel);
}

// Returns the player's own status, which the next Open overwrites; the time moves only as Update
// stores positions.
MovieStatus* MovieGraphDirectShow::GetStatus() {
    status_.currentTime = static_cast<double>(static_cast<float>(position_) * 1e-7f);
    return &status_;
}

const MovieFrame* MovieGraphDirectShow::GetFrame(int32_t index) {
    return renderer_ != nullptr ? renderer_->GetFrame(index) : nullptr;
}

}  // namespace Prelk::Movie
