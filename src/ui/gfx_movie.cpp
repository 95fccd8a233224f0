// Movie handle operations and the external-interface dispatch.
#include "ui/gfx_movie.h"

#include "platform/afx_command_buffer.h"
#include "platform/afx_system.h"
#include "ui/gfx_manager.h"

namespace Prelk::GFx {

namespace {

constexpr uint32_t kFrameCatchUp = 2;
constexpr int32_t kSetVariableType = 1;

// Element i of the result is always args[i]. With a count of zero, args is not read at all, so it
// may be null then.
ValueArray ConvertArguments(const GFxKit::KitValue* args, uint32_t count) {
    ValueArray out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) out.push_back(FromKitValue(args[i]));
    return out;
}

}  // namespace

void ExternalHandler::Callback(GFxKit::MovieView* view, const char* name,
                               const GFxKit::KitValue* args, uint32_t count) {
    // Both maps are keyed by std::string, which cannot be built from a null pointer, so a null
    // name has to leave before the first find.
    if (view == nullptr || name == nullptr) return;
    GFxKit::KitValue result;
    if (globals_ != nullptr) {
        auto g = globals_->find(name);
        // A registered name whose function is unset does not end the search; the movie's own
        // callbacks still get their turn.
        if (g != globals_->end() && g->second.IsSet()) {
            const ValueArray values = ConvertArguments(args, count);
            // Global callbacks are shared between movies, so the handle tells the function which
            // one called.
            MovieHandle handle;
            Manager::GetInstance()->FindMovie(&handle, view);
            // A copy: the callback may change the callback map.
            const GlobalCallback f = g->second;
            ToKitValue(f(handle, values), &result);
            view->SetExternalInterfaceRetVal(result);
            return;
        }
    }
    auto m = callbacks_.find(name);
    // With no set function in either map, the view's return value is left alone.
    if (m == callbacks_.end() || !m->second.IsSet()) return;
    const ValueArray values = ConvertArguments(args, count);
    // Copied like the global one: the function may remove its own name through RemoveCallback,
    // which would destroy the map entry while it runs.
    const MovieCallback f = m->second;
    ToKitValue(f(values), &result);
    view->SetExternalInterfaceRetVal(result);
}

bool MovieHandle::Invoke(const char* path, const ValueArray& args, Value* result) const {
    if (!IsValid() || !record_->view || path == nullptr) return false;
    // The slots array has a fixed size, so a longer list must be turned away before the copy loop.
    // 14 arguments pass; 15 return false and leave the result as it was.
    if (args.size() > kMaxInvokeArguments) return false;
    GFxKit::KitValue slots[kMaxInvokeArguments];
    for (size_t i = 0; i < args.size(); ++i) ToKitValue(args[i], &slots[i]);
    GFxKit::KitValue kitResult;
    const bool ok =
        record_->view->Invoke(path, &kitResult, slots, static_cast<uint32_t>(args.size()));
    // Written whether or not the view reports success, so only the early returns above keep the
    // caller's old value.
    if (result != nullptr) *result = FromKitValue(kitResult);
    return ok;
}

bool MovieHandle::InvokeNoArgs(const char* path, Value* result) const {
    return Invoke(path, ValueArray{}, result);
}

bool MovieHandle::SetVariable(const char* path, const Value& value) const {
    if (!IsValid() || !record_->view || path == nullptr) return false;
    GFxKit::KitValue v;
    ToKitValue(value, &v);
    return record_->view->SetVariable(path, v, kSetVariableType);
}

bool MovieHandle::GetVariable(const char* path, Value* out) const {
    GFxKit::KitValue v;
    const bool found = IsValid() && record_->view && path != nullptr &&
                       record_->view->GetVariable(&v, path);
    // Unlike Invoke, this also overwrites the caller's value when the handle is invalid or the
    // path is null, so no stale value can be taken for an answer.
    if (out != nullptr) *out = found ? FromKitValue(v) : Value();
    return found;
}

void MovieHandle::Advance(float seconds) const {
    if (IsValid() && record_->view) record_->view->Advance(seconds, kFrameCatchUp);
}

void MovieHandle::Draw(uint32_t sortKey, int32_t keepViewport) const {
    if (!IsValid()) return;
    Manager* manager = Manager::GetInstance();
    const uint32_t index = manager->QueueDisplay(*record_, keepViewport);
    // Index 0 means that nothing was queued, so no command may be written for it.
    if (index == 0) return;
    // Shared by both paths below. The block must directly follow its callback command, and it
    // names the queued display by index, not by a pointer to the record.
    auto writeBlock = [&](Afx::CommandBuffer* cb) {
        cb->AddCallback(0, 0);
        auto* block = static_cast<uint32_t*>(cb->AllocInline(8, 4));
        if (block == nullptr) return;
        block[0] = index;
        block[1] = static_cast<uint32_t>(keepViewport);
    };
    // The movie's own writer is preferred when it has an arena. The frame's buffer is the
    // fallback, and there the block must sit between Begin and End.
    Afx::CommandBuffer* writer = record_->writer;
    if (writer != nullptr && writer->GetArena() != nullptr) {
        writer->SetSortKey(sortKey);
        writer->Restart();
        writeBlock(writer);
        return;
    }
    Afx::System* system = Afx::System::GetInstance();
    Afx::CommandBuffer* frame = system != nullptr ? system->GetCommandBuffer() : nullptr;
    if (frame == nullptr || frame->Begin(sortKey) != 0) return;
    writeBlock(frame);
    frame->End();
}

void MovieHandle::ReplaceImageTexture(const char* exportName, D3D9::Texture* texture) const {
    if (!IsValid() || !record_->view || exportName == nullptr) return;
    GFxKit::MovieDef* def = record_->view->GetMovieDef();
    const GFxKit::ExportedResource* r = def != nullptr ? def->GetResource(exportName) : nullptr;
    // The mask ignores the low byte of the type code, so codes that differ only there count as the
    // same kind. The image pointer is tested last, once the kind is known.
    if (r == nullptr || (r->typeCode & ~0xFFu) != GFxKit::ImageResource::kTypeImage || !r->image)
        return;
    r->image->ReplaceTexture(texture);
}

void MovieHandle::SetTranslation(const TranslationHandle* table) const {
    if (!IsValid() || !record_->view) return;
    // A null pointer and a pointer to an empty handle both remove the translator from the view.
    if (table == nullptr || !*table) {
        record_->view->SetTranslator(nullptr);
        return;
    }
    // The record's single translator is emptied and refilled, so its address stays the same over
    // repeated installs and no text of an earlier table lingers.
    record_->translator.Clear();
    record_->view->SetTranslator(&record_->translator);
    record_->translator.Fill(**table);
}

void MovieHandle::AddCallback(const char* name, const MovieCallback& function) const {
    if (!IsValid() || name == nullptr) return;
    // The index operator creates a missing entry and Assign overwrites an existing one, so adding
    // a name twice keeps the later function.
    record_->handler.Callbacks()[name].Assign(function);
}

void MovieHandle::RemoveCallback(const char* name) const {
    if (!IsValid()) return;
    if (name == nullptr)
        record_->handler.Callbacks().clear();
    else
        record_->handler.Callbacks().erase(name);
}

// The pointer leads into the view, so it must not be used after the movie's record is gone.
const std::vector<GFxKit::CallLogEntry>* MovieHandle::GetCallLog() const {
    return IsValid() && record_->view ? &record_->view->GetCallLog() : nullptr;
}

}  // namespace Prelk::GFx
