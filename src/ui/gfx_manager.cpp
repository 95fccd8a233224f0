// Flash UI manager state.
#include "ui/gfx_manager.h"

namespace Prelk::GFx {

Manager* Manager::GetInstance() {
    static Manager instance;
    return &instance;
}

void Manager::Initialize(Afx::CommandArena*) {
    uiSystem_ = true;
}

MovieHandle* Manager::CreateMovie(MovieHandle* out, const char* movieName,
                                  const dtl::shared_ptr<FileTable>& fileTable,
                                  const MovieCreateParams*, int32_t slot) {
    if (out == nullptr) return nullptr;
    out->Reset();
    lastSlot_ = slot < 0 || slot >= kLoaderSlots ? 0 : slot;
    // Movies open through the UI system's loaders and from a file table.
    if (!uiSystem_ || !fileTable || movieName == nullptr || movieName[0] == '\0') return out;
    dtl::shared_ptr<MovieRecord> record(new MovieRecord);
    record->url = fileTable->GetName() + "." + movieName;
    out->Attach(record);
    return out;
}

void Manager::SetupFonts(const dtl::shared_ptr<FontConfig>& config, int32_t, int32_t) {
    fontConfig_ = config;
}

void Manager::HandleKeyMessage(uint32_t message, uintptr_t wParam) {
    keyEvents_.push_back(KeyEvent{message, wParam});
}

void Manager::AddGlobalCallback(const char* name, Callback callback) {
    if (name == nullptr) return;
    callbacks_.emplace_back(name, std::move(callback));
}

bool Manager::HasCallback(const std::string& name) const {
    for (const auto& c : callbacks_) {
        if (c.first == name) return true;
    }
    return false;
}

void Manager::QueueDisplay(const dtl::shared_ptr<MovieRecord>& record, uint32_t sortKey, int32_t keepViewport) {
    queued_.push_back(QueuedMovie{record, sortKey, keepViewport});
}

void Manager::PurgeMovies() {
    queued_.clear();
    ++purgeCount_;
}

void Manager::Shutdown() {
    uiSystem_ = false;
    callbacks_.clear();
    keyEvents_.clear();
    queued_.clear();
    fontConfig_.reset();
}

}  // namespace Prelk::GFx
