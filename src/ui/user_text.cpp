// The user-text renderer: the shared movie, its eight text slots and its draw hook.
#include "ui/user_text.h"

#include <cmath>
#include <limits>
#include <new>

#include "render/passes/render_pass.h"
#include "ui/gfx_manager.h"

namespace Prelk::Game {

namespace {

// Keeps one Flash movie that typesets short texts and reports back the rectangle each one fills.
// CreateText makes the movie on first use, stores the new text in the next slot of the ring, then
// drives the movie's script; the script answers by calling OnCallGetTextRect, which writes the
// rectangle into the text stored in that slot. Drawing is separate: a static pass hook finds its
// movie through this pointer, which the first renderer claims and gives up when destroyed.
GFx::MovieHandle* currentMovie = nullptr;

}  // namespace

// NaN fails both range tests, so it is caught first; casting it, or a value outside 32 bits, would
// be undefined behaviour. 3e9 gives 2147483647, and -2.7 truncates to -2.
int32_t UserTextRectValue(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

UserTextRenderer::UserTextRenderer() : FileUtil4GFx(kUserTextMoviePath, nullptr, nullptr) {
    Load();
    if (currentMovie == nullptr) currentMovie = &movie_;
}

UserTextRenderer::~UserTextRenderer() {
    if (currentMovie == &movie_) currentMovie = nullptr;
    movie_.Reset();
}

GFx::MovieHandle* UserTextRenderer::GetCurrentMovie() {
    return currentMovie;
}

UserTextHandle UserTextRenderer::CreateText(const char* utf8, bool html, const char* alignment) {
    if (!movie_.IsValid()) {
        IsLoaded();  // registers the container once it has arrived
        GFx::FileTableHandle table;
        GetFileTable(&table);
        GFx::Manager::GetInstance()->CreateMovie(&movie_, kUserTextMovieName, table, nullptr, 0);
        // A failed creation leaves movie_ invalid and the ring unmoved, so the next call tries
        // again.
        if (!movie_.IsValid()) return nullptr;
        movie_.AddCallback("onCallGetTextRect",
                           [this](const GFx::ValueArray& args) { return OnCallGetTextRect(args); });
        movie_.Advance(0.0f);
    }
    const uint32_t slot = nextSlot_;
    nextSlot_ = slot + 1 < static_cast<uint32_t>(kUserTextSlots) ? slot + 1 : 0;
    auto* text = new (std::nothrow) UserText(utf8 != nullptr ? utf8 : "");
    if (text == nullptr) return nullptr;
    // An older text of the slot lives on with its other holders; the movie no longer shows it.
    slots_[slot].reset(text);
    // The new text is already in slots_ here, since the rectangle report looks it up by slot and
    // would otherwise land in the older text.
    const GFx::Value slotValue = GFx::Value::Number(slot);
    movie_.Invoke("SetEnableHtml", GFx::ValueArray{slotValue, GFx::Value::Boolean(html)}, nullptr);
    movie_.Invoke("SetAlignedText",
                  GFx::ValueArray{slotValue, GFx::Value(text->GetText()),
                                  GFx::Value::Number(style_.size),
                                  GFx::Value::Number(style_.spacing),
                                  GFx::Value::Number(style_.leading),
                                  GFx::Value::Number(style_.width),
                                  GFx::Value::Number(style_.outline),
                                  GFx::Value::Number(style_.color),
                                  GFx::Value(alignment != nullptr ? alignment : "")},
                  nullptr);
    // The movie answers through "onCallGetTextRect" during this call.
    movie_.Invoke("GetTextRect", GFx::ValueArray{slotValue}, nullptr);
    movie_.Advance(0.0f);
    return slots_[slot];
}

GFx::Value UserTextRenderer::OnCallGetTextRect(const GFx::ValueArray& args) {
    const GFx::Value answer = GFx::Value::Number(1.0);
    if (args.empty() || args[0].GetType() != GFx::Value::kNumber) return answer;
    const double slot = args[0].GetNumber();
    // Written as a negated range so that NaN is refused too; 7.9 passes and truncates to slot 7.
    if (!(slot >= 0.0 && slot < static_cast<double>(kUserTextSlots))) return answer;
    UserText* text = slots_[static_cast<int32_t>(slot)].get();
    if (text == nullptr) return answer;
    int32_t rect[4];
    for (int i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(i) + 1;
        // A short report is filled up with zeros: slot, 10, 20 gives 10, 20, 0, 0.
        rect[i] = at < args.size() ? UserTextRectValue(args[at].GetNumber()) : 0;
    }
    text->SetRect(rect);
    return answer;
}

void UserTextRenderer::EnableDrawing() {
    RenderPass::SetPassHook(kUserTextPassHook, &UserTextRenderer::DrawUserTextMovie);
    RenderPass::SetVersatilePassEnable(1);
}

void UserTextRenderer::DrawUserTextMovie(Eva::EmRenderView*, RenderPass::PassWork*) {
    // Nothing here removes the hook, so it can run after the renderer is gone or before the first
    // CreateText has made the movie.
    if (currentMovie == nullptr || !currentMovie->IsValid()) return;
    // Keep-viewport 1: the movie draws into the pass's canvas without a viewport of its own.
    currentMovie->Draw(kUserTextSortKey, 1);
}

}  // namespace Prelk::Game
