// Loading a Flash movie for a screen: the movie container is requested from the file thread;
// once it has arrived, the owner's next IsLoaded (main thread) registers its entries, the movie's
// image archives and its localised text tables in the movie's file table and translation table.
// The file thread only publishes the request's state, so nothing runs on an object that may be
// gone; a container that fails to load keeps IsLoaded false and reports HasFailed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_translation.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game {

// Image archives sought beside a movie: img0 to img255.
inline constexpr int32_t kMaxImageArchives = 256;
inline constexpr uint32_t kFlashFileFlags = 0x4000;

// Adds every entry of an "#EMB" container (0xFFFE mark, every entry and name inside it) to the
// table, pointing into the data; with skipMovies, entries ending in ".gfx" are left out. A
// container that fails the checks adds nothing. The count added.
uint32_t RegisterFlashContainer(GFx::FileTable* table, const void* data, size_t size,
                                bool skipMovies);

class FlashResource;

// A movie of a loaded resource: made from its file table at the loader slot (with the images of
// the load options when given) and given its translation; an empty handle when the movie does
// not appear.
GFx::MovieHandle MakeResourceMovie(const FlashResource& resource, const char* movie, int32_t slot,
                                   const GFx::LoadOptionsHandle* images = nullptr);

class FileUtil4GFx {
public:
    FileUtil4GFx(const char* moviePath, const char* textTablePath, const char* imagePath);
    ~FileUtil4GFx();
    FileUtil4GFx(const FileUtil4GFx&) = delete;
    FileUtil4GFx& operator=(const FileUtil4GFx&) = delete;

    void AddTextTable(const char* path);
    // Starts the request; false when it is refused.
    bool Load();
    // Main thread: registers the container once it has arrived; true from then on.
    bool IsLoaded();
    bool HasFailed() const { return failed_; }
    void Unload();
    void GetFileTable(GFx::FileTableHandle* out) const { *out = fileTable_; }
    void GetTranslation(GFx::TranslationHandle* out) const { *out = translation_; }

    const std::string& GetRequestPath() const { return requestPath_; }
    const std::vector<Eva::IEmFile*>& GetImageFiles() const { return imageFiles_; }

private:
    void OnLoaded(Eva::IEmFile* file);
    void ReleaseFiles();

    GFx::FileTableHandle fileTable_;
    GFx::TranslationHandle translation_;
    Eva::IEmFile* movieFile_ = nullptr;
    std::vector<Eva::IEmFile*> textFiles_;
    std::vector<Eva::IEmFile*> imageFiles_;
    int32_t loaded_ = 0;
    bool failed_ = false;
    std::string moviePath_;
    std::vector<std::string> textTablePaths_;
    std::string imagePath_;
    std::string requestPath_;
};

class FlashResource {
public:
    FlashResource() = default;
    ~FlashResource() { Unload(); }
    FlashResource(const FlashResource&) = delete;
    FlashResource& operator=(const FlashResource&) = delete;

    bool Load(const char* moviePath, const char* textFolder, const char* textFile,
              const char* imagePath);
    void AddLocalizedTextTable(const char* folder, const char* file);
    void Unload();
    bool IsLoaded() const;
    bool HasFailed() const { return util_ != nullptr && util_->HasFailed(); }
    void GetFileTable(GFx::FileTableHandle* out) const;
    void GetTranslation(GFx::TranslationHandle* out) const;
    const std::vector<std::string>& GetTextTables() const { return textTables_; }
    FileUtil4GFx* GetUtil() const { return util_; }

private:
    FileUtil4GFx* util_ = nullptr;
    std::vector<std::string> textTables_;
};

}  // namespace Prelk::Game
