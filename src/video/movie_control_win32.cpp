// The movie control over the movie graph player.
#include "video/movie_control_win32.h"

#include <new>

#include "engine/em_file_stream.h"
#include "engine/em_file_system.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {

namespace {

constexpr size_t kResolvedBytes = 256;

// The path the search folders find (the path as given when nothing does).
std::string Resolve(const char* path) {
    char resolved[kResolvedBytes] = {};
    if (Eva::IEmFileStream* stream = Eva::EmFileOpen(path, Eva::kEmFileOpenRead, 0, resolved)) {
        stream->Close();
        delete stream;
    }
    return resolved[0] != 0 ? std::string(resolved) : std::string(path);
}

std::string AudioTrackPath(const std::string& path, int32_t track) {
    if (track != 1 && track != 2) return {};
    const size_t at = path.rfind(".wmv");
    if (at == std::string::npos) return {};
    std::string second = path;
    second.replace(at, 4, track == 1 ? "_E.wma" : "_J.wma");
    return second;
}

MovieGraphDirectShow* Player() {
    return MovieGraphDirectShow::GetInstance();
}

}  // namespace

MovieControlWin32* MovieControlWin32::Create() {
    return new (std::nothrow) MovieControlWin32();
}

void MovieControlWin32::Destroy() {
    Stop();
    Close();
    delete this;
}

int32_t MovieControlWin32::Open(const char* path, int32_t audioTrack, float volume, int32_t,
                                int32_t, int32_t, int32_t) {
    Close();
    if (path == nullptr) return kMovieOpenNotFound;
    path_ = Resolve(path);
    secondPath_ = AudioTrackPath(path_, audioTrack);
    MovieOpenDescription description;
    description.path = path_.c_str();
    description.secondPath = secondPath_.empty() ? nullptr : secondPath_.c_str();
    const int32_t result = Player()->Open(description);
    if (result != kMovieOpenOk) return result;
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
    GetFrame();
}

double MovieControlWin32::GetPosition() const {
    return open_ ? Player()->GetStatus()->currentTime : 0.0;
}

bool MovieControlWin32::IsEnd() const {
    return !open_ || Player()->IsFinished();
}

}  // namespace Prelk::Movie
