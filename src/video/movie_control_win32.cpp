// The movie control over the movie graph player.
#include "video/movie_control_win32.h"

#include <new>

#include "engine/em_file_stream.h"
#include "engine/em_file_system.h"
#include "platform/afx_device.h"
#include "platform/afx_display.h"
#include "platform/afx_immediate_draw.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {

namespace {

// Plays one movie file through the shared graph player and records its current picture as a
// textured rectangle. Open resolves the path, works out an optional second sound file and passes
// both to the player; from then on open_ decides whether the other calls reach the player or do
// nothing. Draw fetches the player's frame and records it under the movie's own sort key, either
// in the control's rectangle or in one fitted to the full screen. It borrows the view's render
// state and the immediate-drawing buffers, and hands them back before it returns.
constexpr size_t kResolvedBytes = 256;

// The path the search folders find (the path as given when nothing does).
std::string Resolve(const char* path) {
    // Zero-filled, so an empty first byte afterwards means that no folder had the file. The stream
    // is opened only to learn the path and is closed again at once.
    char resolved[kResolvedBytes] = {};
    if (Eva::IEmFileStream* stream = Eva::EmFileOpen(path, Eva::kEmFileOpenRead, 0, resolved)) {
        stream->Close();
        delete stream;
    }
    return resolved[0] != 0 ? std::string(resolved) : std::string(path);
}

// Track 1 turns intro.wmv into intro_E.wma and track 2 into intro_J.wma. Any other track, or a
// path without a lower-case .wmv, gives an empty string, which Open passes on as no second file.
std::string AudioTrackPath(const std::string& path, int32_t track) {
    if (track != 1 && track != 2) return {};
    const size_t at = path.rfind(".wmv");
    if (at == std::string::npos) return {};
    std::string second = path;
    second.replace(at, 4, track == 1 ? "_E.wma" : "_J.wma");
    return second;
}

// There is a single player instance behind every control, so the callers check open_ first: a
// control that has opened nothing must not stop or change what is playing.
MovieGraphDirectShow* Player() {
    return MovieGraphDirectShow::GetInstance();
}

// The immediate-drawing set that turns the Y, U and V planes on samplers 0 to 2 into colour.
constexpr uint32_t kYuvShaderSet = 6;
constexpr uint32_t kMovieLayer = 3;
constexpr uint32_t kMovieSubGroup = 12;
// The 2D layer's reference size the control's rectangle is given in.
constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;

}  // namespace

MovieControlWin32* MovieControlWin32::Create() {
    return new (std::nothrow) MovieControlWin32();
}

// The object deletes itself, so it has to come from Create, and the pointer is dead after this
// call.
void MovieControlWin32::Destroy() {
    Stop();
    Close();
    delete this;
}

int32_t MovieControlWin32::Open(const char* path, int32_t audioTrack, float volume, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t loop) {
    // An earlier movie is closed before the new path is looked at, so even a null path leaves the
    // control closed.
    Close();
    if (path == nullptr) return kMovieOpenNotFound;
    path_ = Resolve(path);
    x_ = static_cast<float>(x);
    y_ = static_cast<float>(y);
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    // Built from the resolved path, so the sound file is looked for beside the movie that was
    // found.
    secondPath_ = AudioTrackPath(path_, audioTrack);
    MovieOpenDescription description;
    // The description only points into path_ and secondPath_; being members, they keep the strings
    // alive beyond this call.
    description.path = path_.c_str();
    description.secondPath = secondPath_.empty() ? nullptr : secondPath_.c_str();
    description.loop = loop;
    const int32_t result = Player()->Open(description);
    if (result != kMovieOpenOk) return result;
    // Set before SetVolume, which passes the volume on only while the control is open.
    open_ = true;
    SetVolume(volume);
    return result;
}

void MovieControlWin32::Close() {
    if (open_) {
        Player()->Stop();
        Player()->Close();
    }
    playing_ = false;
    open_ = false;
}

void MovieControlWin32::Play() {
    if (!open_) return;
    Player()->Play(0, 0);
    playing_ = true;
}

void MovieControlWin32::SetPaused(int32_t flag) {
    if (open_) Player()->SetPaused(flag);
}

// Leaves open_ set, so Play can start the same movie again; only Close gives it up.
void MovieControlWin32::Stop() {
    if (open_) Player()->Stop();
    playing_ = false;
}

void MovieControlWin32::SetVolume(float volume) {
    volume_ = volume;
    if (open_) Player()->SetVolume(volume);
}

const MovieFrame* MovieControlWin32::GetFrame() const {
    return open_ ? Player()->GetFrame(-1) : nullptr;
}

void MovieControlWin32::Render() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    if (system != nullptr) Draw(system->GetRenderView());
}

