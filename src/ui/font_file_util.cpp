/*
 * Collects the paths of font movies and maps, requests the movies from the file loader and builds
 * a font configuration as they arrive. Paths are added first, then LoadFonts requests them, and
 * repeated IsLoaded calls take in the finished ones in order. A request has the same index as its
 * movie path, and everything below loadedFonts_ is done, whether it arrived or failed. The file
 * table points into the bytes of the requests, so these are held until Clear.
 */
#include "ui/font_file_util.h"

#include <algorithm>
#include <cstdio>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "shim/gfx/font_face.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_text_tables.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {
void AddUnique(std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}
}  // namespace

FontFileUtil4GFx* FontFileUtil4GFx::GetInstance() {
    static FontFileUtil4GFx instance;
    return &instance;
}

FontFileUtil4GFx::FontFileUtil4GFx() {
    // The file loader is built first so that it outlives this singleton at exit.
    Eva::EmFileLoader::GetInstance();
    GFx::FileTable::Create(&fileTable_);
    GFx::FontConfig::Create(&fontConfig_);
    // The font files the font movies name are read through the file system, from the same
    // folders and archives as the movies.
    GFxKit::SetFontFileReader([](const std::string& path, std::string* bytes) {
        Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
        if (loader == nullptr || loader->IsInitialized() == 0) return false;
        Eva::EmFile* f = Eva::EmFile::Create("FontFileUtil4GFx", __LINE__);
        if (f == nullptr) return false;
        const bool ok = f->Load(path.c_str(), kFlashFileFlags, nullptr, 0) == 1 &&
                        f->GetState() == Eva::kEmFileStateComplete && f->GetData() != nullptr &&
                        f->GetSize() > 0;
        // The bytes are copied out because the file is released on the next line.
        if (ok) bytes->assign(static_cast<const char*>(f->GetData()), static_cast<size_t>(f->GetSize()));
        f->Release();
        return ok;
    });
}

FontFileUtil4GFx::~FontFileUtil4GFx() {
    GFxKit::SetFontFileReader(nullptr);
    // Requests die with the loader: after its shutdown there is nothing left to release.
    if (Eva::EmFileLoader::GetInstance()->IsInitialized() == 0) requestedFonts_.clear();
    Clear();
}

void FontFileUtil4GFx::AddFontFiles(const std::string& moviePath, const std::string& mapPath) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The two lists do not pair up by index: a repeated map is dropped even when its movie is new.
    AddUnique(fontMoviePaths_, moviePath);
    AddUnique(fontMapPaths_, mapPath);
}

void FontFileUtil4GFx::AddLanguageFonts() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::string base = "ui\\fonts\\\\fonts";
    // Position 9 lies between the two backslashes, so the code ENG gives ui\fonts\ENG\fonts.
    base.insert(9, GetUiLanguageCode());
    // AddFontFiles takes the same lock again, which is why the mutex has to be recursive.
    AddFontFiles(base + ".gfx", base + ".f4s");
}

bool FontFileUtil4GFx::LoadFonts() {
    if (requestedFonts_.size() > loadedFonts_) return false;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // Starts after the movies already done. This keeps request and path indexes equal: with 4 done
    // and a fifth path added, only index 4 is requested.
    for (size_t i = loadedFonts_; i < fontMoviePaths_.size(); ++i) {
        Eva::IEmFile* f = loader->IsInitialized() != 0
                              ? Eva::EmRequestRead(fontMoviePaths_[i].c_str(), kFlashFileFlags)
                              : nullptr;
        // Requests made before the refusal stay queued. Once they are taken in, another call goes
        // on from the refused path.
        if (f == nullptr) return false;
        requestedFonts_.push_back(f);
    }
    return true;
}

