/*
 * Forwards calls and variable writes to the bound movie under the clip's path; without a valid
 * movie nothing is sent.
 */
#include "ui/flash_clip.h"

namespace Prelk::Game {

void FlashClip::Bind(GFx::MovieHandle* movie, const char* path) {
    if (movie == nullptr) return;
    // Only the pointer is kept, so the handle must outlive the clip's use of it.
    movie_ = movie;
    path_ = path != nullptr ? path : "";
}

bool FlashClip::Invoke(const char* name, GFx::Value* result) const {
    if (!Usable()) return false;
    // Path "_root.menu" and name "open" ask for "_root.menu.open".
    return movie_->InvokeNoArgs(FullPath(name).c_str(), result);
}

bool FlashClip::InvokeWith(const char* name, const GFx::ValueArray& args,
                           GFx::Value* result) const {
    if (!Usable()) return false;
    return movie_->Invoke(FullPath(name).c_str(), args, result);
}

bool FlashClip::SetVariable(const char* name, const GFx::Value& value) const {
    if (!Usable()) return false;
    return movie_->SetVariable(FullPath(name).c_str(), value);
}

void FlashClip::GotoAndPlay(const char* frame) const {
    InvokeWith("gotoAndPlay", GFx::ValueArray{GFx::Value(frame)});
}

}  // namespace Prelk::Game
