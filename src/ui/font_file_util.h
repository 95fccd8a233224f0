// The fonts of the current language: the font movies (".gfx") and font maps (".f4s") added for
// it, requested from the file thread, and the font configuration the UI manager's font set-up
// installs once they are in. Completions are taken on the main thread by IsLoaded: a font movie
// that fails to load counts as done (so the boot does not wait for ever) and is reported.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/gfx_file_table.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game {

class FontFileUtil4GFx {
public:
    static FontFileUtil4GFx* GetInstance();
    ~FontFileUtil4GFx();

    // Adds each path unless an equal one is listed.
    void AddFontFiles(const std::string& moviePath, const std::string& mapPath);
    // "ui\fonts\<code>\fonts.gfx" and ".f4s" of the selected language.
    void AddLanguageFonts();
    // Requests the font movies added since the last load; false while a load still runs or when
    // a request is refused.
    bool LoadFonts();
    // True once every requested font movie has been taken in (also when nothing was requested).
    bool IsLoaded();
    void Poll() { IsLoaded(); }
    // While held, the fonts are not done: arrived font movies are not taken in (a slow disc, or
    // a test keeping the root scene waiting).
    void Hold(bool held) { held_ = held; }
    void Clear();
    // The font configuration handed to the UI manager's font set-up.
    void GetTranslation(GFx::FontConfigHandle* out) const;

    const std::vector<std::string>& GetFontMoviePaths() const { return fontMoviePaths_; }
    const std::vector<std::string>& GetFontMapPaths() const { return fontMapPaths_; }
    uint32_t GetLoadedCount() const { return loadedFonts_; }
    uint32_t GetFailedCount() const { return failedFonts_; }
    const GFx::FileTableHandle& GetFileTable() const { return fileTable_; }

private:
    FontFileUtil4GFx();
    void OnFontLoaded(Eva::IEmFile* file);
    void LoadFontMaps();

    GFx::FileTableHandle fileTable_;
    GFx::FontConfigHandle fontConfig_;
    std::vector<Eva::IEmFile*> requestedFonts_;
    std::vector<Eva::IEmFile*> fontMapFiles_;
    std::vector<std::string> fontMoviePaths_;
    std::vector<std::string> fontMapPaths_;
    std::recursive_mutex lock_;
    uint32_t loadedFonts_ = 0;
    uint32_t readFontMaps_ = 0;
    uint32_t failedFonts_ = 0;
    bool held_ = false;
};

// The font library of the selected language, as the boot reloads it.
// Clears the font list, lists the language's font movie and map again and requests them.
void RefreshFontLibrary();
// The requested font movies have all been taken in (or failed).
bool IsFontLibraryReady();
// Hands the loaded fonts to the UI manager's font set-up. Safe off the main thread while the
// main thread waits for it: the UI manager locks its loaders, and nothing else touches the
// font list until the set-up is over.
void ReloadFontLibrary();

}  // namespace Prelk::Game
