// Test support for the dialog service: a message-box resource over small scripted window movies
// that answer as the game's movies do (UP/DOWN move the cursor, DECIDE answers by the cursor,
// CANCEL answers no, "Show"(false) closes), with their closing and opening animations ended
// at once so that tests need no frame timer, and text tables with and without patch texts.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "ui/gfx_manager.h"
#include "ui/message_box_resource.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"

namespace Prelk::GameEvents::Testing {

// A window movie with `buttons` buttons (0: none); it logs what it is told.
inline std::string DialogMovieScript(int buttons) {
    return "stage(1280, 720, 60)\n"
           "cursor = 0\nshown = ''\nbuttons = " +
           std::to_string(buttons) +
           "\n"
           "function SetText(t) shown = t end\n"
           "function SetItemIndex(i) cursor = i end\n"
           "function SetPosition(x, y) end\n"
           "function Show(b) if not b then external('onEndAction') end end\n"
           "function Input(name)\n"
           "  if buttons == 2 and name == 'UP' and cursor > 0 then\n"
           "    cursor = cursor - 1; external('onMoveCursor')\n"
           "  elseif buttons == 2 and name == 'DOWN' and cursor < 1 then\n"
           "    cursor = cursor + 1; external('onMoveCursor')\n"
           "  elseif buttons > 0 and name == 'DECIDE' then\n"
           "    if cursor == 0 or buttons == 1 then external('onOK') else external('onCancel') end\n"
           "    external('onEndAction')\n"
           "  elseif buttons == 2 and name == 'CANCEL' then\n"
           "    external('onCancel'); external('onEndAction')\n"
           "  end\n"
           "end\n";
}

class DialogMovies {
public:
    DialogMovies() {
        ui_->Shutdown();
        ui_->Initialize(nullptr);
        GFx::FileTable::Create(&files_);
        files_->SetName("ui\\msg_box\\msg_box.emz");
        Add("msg_box_yesno.gfx", DialogMovieScript(2));
        Add("msg_box_ok.gfx", DialogMovieScript(1));
        Add("msg_box_ok_info.gfx", DialogMovieScript(1));
        Add("msg_box_nomenu_cancel.gfx", DialogMovieScript(1));
        for (const char* name : {"msg_box_nomenu.gfx", "msg_box_nomenu_error.gfx",
                                 "msg_box_noicon.gfx", "msg_box_bg.gfx"})
            Add(name, DialogMovieScript(0));
        GFx::TranslationDesc::Create(&main_);
        GFx::TranslationDesc::Create(&patch_);
        Text(main_, "ID_DLG_4000", u"YES");
        Text(main_, "ID_DLG_4001", u"NO");
        Text(main_, "ID_DLG_4002", u"OK");
        Text(main_, "ID_DLG_CANCEL", u"CANCEL");
        resource_.UseTables(files_, main_, patch_);
    }
    ~DialogMovies() { ui_->Shutdown(); }
    DialogMovies(const DialogMovies&) = delete;
    DialogMovies& operator=(const DialogMovies&) = delete;

    MessageBoxResource* GetResource() { return &resource_; }
    void Text(const GFx::TranslationHandle& table, const char* id, const std::u16string& text) {
        const std::u16string& kept = texts_.emplace_back(text);
        GFx::TranslationDesc::SetText(table, id, kept.c_str(), 0);
    }
    const GFx::TranslationHandle& Main() const { return main_; }
    const GFx::TranslationHandle& Patch() const { return patch_; }

private:
    void Add(const std::string& name, const std::string& script) {
        const std::string& kept = bytes_.emplace_back(script);
        files_->AddFile(name.c_str(), kept.data(), static_cast<uint32_t>(kept.size()));
    }
    GFx::Manager* ui_ = GFx::Manager::GetInstance();
    GFx::FileTableHandle files_;
    GFx::TranslationHandle main_;
    GFx::TranslationHandle patch_;
    MessageBoxResource resource_;
    std::list<std::string> bytes_;
    std::list<std::u16string> texts_;
};

// What the movie does after it was made: it reports itself created and reset, then the end of
// its opening animation.
inline void FinishOpening(MessageBoxUtil& service) {
    MessageBoxWindow* window = service.GetWindow();
    if (window == nullptr || window->GetState() != MessageBoxWindowState::Opening) return;
    window->OnCreated();
    window->OnPostReset();
    window->OnEndAction();
}

}  // namespace Prelk::GameEvents::Testing
