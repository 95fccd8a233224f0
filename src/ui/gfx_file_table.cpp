/*
 * Holds named files in memory and serves them to the movie opener and the image loader, and stores
 * the font-map entries. Table entries point at bytes the table does not own; the opener and the
 * loader copy them when a file is asked for. The static FileTable functions accept an empty handle
 * and otherwise forward to the members.
 */
#include "ui/gfx_file_table.h"

#include <cstring>

namespace Prelk::GFx {

void FileTable::Create(FileTableHandle* out) {
    if (out != nullptr) out->reset(new FileTable);
}

void FileTable::AddFile(const FileTableHandle& table, const char* name, const void* data,
                        uint32_t size) {
    if (table) table->AddFile(name, data, size);
}

void FileTable::SetName(const FileTableHandle& table, const char* name) {
    if (table) table->SetName(name != nullptr ? name : "");
}

void FileTable::Clear(const FileTableHandle& table) {
    if (table) table->Clear();
}

uint32_t FileTable::GetCount(const FileTableHandle& table) {
    return table ? table->GetCount() : 0;
}

void FileTable::AddFile(const char* name, const void* data, uint32_t size) {
    if (name == nullptr) return;
    // Null data is stored with size 0. Find still returns such an entry, but the opener and the
    // image loader pass it over.
    entries_.push_back(Entry{name, data, data != nullptr ? size : 0});
    // emplace leaves an existing key alone, so with the same name at indexes 0 and 2, Find returns
    // index 0.
    first_.emplace(entries_.back().name, entries_.size() - 1);
}

void FileTable::Clear() {
    entries_.clear();
    first_.clear();
}

const FileTable::Entry* FileTable::Find(const std::string& name) const {
    auto it = first_.find(name);
    return it == first_.end() ? nullptr : &entries_[it->second];
}

bool MovieFileOpener::OpenFile(const std::string& url, std::string* bytes) {
    if (!table_) return false;
    const FileTable::Entry* e = table_->Find(url);
    const std::string& prefix = table_->GetName();
    // With a table named ui\a\gfx.emb, 12 characters long, the URL ui\a\gfx.emb.a.gfx has its dot
    // at index 12, and a.gfx is searched for. At least one character must follow the dot.
    if (e == nullptr && url.size() > prefix.size() + 1 && url.compare(0, prefix.size(), prefix) == 0 &&
        url[prefix.size()] == '.')
        e = table_->Find(url.substr(prefix.size() + 1));
    if (e == nullptr || e->data == nullptr) return false;
    bytes->assign(static_cast<const char*>(e->data), e->size);
    return true;
}

std::shared_ptr<GFxKit::FileOpener> MovieFileOpener::BindCurrent() {
    auto bound = std::make_shared<MovieFileOpener>();
    // The new opener keeps the present table even if this one is later given another. Entries are
    // shared, so clearing the table affects both.
    bound->table_ = table_;
    return bound;
}

void LoadOptions::Create(LoadOptionsHandle* out) {
    if (out != nullptr) out->reset(new LoadOptions);
}

void LoadOptions::SetFileTable(const LoadOptionsHandle& options, const FileTableHandle* table) {
    if (!options) return;
    Loader& l = *options->loader_;
    if (table != nullptr && *table) {
        l.table = *table;
        l.enabled = true;
    } else {
        l.enabled = false;
    }
}

std::shared_ptr<GFxKit::ImageResource> LoadOptions::Loader::LoadImage(const std::string& url) {
    if (!enabled || !table) return nullptr;
    // Walks the entries because Find would only ever give the first of a name.
    for (uint32_t i = 0; i < table->GetCount(); ++i) {
        const FileTable::Entry& e = table->GetEntry(i);
        if (e.name != url || e.data == nullptr) continue;
        std::shared_ptr<GFxKit::ImageResource> image =
            creator.CreateImage(std::string(static_cast<const char*>(e.data), e.size));
        if (image) return image;  // bytes that do not load: the next entry of that name is tried
    }
    return nullptr;
}

void FontConfig::Create(FontConfigHandle* out) {
    if (out != nullptr) out->reset(new FontConfig);
}

void FontConfig::Reset(FontConfigHandle* handle) {
    if (handle != nullptr) handle->reset(new FontConfig);
}

void FontConfig::AddFontMap(const char* font, const char* mapped, uint32_t flags, float scale) {
    if (font == nullptr || mapped == nullptr) return;
    entries_.push_back(FontConfigEntry{font, mapped, flags, scale});
}

}  // namespace Prelk::GFx
