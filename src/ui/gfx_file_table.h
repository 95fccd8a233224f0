// What Flash movies are opened from: the file table (named files in memory, not owned), the
// movie file opener the UI kit reads movies through, the image loader that serves "img://NAME"
// requests from a file table, and the font configuration handed to the font set-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dtl_pointers.h"
#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFx {

class FileTable;
using FileTableHandle = dtl::shared_ptr<FileTable>;

// Named files in memory. The table does not own the bytes: its owner keeps them alive while the
// table can be searched, and clears the table before it frees them. Entries keep the order they
// were added in (the font set-up and the image loader walk them in that order).
class FileTable {
public:
    struct Entry {
        std::string name;
        const void* data = nullptr;
        uint32_t size = 0;
    };

    static void Create(FileTableHandle* out);
    static void AddFile(const FileTableHandle& table, const char* name, const void* data,
                        uint32_t size);
    static void SetName(const FileTableHandle& table, const char* name);
    static void Clear(const FileTableHandle& table);
    static uint32_t GetCount(const FileTableHandle& table);

    void AddFile(const char* name, const void* data, uint32_t size);
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    void Clear();
    uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
    const Entry& GetEntry(uint32_t i) const { return entries_[i]; }
    // The first entry of that name; null when there is none.
    const Entry* Find(const std::string& name) const;

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> first_;  // name to its first entry
    std::string name_;
};

// The opener the kit reads a movie and its files through. A URL is looked up as it is, then,
// when it starts with the table's name and ".", by the rest (the name the container gave it).
class MovieFileOpener : public GFxKit::FileOpener {
public:
    void SetFileTable(const FileTableHandle& table) { table_ = table; }
    const FileTableHandle& GetFileTable() const { return table_; }
    bool OpenFile(const std::string& url, std::string* bytes) override;
    std::shared_ptr<GFxKit::FileOpener> BindCurrent() override;

private:
    FileTableHandle table_;
};

// Serves the images a movie asks for ("img://ICON_R") from a file table's DDS entries.
class LoadOptions;
using LoadOptionsHandle = dtl::shared_ptr<LoadOptions>;
class LoadOptions {
public:
    static void Create(LoadOptionsHandle* out);
    // With a table: keeps a copy of its handle and enables the loader; null disables it (the
    // stored table stays).
    static void SetFileTable(const LoadOptionsHandle& options, const FileTableHandle* table);

    // The kit-side loader installed on a slot by movie creation.
    class Loader : public GFxKit::ImageLoader {
    public:
        std::shared_ptr<GFxKit::ImageResource> LoadImage(const std::string& url) override;
        std::shared_ptr<GFxKit::RenderConfig> renderConfig;
        GFxKit::ImageCreator creator;
        bool enabled = false;
        FileTableHandle table;
    };
    const std::shared_ptr<Loader>& GetLoader() const { return loader_; }

private:
    std::shared_ptr<Loader> loader_ = std::make_shared<Loader>();
};

// Font-map entries and the table of font movies.
struct FontConfigEntry {
    std::string fontName;
    std::string mappedName;
    uint32_t flags = 0;
    float scale = 1.0f;
};
class FontConfig;
using FontConfigHandle = dtl::shared_ptr<FontConfig>;
class FontConfig {
public:
    static void Create(FontConfigHandle* out);
    // Replaces the object the handle holds by a new empty one.
    static void Reset(FontConfigHandle* handle);
    void AddFontMap(const char* font, const char* mapped, uint32_t flags, float scale);
    void SetFileTable(const FileTableHandle& table) { fileTable_ = table; }
    const std::vector<FontConfigEntry>& GetEntries() const { return entries_; }
    const FileTableHandle& GetFileTable() const { return fileTable_; }

private:
    std::vector<FontConfigEntry> entries_;
    FileTableHandle fileTable_;
};

}  // namespace Prelk::GFx
