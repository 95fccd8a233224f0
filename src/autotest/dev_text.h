// The dev table's calls for text entry and update notices: open the software keyboard, type
// text as the platform would deliver it, and show an update page.
#pragma once

struct lua_State;

namespace Prelk::Yorn::Test {

// dev.openTextInput(title, max): the software keyboard asks for a line of at most max characters.
int DevOpenTextInput(lua_State* L);
// dev.typeText(utf8): SDL text events under a display, else WM_CHAR messages to the game window.
int DevTypeText(lua_State* L);
// dev.showUpdateInfo(kind, first): the root scene's update information shows that page.
int DevShowUpdateInfo(lua_State* L);

}  // namespace Prelk::Yorn::Test
