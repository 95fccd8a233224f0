/*
 * Polls a requested movie container and, once it has arrived, fills one file table and one
 * translation table from it, its image archives and its text tables. FileUtil4GFx does this work:
 * Load issues the request, and the IsLoaded call that finds it complete runs OnLoaded, which reads
 * the remaining files on the spot. Table entries point into the files' bytes, so the files are
 * held until the table has been cleared. FlashResource owns one such loader and collects the text
 * table paths for it, and MakeResourceMovie builds a movie from the two tables.
 */
#include "ui/flash_resource.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "render/core/em_bundle.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_text_tables.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {

bool EndsWith(const std::string& s, const char* tail) {
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail. The comparison is case-sensitive.
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The whole file read at once; null when it cannot be read.
Eva::IEmFile* ReadNow(const std::string& path) {
    Eva::EmFile* file = Eva::EmFile::Create("FileUtil4GFx", __LINE__);
    if (file == nullptr) return nullptr;
    // Both the result and the state must report success; otherwise the file is released here. A
    // file that is returned is the caller's to release.
    if (file->Load(path.c_str(), kFlashFileFlags, nullptr, 0) != 1 ||
        file->GetState() != Eva::kEmFileStateComplete) {
        file->Release();
        return nullptr;
    }
    return file;
}

bool HasData(Eva::IEmFile* f) {
    return f != nullptr && f->GetData() != nullptr && f->GetSize() > 0;
}

bool ContainsWide(const char16_t* text, const char16_t* part) {
    const std::u16string t = text;
    return t.find(part) != std::u16string::npos;
}

}  // namespace

FileUtil4GFx::FileUtil4GFx(const char* moviePath, const char* textTablePath, const char* imagePath)
    : moviePath_(moviePath != nullptr ? moviePath : "") {
    GFx::FileTable::Create(&fileTable_);
    GFx::TranslationDesc::Create(&translation_);
    AddTextTable(textTablePath);
    // Without an image path the two paths are equal, which OnLoaded reads as "no separate image
    // container" when the path ends in ".emz".
    imagePath_ = imagePath != nullptr ? imagePath : moviePath_;
}

FileUtil4GFx::~FileUtil4GFx() {
    // The tables may still be held by movies: they lose their entries before the bytes go.
    GFx::FileTable::Clear(fileTable_);
    ReleaseFiles();
}

void FileUtil4GFx::AddTextTable(const char* path) {
    if (path != nullptr) textTablePaths_.emplace_back(path);
}

bool FileUtil4GFx::Load() {
    // A path that names a container is requested as it is; any other counts as a folder, so
    // "ui\title" requests "ui\title\gfx.emb".
    requestPath_ = EndsWith(moviePath_, ".emz") || EndsWith(moviePath_, ".emb")
                       ? moviePath_
                       : moviePath_ + "\\gfx.emb";
    if (movieFile_ != nullptr) movieFile_->Release();
    movieFile_ = nullptr;
    failed_ = false;
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    // With the loader not initialised no request is made, movieFile_ stays null and the load
    // counts as failed.
    if (loader->IsInitialized() != 0)
        movieFile_ = Eva::EmRequestRead(requestPath_.c_str(), kFlashFileFlags);
    if (movieFile_ == nullptr) failed_ = true;
    return movieFile_ != nullptr;
}

bool FileUtil4GFx::IsLoaded() {
    // Once registered, later calls return here, so OnLoaded does not add the entries a second
    // time.
    if (loaded_ != 0) return true;
    if (movieFile_ == nullptr || failed_) return false;
    const int state = movieFile_->GetState();
    if (state == Eva::kEmFileStateComplete) {
        // A request that completes without bytes is a failure, and failed_ makes later polls
        // return early.
        if (!HasData(movieFile_)) {
            failed_ = true;
            return false;
        }
        OnLoaded(movieFile_);
        return loaded_ != 0;
    }
    if (state == Eva::kEmFileStateFailed || movieFile_->GetError() != 0) failed_ = true;
    return false;
}

uint32_t RegisterFlashContainer(GFx::FileTable* table, const void* data, size_t size,
                                bool skipMovies) {
    // All checks on the container run before the first AddFile, so a rejected one leaves the table
    // untouched.
    Eva::EmBundleView view;
    if (table == nullptr || !view.Open(data, size) || !view.HasVersion() || !view.CheckEntries(true))
        return 0;
    uint32_t added = 0;
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* bytes = nullptr;
        uint32_t n = 0;
        const char* name = view.GetName(i);
        if (name == nullptr || !view.GetEntry(i, &bytes, &n)) continue;
        if (skipMovies) {
            // Only the last dot counts: "a.b.gfx" is skipped, while "a.gfx.dds" and a name without
            // a dot are kept.
            const char* dot = std::strrchr(name, '.');
            if (dot != nullptr && std::strcmp(dot, ".gfx") == 0) continue;
        }
        // The table gets a pointer into data, not into the view, so data must stay alive until the
        // table is cleared.
        table->AddFile(name, bytes, bytes != nullptr ? n : 0);
        ++added;
    }
    return added;
}

