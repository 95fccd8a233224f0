// Test support for the HUD's typeset texts: a folder of its own holding a user-text movie whose
// script answers every text with a rectangle of its own, the file loader and movie manager over
// it, and a UserResource installed as the HUD's source while the object lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/hud/base/hud_setup_view.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/core/em_bundle.h"
#include "ui/gfx_manager.h"
#include "ui/user_resource.h"
#include "ui/user_text.h"

namespace Prelk::Game::Battle::Hud::Testing {

// The rectangle the test movie gives a text of `length` bytes in `slot`: left 8 x slot, top
// 40 + slot, nine pixels a byte wide, 16 high.
struct TypesetRect {
    int32_t left, top, right, bottom;
};
inline TypesetRect TestMovieRect(int32_t slot, int32_t length) {
    return {8 * slot, 40 + slot, 8 * slot + 9 * length, 56 + slot};
}

inline constexpr const char* kTestUserTextScript = R"(
texts = {}
function SetEnableHtml(slot, on) end
function SetAlignedText(slot, text, a, b, c, d, e, color, align) texts[slot] = text end
function GetTextRect(slot)
  external('onCallGetTextRect', slot, 8 * slot, 40 + slot, 8 * slot + 9 * #texts[slot], 56 + slot)
end
)";

class ScopedUserTexts {
public:
    ScopedUserTexts() : working_(folder_.Path()) {
        folder_.Write("ui/user_text/user_text.emz",
                      Eva::Testing::AsString([] {
                          const std::string b = Eva::EmWriteBundle(
                              {{"user_text.gfx", kTestUserTextScript, true}}, true);
                          return Eva::EmPackEmz(b.data(), b.size());
                      }()));
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        GFx::Manager::GetInstance()->Initialize(nullptr);
        users_ = std::make_unique<UserResource>();
        for (int i = 0; i < 2000000 && !users_->IsUserTextReady() &&
                        !users_->GetTextRenderer()->HasFailed();
             ++i)
            std::this_thread::yield();
        current_ = users_.get();
        SetUserResourceSource([] { return current_; });
    }
    ~ScopedUserTexts() {
        SetUserResourceSource(nullptr);
        current_ = nullptr;
        users_.reset();
        GFx::Manager::GetInstance()->Shutdown();
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
    }
    ScopedUserTexts(const ScopedUserTexts&) = delete;
    ScopedUserTexts& operator=(const ScopedUserTexts&) = delete;

    bool IsReady() const { return users_->IsUserTextReady(); }
    UserResource& Get() { return *users_; }
    // The arguments of the movie's last call of that name, as the call log writes them.
    std::vector<std::string> LastCall(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& e : *users_->GetTextRenderer()->GetMovie()->GetCallLog())
            if (e.name == name) out = e.args;
        return out;
    }
    // Every SetAlignedText call's arguments in order.
    std::vector<std::vector<std::string>> AlignedTexts() {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : *users_->GetTextRenderer()->GetMovie()->GetCallLog())
            if (e.name == "SetAlignedText") out.push_back(e.args);
        return out;
    }

private:
    static inline UserResource* current_ = nullptr;
    Prelk::Testing::TempDir folder_;
    Prelk::Testing::ScopedWorkingFolder working_;
    std::unique_ptr<UserResource> users_;
};

}  // namespace Prelk::Game::Battle::Hud::Testing
