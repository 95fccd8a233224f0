// The dev table's text entry and update notice calls.
#include "autotest/dev_text.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/afx_system.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "services/software_keyboard.h"
#include "services/utf_text.h"
#include "shim/gl/gl_display.h"
#include "shim/win/imm.h"
#include "ui/update_info.h"

namespace Prelk::Yorn::Test {

namespace {
// Lets Lua scripts open the software keyboard, type text and show an update page. Each call reads
// its arguments first, where a wrong type raises a Lua error, and then looks up the service it
// needs. It pushes one boolean, false when the service is absent or a number is out of range.
std::string Text(lua_State* L, int index) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}
}  // namespace

int DevOpenTextInput(lua_State* L) {
    const std::string title = Text(L, 1);
    const lua_Integer most = luaL_checkinteger(L, 2);
    CsSys::SoftwareKeyboard* keyboard = CsSys::GetSoftwareKeyboard();
    // The limit must lie between 1 and 1024, which also makes the cast to int32_t below lossless.
    if (keyboard == nullptr || most <= 0 || most > 1024) {
        lua_pushboolean(L, 0);
        return 1;
    }
    keyboard->Open(CsSys::Utf8ToWide(title), 0, static_cast<int32_t>(most), 0);
    lua_pushboolean(L, 1);
    return 1;
}

int DevTypeText(lua_State* L) {
    const std::string text = Text(L, 1);
    // Text that is not accepted here goes to the game window instead, and the answer then tells
    // whether there was a window.
    if (Gl::PushTextInput(text)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    Afx::System* platform = Afx::System::GetInstance();
    auto* window = platform != nullptr ? static_cast<Win::WindowHandle>(platform->GetWindowHandle())
                                       : nullptr;
    Win::TypeText(window, text);
    lua_pushboolean(L, window != nullptr ? 1 : 0);
    return 1;
}

int DevShowUpdateInfo(lua_State* L) {
    const lua_Integer kind = luaL_checkinteger(L, 1);
    const lua_Integer first = luaL_optinteger(L, 2, 0);
    GameEvents::IRootServices* root = GameEvents::GetRootServices();
    GameEvents::UpdateInfo::UpdateInfo* info = root != nullptr ? root->GetUpdateInfo() : nullptr;
    if (info == nullptr || kind < -1 || kind > 12) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Any nonzero second argument counts as 1, and a missing one as 0.
    info->Show(static_cast<int32_t>(kind), first != 0 ? 1 : 0);
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace Prelk::Yorn::Test