void MovieControlWin32::SetRect(float x, float y, float width, float height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

// Width and height are the view to fill, while the configured size only chooses between column and
// band in automatic mode. All the modes work in the view's own pixels.
MovieControlWin32::Rect MovieControlWin32::FullScreenRect(int32_t width, int32_t height,
                                                          int32_t aspectMode,
                                                          int32_t configuredWidth,
                                                          int32_t configuredHeight) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    switch (aspectMode) {
        case Afx::kAspect16x9: return {0.0f, 0.0f, w, h};
        // The 16:9 picture takes three quarters of a 4:3 screen's height, since (4/3) / (16/9) =
        // 0.75, which leaves an eighth above and below. For 16:10 it is 0.9, leaving a twentieth
        // on each side.
        case Afx::kAspect4x3: return {0.0f, 0.125f * h, w, 0.875f * h};
        case Afx::kAspect16x10: return {0.0f, 0.05f * h, w, 0.95f * h};
        default: break;
    }
    // Automatic: a resolution wider than 16:9 gets a centred 16:9 column, any other a centred
    // 16:9 band.
    if (static_cast<int64_t>(configuredHeight) * 16 < static_cast<int64_t>(configuredWidth) * 9) {
        const float column = h * 1.7778f;
        return {(w - column) * 0.5f, 0.0f, (w + column) * 0.5f, h};
    }
    const float band = w * 0.5625f;
    return {0.0f, (h - band) * 0.5f, w, (h + band) * 0.5f};
}

void MovieControlWin32::Draw(Eva::EmRenderView* view) {
    Draw(view, false);
}

void MovieControlWin32::Draw(Eva::EmRenderView* view, bool fullScreen) {
    const MovieFrame* frame = GetFrame();
    // Nothing before the first picture.
    if (view == nullptr || frame == nullptr || frame->planes[0] == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    // The early returns all come before the first state change, so a skipped draw leaves nothing
    // to put back.
    if (!state->CanRecord()) return;
    int32_t width = 0;
    int32_t height = 0;
    view->GetScreenSize(&width, &height);
    // Saved because the commands below must be recorded under the movie's key, while the caller
    // goes on recording under its own.
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    state->SetSortKeyParts(kMovieLayer, state->GetPassGroup(0), kMovieSubGroup, 0);
    Afx::SetDrawCommandBuffer(state->GetWriter());
    Afx::SetDebugCommandBuffer(state->GetWriter());
    Afx::SetScreenSize(width, height);
    Afx::SetVSScreenMatrix();
    Afx::BindShaderSet(kYuvShaderSet);
    for (uint32_t plane = 0; plane < 3; ++plane) {
        state->SetSamplerFilter(plane, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                Eva::kEmFilterLinear, 0);
        state->SetSamplerAddress(plane, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
        state->SetTexture(plane, frame->planes[plane]);
    }
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetDepthState(0, 1);
    // Scales from the 1280 x 720 reference to the view, each axis by itself. On 1920 x 1200 the
    // factors are 1.5 and 1.667, so a control at 640, 360 of size 640 x 360 covers 960, 600 to
    // 1920, 1200.
    const float sx = static_cast<float>(width) / kReferenceWidth;
    const float sy = static_cast<float>(height) / kReferenceHeight;
    Rect area{x_ * sx, y_ * sy, (x_ + width_) * sx, (y_ + height_) * sy};
    if (fullScreen) {
        // The configured resolution (the display settings' back buffer), the view's own size
        // while none is set.
        Afx::System* system = Afx::System::GetInstance();
        const Afx::DisplaySettings* settings = system != nullptr ? system->GetDisplaySettings() : nullptr;
        const bool configured = settings != nullptr && settings->width > 0 && settings->height > 0;
        area = FullScreenRect(width, height, system != nullptr ? system->GetAspectMode() : 0,
                              configured ? static_cast<int32_t>(settings->width) : width,
                              configured ? static_cast<int32_t>(settings->height) : height);
    }
    // The plane textures are of the picture's size: the whole of each is drawn.
    Afx::DrawTexturedRect({area.left, area.top, area.right, area.bottom}, {0.0f, 0.0f, 1.0f, 1.0f},
                          0xFFFFFFFFu, 0.0f);
    // Unbinds the planes, so that later draws in this state do not go on sampling the movie's
    // textures.
    for (uint32_t plane = 0; plane < 3; ++plane) {
        state->SetSamplerFilter(plane, Eva::kEmFilterLinear, Eva::kEmFilterPoint,
                                Eva::kEmFilterPoint, 0);
        state->SetTexture(plane, nullptr);
    }
    state->SetDepthState(1, 1);
    // Whoever records immediate drawing next sets its own buffer.
    Afx::SetDrawCommandBuffer(nullptr);
    Afx::SetDebugCommandBuffer(nullptr);
    state->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
}

double MovieControlWin32::GetPosition() const {
    return open_ ? Player()->GetStatus()->currentTime : 0.0;
}

// A control that is not open counts as ended, so a caller waiting for the end does not hang after
// a failed Open.
bool MovieControlWin32::IsEnd() const {
    return !open_ || Player()->IsFinished();
}

}  // namespace Prelk::Movie
