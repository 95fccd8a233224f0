// A scripted option page movie for the option tests: it notes every call the game makes on it
// ("SetParameters 0,5,1,1,1,0,1,1;"), answers "GetState", "GetExitCode" and
// "GetDynWndItemIndex" from what the test set with "Go", and sends a callback with "Send".
// And root services that give only the main dialog service, for pages that ask questions.
#pragma once

#include "scenes/offline/boot/root_services.h"

namespace Prelk::GameEvents::Testing {

class DialogOnlyRoot final : public IRootServices {
public:
    explicit DialogOnlyRoot(MessageBoxUtil* box) : box_(box) {}
    MessageBoxUtil* GetMessageBox() override { return box_; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return nullptr; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }

private:
    MessageBoxUtil* box_;
};

inline constexpr const char* kOptionPageMovie = R"(
stage(1280, 720, 60)
state = 'RUNNING'
code = ''
item = 0
initialAnswer = 1
calls = ''
local function note(s) calls = calls .. s .. ';' end
local function join(...)
  local t = {...}
  local s = ''
  for i = 1, select('#', ...) do
    if i > 1 then s = s .. ',' end
    s = s .. tostring(t[i])
  end
  return s
end
function SetParameters(...) note('SetParameters ' .. join(...)) end
function SetInitialIndex(n) note('SetInitialIndex ' .. tostring(n)) return initialAnswer end
function SetLockInfo(b) note('SetLockInfo ' .. tostring(b)) end
function SetAspect(a) note('SetAspect ' .. tostring(a)) end
function Communicate(a, b) note('Communicate ' .. tostring(a) .. ' ' .. tostring(b)) end
function Input(k) if k == 'START' then note('Input START') end end
function wndRunning() note('wndRunning') end
function SetAction(a) note('SetAction ' .. tostring(a)) end
function IsEnd() return state == 'END' end
function GetState() return state end
function GetExitCode() return code end
function GetDynWndItemIndex() return item end
function Go(s, c, i) state = s code = c item = i or 0 end
function Send(name, ...) return external(name, ...) end
function Calls() local c = calls calls = '' return c end
)";

}  // namespace Prelk::GameEvents::Testing
