// A movie clip bound by path: its ActionScript functions and variables are reached as
// "<clip path>.<name>".
#pragma once

#include <cstdint>
#include <string>

#include "ui/gfx_movie.h"

namespace Prelk::Game {

class FlashClip {
public:
    // A null movie leaves the clip as it is.
    void Bind(GFx::MovieHandle* movie, const char* path);
    bool Invoke(const char* name, GFx::Value* result = nullptr) const;
    bool InvokeWith(const char* name, const GFx::ValueArray& args,
                    GFx::Value* result = nullptr) const;
    bool SetVariable(const char* name, const GFx::Value& value) const;
    void GotoAndPlay(const char* frame) const;

    GFx::MovieHandle* GetMovie() const { return movie_; }
    const std::string& GetPath() const { return path_; }

private:
    bool Usable() const { return movie_ != nullptr && movie_->IsValid(); }
    std::string FullPath(const char* name) const { return path_ + "." + (name ? name : ""); }

    GFx::MovieHandle* movie_ = nullptr;
    std::string path_;
};

// The clip record of the character-select windows: a clip and six settings of theirs.
struct WindowClip {
    FlashClip clip;
    int32_t mode = 1;
    float scale = 1.0f;
    int32_t first = -1;
    int32_t second = -1;
    int32_t width = 100;
    int32_t height = 100;
};

}  // namespace Prelk::Game
