#include "ui/gfx_movie.h"

#include "ui/gfx_manager.h"

namespace Prelk::GFx {

bool MovieHandle::InvokeNoArgs(const char* path, Value* result) {
    if (!IsValid() || path == nullptr) return false;
    record_->calls.emplace_back(path);
    if (result != nullptr) *result = Value{};
    return true;
}

void MovieHandle::Advance(float seconds) {
    if (IsValid()) record_->secondsAdvanced += seconds;
}

void MovieHandle::Draw(uint32_t sortKey, int32_t keepViewport) {
    if (IsValid()) Manager::GetInstance()->QueueDisplay(record_, sortKey, keepViewport);
}

}  // namespace Prelk::GFx
