// The movie control without a decoder.
#include "video/movie_control_win32.h"

#include <new>

namespace Prelk::Movie {

MovieControlWin32* MovieControlWin32::Create() {
    return new (std::nothrow) MovieControlWin32();
}

void MovieControlWin32::Destroy() {
    Close();
    delete this;
}

int32_t MovieControlWin32::Open(const char* path, int32_t, float, int32_t, int32_t, int32_t,
                                int32_t) {
    Close();
    path_ = path != nullptr ? path : "";
    // No decoder: no file can be played.
    return kErrorCannotPlay;
}

void MovieControlWin32::Close() {
    playing_ = false;
    open_ = false;
}

void MovieControlWin32::Play() {
    if (open_) playing_ = true;
}

void MovieControlWin32::Stop() {
    playing_ = false;
}

void MovieControlWin32::Render() {}

}  // namespace Prelk::Movie