void FileUtil4GFx::OnLoaded(Eva::IEmFile* file) {
    RegisterFlashContainer(fileTable_.get(), file->GetData(), static_cast<size_t>(file->GetSize()), false);
    fileTable_->SetName(file->GetPath() != nullptr ? file->GetPath() : requestPath_);
    if (!EndsWith(imagePath_, ".emz")) {
        // Archives are numbered without gaps: the first one missing or unreadable ends the search,
        // so with img0, img1 and img3 present img3 is not read. One that reads but holds no data
        // is merely skipped.
        for (int32_t i = 0; i < kMaxImageArchives; ++i) {
            char tail[32];
            std::snprintf(tail, sizeof tail, "\\img%d.emb.emz", i);
            const std::string path = imagePath_ + tail;
            if (!Eva::EmFileExists(path.c_str())) break;
            Eva::IEmFile* f = ReadNow(path);
            if (f == nullptr) break;
            if (!HasData(f)) {
                f->Release();
                continue;
            }
            imageFiles_.push_back(f);
            RegisterFlashContainer(fileTable_.get(), f->GetData(), static_cast<size_t>(f->GetSize()), false);
        }
    } else if (imagePath_ != moviePath_) {
        // An image path ending in ".emz" is a single container rather than a folder. Its ".gfx"
        // entries are left out, so it adds no movies beside those of the movie container.
        Eva::IEmFile* f = ReadNow(imagePath_);
        if (HasData(f)) {
            imageFiles_.push_back(f);
            RegisterFlashContainer(fileTable_.get(), f->GetData(), static_cast<size_t>(f->GetSize()), true);
        } else if (f != nullptr) {
            f->Release();
        }
    }
    for (const std::string& path : textTablePaths_) {
        if (path.empty()) continue;
        Eva::IEmFile* f = ReadNow(path);
        std::vector<M4sText> texts;
        // HasData runs first, so a null file never reaches the table reader. An unusable text
        // table is dropped and the others still load.
        if (!HasData(f) || !ReadM4sTable(f->GetData(), static_cast<size_t>(f->GetSize()), &texts)) {
            if (f != nullptr) f->Release();
            continue;
        }
        for (const M4sText& t : texts) {
            // The flag is 1 when the text contains "<img" or "<font" in lower case, otherwise 0.
            const uint8_t html = ContainsWide(t.text, u"<img") || ContainsWide(t.text, u"<font");
            GFx::TranslationDesc::SetText(translation_, t.id, t.text, html);
        }
        textFiles_.push_back(f);
    }
    // Set last, whatever image or text files were missing: those are optional for the movie to
    // count as loaded.
    loaded_ = 1;
}

void FileUtil4GFx::ReleaseFiles() {
    // Each pointer is nulled or cleared after its release, so the destructor can run this again
    // after Unload without releasing twice.
    if (movieFile_ != nullptr) movieFile_->Release();
    movieFile_ = nullptr;
    for (Eva::IEmFile* f : imageFiles_) f->Release();
    imageFiles_.clear();
    for (Eva::IEmFile* f : textFiles_) f->Release();
    textFiles_.clear();
}

void FileUtil4GFx::Unload() {
    // The entries go before the bytes they point into. The movie and image paths stay, but the
    // text table paths are forgotten and must be added again before another load.
    GFx::FileTable::Clear(fileTable_);
    ReleaseFiles();
    textTablePaths_.clear();
    GFx::TranslationDesc::Create(&translation_);
    loaded_ = 0;
    failed_ = false;
}

bool FlashResource::Load(const char* moviePath, const char* textFolder, const char* textFile,
                         const char* imagePath) {
    if (moviePath == nullptr) return false;
    // The path joins those added earlier through AddLocalizedTextTable, and all of them are handed
    // to the new loader before its request starts.
    AddLocalizedTextTable(textFolder, textFile);
    // A resource loaded again drops the earlier load first.
    if (util_ != nullptr) {
        delete util_;
        util_ = nullptr;
    }
    util_ = new (std::nothrow) FileUtil4GFx(moviePath, nullptr, imagePath);
    if (util_ == nullptr) return false;
    for (const std::string& t : textTables_) util_->AddTextTable(t.c_str());
    return util_->Load();
}

void FlashResource::AddLocalizedTextTable(const char* folder, const char* file) {
    if (folder == nullptr || file == nullptr) return;
    // Folder "text", language code "en" and file "menu.bin" give "text\en\menu.bin".
    std::string path = std::string(folder) + "\\" + GetUiLanguageCode() + "\\" + file;
    if (!path.empty()) textTables_.push_back(std::move(path));
}

void FlashResource::Unload() {
    textTables_.clear();
    if (util_ != nullptr) {
        // Unload must come before delete only in the sense that util_ is still valid here; the
        // pointer is nulled so that the destructor's own Unload finds nothing left.
        util_->Unload();
        delete util_;
        util_ = nullptr;
    }
}

bool FlashResource::IsLoaded() const {
    return util_ != nullptr && util_->IsLoaded();
}

void FlashResource::GetFileTable(GFx::FileTableHandle* out) const {
    if (out == nullptr) return;
    // Before a load the caller gets a newly created table instead of an unset handle.
    if (util_ != nullptr)
        util_->GetFileTable(out);
    else
        GFx::FileTable::Create(out);
}

void FlashResource::GetTranslation(GFx::TranslationHandle* out) const {
    if (out == nullptr) return;
    if (util_ != nullptr)
        util_->GetTranslation(out);
    else
        GFx::TranslationDesc::Create(out);
}

GFx::MovieHandle MakeResourceMovie(const FlashResource& resource, const char* movie, int32_t slot,
                                   const GFx::LoadOptionsHandle* images) {
    GFx::FileTableHandle files;
    resource.GetFileTable(&files);
    GFx::MovieCreateParams params;
    params.loadOptions = images;
    GFx::MovieHandle made;
    GFx::Manager::GetInstance()->CreateMovie(&made, movie, files, &params, slot);
    // A movie that was not made is returned at once, before a translation is set on it. Call this
    // after IsLoaded has returned true, since the container's entries are registered only then.
    if (!made.IsValid()) return made;
    GFx::TranslationHandle texts;
    resource.GetTranslation(&texts);
    made.SetTranslation(&texts);
    return made;
}

}  // namespace Prelk::Game
