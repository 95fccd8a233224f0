// Search-folder list kept in priority order.
#include "app/resource_path_list.h"

namespace Prelk {

void ResourcePathList::Add(std::uint16_t category, const char* folder, std::int16_t order) {
    if (category >= kCategoryCount || folder == nullptr || folder[0] == '\0') return;
    // The file thread may be walking the list: check and change it under the list's lock.
    Eva::EmScopedLock guard(&lock_);
    for (const Entry& e : entries_) {
        if (e.folder == folder) return;
    }
    entries_.push_back(Entry{category, folder, order});
    // std::list::sort is stable, so equal entries keep their order of addition.
    entries_.sort([](const Entry& a, const Entry& b) {
        if (a.category != b.category) return a.category > b.category;
        return a.order > b.order;
    });
}

void ResourcePathList::RemoveCategory(std::uint16_t category) {
    Eva::EmScopedLock guard(&lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->category != category) {
            ++it;
            continue;
        }
        if (it == cursor_) cursor_ = entries_.end();
        it = entries_.erase(it);
    }
}

const char* ResourcePathList::First() {
    cursor_ = entries_.begin();
    return cursor_ == entries_.end() ? nullptr : cursor_->folder.c_str();
}

const char* ResourcePathList::Next() {
    if (cursor_ == entries_.end()) return nullptr;
    ++cursor_;
    return cursor_ == entries_.end() ? nullptr : cursor_->folder.c_str();
}

}  // namespace Prelk
