// Text managers, their texts and text parameters, and the queuing of their display.
#include "ui/gfx_text_manager.h"

#include "platform/afx_command_buffer.h"
#include "platform/afx_system.h"
#include "ui/gfx_manager.h"

namespace Prelk::GFx {

namespace {

// The fields are public and may have been set without the setters, so the three enumerated values
// are clamped again before the casts. An align of 7, for instance, goes to the kit as 0.
GFxKit::DrawTextParams ToKit(const TextParams& p) {
    GFxKit::DrawTextParams k;
    k.color = p.color;
    k.align = static_cast<GFxKit::DrawTextAlign>(TextParams::ClampAlignment(p.align));
    k.valign = static_cast<GFxKit::DrawTextVAlign>(TextParams::ClampVAlignment(p.valign));
    k.style = static_cast<GFxKit::DrawTextStyle>(TextParams::ClampFontStyle(p.fontStyle));
    k.fontSize = p.fontSize;
    k.fontName = p.fontName;
    k.underline = p.underline;
    k.multiline = p.multiline;
    k.wordWrap = p.wordWrap;
    return k;
}

// Null when no text is bound or the box is empty. The box is held by a plain pointer, so the
// caller must keep it alive while it is bound.
GFxKit::DrawText* Bound(const TextParams& p) {
    return p.boundText != nullptr ? p.boundText->text.get() : nullptr;
}

}  // namespace

int32_t TextParams::ClampAlignment(int32_t align) {
    // The unsigned cast catches negative values with the same comparison: -1 becomes 4294967295,
    // which is above 3, and so gives 0.
    return static_cast<uint32_t>(align) > 3 ? 0 : align;
}
int32_t TextParams::ClampVAlignment(int32_t valign) {
    return static_cast<uint32_t>(valign) > 2 ? 0 : valign;
}
int32_t TextParams::ClampFontStyle(int32_t style) {
    // Out-of-range styles fall to 3 and not to 0 as above: 4 gives 3, and through the cast so does
    // -1.
    return static_cast<uint32_t>(style) > 3 ? 3 : style;
}

TextParams& TextParams::Clear() {
    // Writes the field directly, so unlike SetColor it leaves a bound text's colour alone.
    color = 0;
    return *this;
}

TextParams& TextParams::SetColor(uint32_t value) {
    color = value;
    if (GFxKit::DrawText* t = Bound(*this)) t->SetColor(value);
    return *this;
}

TextParams& TextParams::SetAlignment(int32_t value) {
    // The clamped value is stored first and then passed on, so the field and the bound text agree.
    align = ClampAlignment(value);
    if (GFxKit::DrawText* t = Bound(*this)) t->SetAlignment(static_cast<GFxKit::DrawTextAlign>(align));
    return *this;
}

TextParams& TextParams::SetVAlignment(int32_t value) {
    valign = ClampVAlignment(value);
    if (GFxKit::DrawText* t = Bound(*this))
        t->SetVAlignment(static_cast<GFxKit::DrawTextVAlign>(valign));
    return *this;
}

TextParams& TextParams::SetFontStyle(int32_t value) {
    fontStyle = ClampFontStyle(value);
    if (GFxKit::DrawText* t = Bound(*this))
        t->SetFontStyle(static_cast<GFxKit::DrawTextStyle>(fontStyle));
    return *this;
}

TextParams& TextParams::SetFontSize(float value) {
    fontSize = value;
    if (GFxKit::DrawText* t = Bound(*this)) t->SetFontSize(value);
    return *this;
}

TextParams& TextParams::SetFont(const char* name) {
    // A std::string must not be assigned from null, so a null name is stored as an empty one.
    fontName = name != nullptr ? name : "";
    if (GFxKit::DrawText* t = Bound(*this)) t->SetFont(fontName);
    return *this;
}

void TextManager::GetDefaultTextParams(TextParams* params) const {
    if (!IsValid() || params == nullptr || !record_->kit) return;
    const GFxKit::DrawTextParams& d = record_->kit->GetDefaultTextParams();
    // Going through the setters also applies the defaults to a bound text. The three flags further
    // down have no setter, so they are applied to it separately.
    params->SetColor(d.color);
    params->SetAlignment(d.align);
    params->SetVAlignment(d.valign);
    params->SetFontStyle(d.style);
    params->SetFontSize(d.fontSize);
    params->SetFont(d.fontName.c_str());
    params->underline = d.underline;
    params->multiline = d.multiline;
    params->wordWrap = d.wordWrap;
    if (GFxKit::DrawText* t = Bound(*params)) {
        t->SetUnderline(d.underline);
        t->SetMultiline(d.multiline);
        t->SetWordWrap(d.wordWrap);
    }
}

void TextManager::SetDefaultTextParams(const TextParams& params) const {
    if (IsValid() && record_->kit) record_->kit->SetDefaultTextParams(ToKit(params));
}

TextHandle* TextManager::CreateText(TextHandle* out, const char* utf8, const float rect[4]) const {
    if (out == nullptr) return nullptr;
    // Emptied before the checks, so a failed call cannot leave the caller with an earlier text.
    // That text is still drawn if a manager keeps it.
    out->reset();
    if (!IsValid() || !record_->kit || rect == nullptr) return out;
    auto box = std::make_shared<TextBox>();
    box->text = record_->kit->CreateText(utf8 != nullptr ? utf8 : "",
                                         GFxKit::TextRect{rect[0], rect[1], rect[2], rect[3]});
    // The manager's list must take its share before the box is moved into the caller's handle;
    // afterwards the local pointer is empty.
    record_->texts.push_back(box);
    *out = std::move(box);
    return out;
}

void TextManager::Draw(uint32_t sortKey) const {
    if (!IsValid()) return;
    Manager* manager = Manager::GetInstance();
    const uint32_t index = manager->QueueTextDisplay(*record_);
    // Index 0 means that there is nothing to draw, so neither buffer is touched.
    if (index == 0) return;
    auto writeBlock = [&](Afx::CommandBuffer* cb) {
        cb->AddCallback(1, 0);
        auto* block = static_cast<uint32_t*>(cb->AllocInline(kTextDisplayBlockBytes, 4));
        if (block != nullptr) block[0] = index;
    };
    // The manager's own writer is used when it has an arena; otherwise the block goes into the
    // frame's buffer.
    Afx::CommandBuffer* writer = record_->writer;
    if (writer != nullptr && writer->GetArena() != nullptr) {
        writer->SetSortKey(sortKey);
        writer->Restart();
        writeBlock(writer);
        return;
    }
    Afx::System* system = Afx::System::GetInstance();
    Afx::CommandBuffer* frame = system != nullptr ? system->GetCommandBuffer() : nullptr;
    // Begin must return 0 before anything is written, and End is called only after such a Begin.
    if (frame == nullptr || frame->Begin(sortKey) != 0) return;
    writeBlock(frame);
    frame->End();
}

}  // namespace Prelk::GFx