bool FontFileUtil4GFx::IsLoaded() {
    if (held_) return false;
    {
        // Completions are taken in request order, so the movies keep their numbers.
        while (loadedFonts_ < requestedFonts_.size()) {
            // Only the oldest open request is looked at. A later one that has already finished
            // waits behind it.
            Eva::IEmFile* f = requestedFonts_[loadedFonts_];
            const int state = f->GetState();
            if (state == Eva::kEmFileStateComplete && f->GetData() != nullptr && f->GetSize() > 0) {
                OnFontLoaded(f);
            } else if (state == Eva::kEmFileStateFailed || state == Eva::kEmFileStateComplete ||
                       f->GetError() != 0) {
                std::printf("fonts: %s did not load\n",
                            f->GetPath() != nullptr ? f->GetPath() : "font movie");
                std::fflush(stdout);
                ++failedFonts_;
                // A failure must advance this as well, or the queue would stop at this movie for
                // good.
                ++loadedFonts_;
            } else {
                break;
            }
        }
    }
    return requestedFonts_.size() == loadedFonts_;
}

void FontFileUtil4GFx::OnFontLoaded(Eva::IEmFile* file) {
    // The number is the movie's place in the request order, with failures counted: if the movie at
    // index 3 fails, the next one is fontfile4.
    const std::string name = "fontfile" + std::to_string(loadedFonts_);
    fileTable_->AddFile(name.c_str(), file->GetData(), static_cast<uint32_t>(file->GetSize()));
    // Maps are read here, on the arrival of a movie, so if no movie loads no map is read.
    LoadFontMaps();
    fontConfig_->SetFileTable(fileTable_);
    ++loadedFonts_;
}

void FontFileUtil4GFx::LoadFontMaps() {
    // The counter moves on even when a map is missing or unreadable, so each listed map is tried
    // once until Clear.
    for (; readFontMaps_ < fontMapPaths_.size(); ++readFontMaps_) {
        Eva::EmFile* f = Eva::EmFile::Create("FontFileUtil4GFx", __LINE__);
        if (f == nullptr) continue;
        if (f->Load(fontMapPaths_[readFontMaps_].c_str(), kFlashFileFlags, nullptr, 0) != 1 ||
            f->GetState() != Eva::kEmFileStateComplete) {
            f->Release();
            continue;
        }
        std::vector<F4sFont> fonts;
        if (f->GetData() != nullptr &&
            ReadF4sTable(f->GetData(), static_cast<size_t>(f->GetSize()), &fonts)) {
            for (const F4sFont& font : fonts)
                fontConfig_->AddFontMap(font.font, font.mapped, font.flags, font.scale);
        }
        fontMapFiles_.push_back(f);
    }
}

void FontFileUtil4GFx::Clear() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The table goes first: its entries point into the bytes of the requests released next.
    fileTable_->Clear();
    for (Eva::IEmFile* f : requestedFonts_) f->Release();
    requestedFonts_.clear();
    // This installs a new object, so a configuration handed out earlier keeps its map entries. Its
    // file table is the shared one, however, and is now empty.
    GFx::FontConfig::Reset(&fontConfig_);
    for (Eva::IEmFile* f : fontMapFiles_) f->Release();
    fontMapFiles_.clear();
    fontMoviePaths_.clear();
    fontMapPaths_.clear();
    loadedFonts_ = 0;
    readFontMaps_ = 0;
    failedFonts_ = 0;
}

void FontFileUtil4GFx::GetTranslation(GFx::FontConfigHandle* out) const {
    if (out != nullptr) *out = fontConfig_;
}

void RefreshFontLibrary() {
    FontFileUtil4GFx* fonts = FontFileUtil4GFx::GetInstance();
    // Drops every added path, not only those of the previous language, so extra font files have to
    // be added again afterwards.
    fonts->Clear();
    fonts->AddLanguageFonts();
    fonts->LoadFonts();
}

bool IsFontLibraryReady() {
    return FontFileUtil4GFx::GetInstance()->IsLoaded();
}

void ReloadFontLibrary() {
    GFx::FontConfigHandle config;
    FontFileUtil4GFx::GetInstance()->GetTranslation(&config);
    GFx::Manager::GetInstance()->SetupFonts(&config, 1, 1);
}

}  // namespace Prelk::Game
