// The fonts of the current language: the font movies (".gfx") and font maps (".f4s") added for
// it, loaded in the background, and the font configuration the UI manager installs once they
// are in.
#pragma once

#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/gfx_movie.h"
#include "ui/loaded_resource.h"

namespace Prelk::Game {

class FontFileUtil4GFx {
public:
    static FontFileUtil4GFx* GetInstance() {
        static FontFileUtil4GFx instance;
        return &instance;
    }

    void AddFontFiles(const std::string& moviePath, const std::string& mapPath) {
        moviePaths_.push_back(moviePath);
        mapPaths_.push_back(mapPath);
    }
    // Requests the font movies added since the last load; false while a load still runs.
    bool LoadFonts() {
        if (files_.IsLoading()) return false;
        if (requested_ == moviePaths_.size()) return true;
        requested_ = moviePaths_.size();
        files_.Load();
        return true;
    }
    void Poll() { files_.Poll(); }
    // While held, a started load does not complete (a slow disc, or a test keeping the root
    // scene waiting).
    void Hold(bool held) { files_.Hold(held); }
    // True once every requested font movie is in (also when nothing was requested).
    bool IsLoaded() const { return !files_.IsLoading(); }
    void Clear() {
        moviePaths_.clear();
        mapPaths_.clear();
        requested_ = 0;
        files_.Unload();
        config_.reset(new GFx::FontConfig);
    }
    // The font configuration handed to the UI manager's font set-up.
    void GetTranslation(dtl::shared_ptr<GFx::FontConfig>* out) const {
        if (out != nullptr) *out = config_;
    }
    const std::vector<std::string>& GetFontMoviePaths() const { return moviePaths_; }
    const std::vector<std::string>& GetFontMapPaths() const { return mapPaths_; }

private:
    FontFileUtil4GFx() : config_(new GFx::FontConfig) {}

    std::vector<std::string> moviePaths_;
    std::vector<std::string> mapPaths_;
    size_t requested_ = 0;
    LoadedResource files_;
    dtl::shared_ptr<GFx::FontConfig> config_;
};

}  // namespace Prelk::Game
