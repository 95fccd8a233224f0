-- The challenge menu's modes as a player meets them, over two starts of the game on one home
-- seeded with the unlocks an arcade run grants far into it (data-src/test/saves/modes.txt):
--   xkvviird -runsuite modes         bonus stage 1 played, broken, again and left; bonus stage 2
--                                    played to its failure and left by the pause
--                                    the trial mode: a trial performed, the next, the task list
--                                    and the way back; the same in the latest edition's set
--   xkvviird -runsuite modes_again   the next start on the same home: the best is still there,
--                                    and the trial's clear
-- The waits are the road suite's (road.lua): each has a frame cap and a wall-clock bound.

-- The title's start on a home with save data: it loads without a question.
function modesStartFromTheTitle()
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    -- On a busy machine the title's prompt may come after the first press: start is pressed
    -- again every second while the title waits without a dialog.
    local asked = nil
    local frames = 0
    roadWaitFor("the main menu", 3000, function()
        local shown = getValueString("dialog")
        if shown ~= "" and asked == nil then asked = shown end
        frames = frames + 1
        if getEvent() == "Title" and shown == "" and frames % 60 == 0 then
            input("PAD_START", 3, 2)
        end
        return getEvent() == "MainMenu"
    end)
    check(asked == nil, "the seeded save data loads without a question (" .. tostring(asked) .. ")")
    checkEq(getValueInt("save.enabled"), 1, "saving is on")
    checkEq(getValueInt("unlock.598"), 1, "bonus stage 1 is open")
    checkEq(getValueInt("unlock.599"), 1, "bonus stage 2 is open")
end

-- From the main menu's top list: the challenge menu (three down from arcade), its bonus stage
-- `which` (1 or 2: that many down from the trial), decided; ends in the mode's character select
-- with its grid taking input. The lists remember their cursors: each walk starts from its top
-- (the cursor stops there however often it is pushed up).
function modesToBonusStage(which)
    roadMenuReady(0)
    for _ = 1, 8 do roadPress("PAD_LSTICK_UP") end
    for _ = 1, 3 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(6)
    for _ = 1, 3 do roadPress("PAD_LSTICK_UP") end
    for _ = 1, which do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("bonus stage " .. which, 600,
                function() return getEvent() == "BonusStageMode" .. which end)
    roadWaitFor("the bonus stage's character select", 600, roadSceneIs("CharaSelect"))
    roadCharaSelectReady()
end

-- Player 1's fighter decided (its costume window the only one), the versus screen, the battle
-- up to its fight: one fighter alone on the bonus stage.
function modesToBonusFight(stage)
    roadCharaSelectDecide(1, { "costume" })
    roadWaitFor("the versus screen", 600, roadSceneIs("VersusFromChr"))
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    checkEq(getValueInt("setup.stage"), stage, "the bonus stage's own stage")
    checkEq(getValueInt("2p.setup.0"), -1, "nobody on the second side")
end

-- Player 1 walks along the stage's objects, from the front to where a lone fighter's walk ends
-- (x 2.5), and jabs at each place for a while, until the stage ends.
modesPlaces = { 0.2, 1.0, 1.8, 2.5 }
function modesBreakTheStage()
    local steps = 0
    while getValueInt("bonus.result.shown") == 0 do
        if steps >= 900 then
            check(false, "the stage's objects break within 900 steps")
            error("modes: the stage never ended")
        end
        if getBattleFlow() == "FIGHT" then
            local place = modesPlaces[math.floor(steps / 24) % #modesPlaces + 1]
            local x = getCharacterX(1)
            if x < place - 0.2 and x < 2.45 then
                input("PAD_LSTICK_RIGHT", 4, 0)
            elseif x > place + 0.4 then
                input("PAD_LSTICK_LEFT", 4, 0)
            else
                input("PAD_X_SQUARE", 2, 10)
            end
        else
            wait(10)
        end
        steps = steps + 1
    end
    log("modes: the stage ended after " .. steps .. " steps")
end

-- With the test-only dev table (--dev-harness) a frame after `frames` more is written as a PNG
-- for a person to look at; without it nothing happens.
function modesShot(frames, file)
    if dev == nil or dev.screenshot == nil then return end
    wait(frames)
    dev.screenshot(file)
end

-- The result menu's items: the next level, the character select, leaving (which asks first).
function modesResultChoose(downs)
    roadWaitFor("the result menu", 600, function() return getValueInt("bonus.result.shown") == 1 end)
    wait(30)
    for _ = 1, downs do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
end

registerTest("bonus_road", [[
    modesStartFromTheTitle()
    modesToBonusStage(1)
    -- The fighter with the first cell of the grid's top row: up from where the cursor starts.
    roadPress("PAD_LSTICK_UP")
    modesToBonusFight(22)
    checkEq(getValueInt("bonus.best.0"), 0, "a fighter's first visit has no best yet")
    checkEq(getValueInt("1p.setup.22"), 0, "the battle is handed the best")
    modesShot(60, "bonus_battle.png")
    modesBreakTheStage()
    local best = getValueInt("bonus.best.0")
    check(best > 0, "the broken car is kept as the fighter's best (" .. best .. ")")
    modesShot(40, "bonus_result.png")
    -- The next level: the same battle again in place, the car whole, the best handed in.
    modesResultChoose(0)
    roadWaitFor("the next level", 600, function() return getValueInt("bonus.result.shown") == 0 end)
    roadWaitFor("the next level's fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    check(roadSceneIs("Battle")(), "the same battle scene goes on")
    checkEq(getValueInt("1p.setup.22"), best, "the next level is handed the best")
    modesBreakTheStage()
    check(getValueInt("bonus.best.0") >= best, "the best never goes down")
    -- Leaving asks first; its cursor starts on "no": up to "yes".
    modesResultChoose(2)
    roadWaitFor("the question to leave", 600, function()
        return isMessageBox() and getValueString("dialog") == "ID_DLG_2000"
    end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    -- The main menu's entry save writes the best.
    roadMenuReady(0)
    roadWaitFor("the entry save", 600, function() return getValueInt("save.state") == 2 end)
]])

registerTest("bonus_failure_and_character_change", [[
    -- The second bonus stage, played without a hit until its own clock ends it.
    modesToBonusStage(2)
    modesToBonusFight(23)
    roadWaitFor("the stage's end", 4200, function() return getValueInt("bonus.result.shown") == 1 end)
    checkEq(getValueInt("bonus.best.1"), 0, "a failure keeps the record at 0")
    -- The character select from the result menu, then a new battle left by the pause's
    -- "character_change" (continue, restart, button_config, command_list, character_change).
    modesResultChoose(1)
    roadWaitFor("the character select again", 1200, roadSceneIs("CharaSelect"))
    roadCharaSelectReady()
    modesToBonusFight(23)
    roadPauseFight()
    roadPauseChooseConfirmed(4, "ID_DLG_2002")
    roadWaitFor("the character select after the pause", 1200, roadSceneIs("CharaSelect"))
    checkEq(getValueInt("bonus.best.1"), 0, "a battle the pause ended records nothing")
    roadCharaSelectReady()
    roadLeaveCharaSelect()
    -- Nothing was kept: the main menu's entry save finds nothing to write, and the save data
    -- stays idle.
    roadMenuReady(0)
    roadWaitFor("the save data idle", 600, function()
        local state = getValueInt("save.state")
        return state == 0 or state == 2
    end)
]])

registerTest("bonus_best_kept", [[
    modesStartFromTheTitle()
    modesToBonusStage(1)
    -- The mode remembers no fighter yet: the same cell as the first start.
    roadPress("PAD_LSTICK_UP")
    modesToBonusFight(22)
    check(getValueInt("bonus.best.0") > 0, "the best of the first start is loaded")
    checkEq(getValueInt("1p.setup.22"), getValueInt("bonus.best.0"), "and handed to the battle")
    checkEq(getValueInt("bonus.best.1"), 0, "the second stage's record stays 0")
]])

-- ---- trials ----
-- The trial mode, from the challenge menu's top item: ZEB's first trial (a standing jab, then a
-- standing straight) performed on the dummy, the next trial from the result menu, the task list
-- alone by SELECT, the pause's way back to the trial list with the first trial marked cleared,
-- and out to the main menu. The next start reads the clear back.

-- From the main menu's top list: the challenge menu, its trial item (its top one; `downs` 3:
-- its last, the latest edition's trials), decided; ends in the trial mode's fighter select. The
-- earlier edition's notice, shown once in a run, is taken with a press.
function modesToTrialSelect(downs)
    roadMenuReady(0)
    for _ = 1, 8 do roadPress("PAD_LSTICK_UP") end
    for _ = 1, 3 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(6)
    for _ = 1, 3 do roadPress("PAD_LSTICK_UP") end
    for _ = 1, (downs or 0) do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the trial mode", 600, function() return getEvent() == "TrialMode" end)
    roadWaitFor("the trial fighter select", 600, roadSceneIs("TrialCharaSel"))
    wait(30)
    if getValueString("dialog") == "ID_TU3_DLG_0300" then
        log("modes: the earlier edition's trial notice")
        input("PAD_A_CROSS", 2, 2)
        roadWaitFor("the notice closed", 600, function() return getValueString("dialog") == "" end)
    end
    wait(20)
end

-- The trial list takes input once the save it asks for on its start is over; the save first
-- shows the notices of what a clear unlocked, one dialog each ("ID_DLG_30.."), and each takes a
-- press.
function modesTrialListReady()
    wait(10)
    roadWaitFor("the trial list's save", 1200, function()
        local shown = getValueString("dialog")
        if string.sub(shown, 1, 9) == "ID_DLG_30" then
            log("modes: the notice " .. shown)
            input("PAD_A_CROSS", 2, 2)
        end
        return getValueInt("save.state") ~= 1
    end)
    wait(20)
end

-- The battle's fight, with the step list over it.
function modesTrialFight()
    roadWaitFor("the trial's versus screen", 1200, roadSceneIs("Versus"))
    roadWaitFor("the trial battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the trial's fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    checkEq(getValueInt("2p.setup.0"), 26, "the dummy is fighter 26")
    wait(30)
end

-- A button pressed once in the fight, then time for the move to play out.
function modesTrialPress(button)
    input(button, 2, 40)
end

registerTest("trial_road", [[
    modesToTrialSelect()
    check(getValueString("trial.percentage") ~= "", "the select shows the share of cleared trials")
    -- The cursor starts on the first fighter (ZEB): decided.
    roadPress("PAD_A_CROSS")
    roadWaitFor("the trial list", 1200, roadSceneIs("TrialMenu"))
    checkEq(getValueInt("trial.level"), 0, "a chosen fighter starts at its first trial")
    modesTrialListReady()
    modesShot(40, "trial_list.png")
    roadPress("PAD_A_CROSS")
    modesTrialFight()
    checkEq(getValueInt("trial.step"), 0, "the trial starts at its first step")
    modesTrialPress("PAD_X_SQUARE")
    checkEq(getValueInt("trial.step"), 1, "the jab is the first step")
    -- The shot is written at a later frame: the script waits for it before the next press.
    modesShot(10, "trial_battle.png")
    wait(10)
    modesTrialPress("PAD_RIGHT_BUMPER")
    checkEq(getValueInt("trial.step"), 2, "the straight is the second")
    roadWaitFor("the trial's result menu", 1200, function() return getValueInt("trial.result.shown") == 1 end)
    checkEq(getValueInt("trial.cleared.0.0"), 1, "the first trial is cleared")
    modesShot(40, "trial_result.png")
    -- "next_level": the next trial in place, its steps listed.
    roadPress("PAD_A_CROSS")
    roadWaitFor("the next trial", 1200, function() return getValueInt("trial.level") == 1 end)
    roadWaitFor("the next trial's fight", 6000, function()
        return getValueInt("trial.result.shown") == 0 and getBattleFlow() == "FIGHT"
    end)
    checkEq(getValueInt("trial.step"), 0, "the next trial starts at its first step")
    -- SELECT shows the task list alone; SELECT closes it and the trial goes on.
    input("PAD_BACK_SELECT", 2, 2)
    roadWaitFor("the task list", 120, function() return getValueInt("pause.focus") == 1 end)
    wait(30)
    input("PAD_BACK_SELECT", 2, 2)
    roadWaitFor("the task list closed", 240, function() return not isBattlePaused() end)
    -- The pause's exit (continue, restart, next_level, button_config, command_list, exit).
    roadPauseFight()
    roadPauseChooseConfirmed(5, "ID_DLG_2004")
    roadWaitFor("the trial list again", 1200, roadSceneIs("TrialMenu"))
    checkEq(getValueInt("trial.level"), 1, "the list opens at the trial last played")
    checkEq(getValueInt("trial.cleared.0.0"), 1, "and shows the first trial cleared")
    modesTrialListReady()
    -- Cancel twice: the fighter select, then the main menu.
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the trial fighter select again", 1200, roadSceneIs("TrialCharaSel"))
    wait(30)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    log("modes: the main menu shows list " .. getValueInt("menu.list"))
    modesTrialListReady()
]])

-- The latest edition's trials (the challenge menu's last item): their own screens, files, task
-- list and clears, counted over all 44 fighters.
registerTest("trial_latest_road", [[
    modesToTrialSelect(3)
    checkEq(getValueString("trial.percentage"), "0.00 %", "none of the latest set's 1056 trials")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the latest set's trial list", 1200, roadSceneIs("TrialMenu"))
    checkEq(getValueInt("trial.cleared.0.0"), 0, "the other set's clear does not count here")
    modesTrialListReady()
    modesShot(40, "trial_latest_list.png")
    roadPress("PAD_A_CROSS")
    modesTrialFight()
    -- SELECT: the latest set's task list alone; SELECT closes it and the trial goes on.
    input("PAD_BACK_SELECT", 2, 2)
    roadWaitFor("the latest set's task list", 120, function() return getValueInt("pause.focus") == 1 end)
    modesShot(20, "trial_latest_tasks.png")
    wait(20)
    input("PAD_BACK_SELECT", 2, 2)
    roadWaitFor("the task list closed", 240, function() return not isBattlePaused() end)
    wait(30)
    modesTrialPress("PAD_X_SQUARE")
    checkEq(getValueInt("trial.step"), 1, "the jab is the first step")
    wait(10)
    modesTrialPress("PAD_RIGHT_BUMPER")
    checkEq(getValueInt("trial.step"), 2, "the straight is the second")
    roadWaitFor("the trial's result menu", 1200, function() return getValueInt("trial.result.shown") == 1 end)
    checkEq(getValueInt("trial.cleared.0.0"), 1, "the first trial is cleared in the latest set")
    -- "next_level", then the pause's exit back to the list and out to the select.
    roadPress("PAD_A_CROSS")
    roadWaitFor("the next trial", 1200, function() return getValueInt("trial.level") == 1 end)
    roadWaitFor("the next trial's fight", 6000, function()
        return getValueInt("trial.result.shown") == 0 and getBattleFlow() == "FIGHT"
    end)
    roadPauseFight()
    roadPauseChooseConfirmed(5, "ID_DLG_2004")
    roadWaitFor("the trial list again", 1200, roadSceneIs("TrialMenu"))
    modesTrialListReady()
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the trial fighter select again", 1200, roadSceneIs("TrialCharaSel"))
    checkEq(getValueString("trial.percentage"), "0.09 %", "one of the latest set's 1056 trials")
    wait(30)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    modesTrialListReady()
]])

registerTest("trial_kept", [[
    -- Out of the bonus battle bonus_best_kept left running: the pause's exit (continue, restart,
    -- button_config, command_list, character_change, exit).
    roadPauseFight()
    roadPauseChooseConfirmed(5, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    checkEq(getValueInt("trial.cleared.0.0"), 1, "the clear of the first start is loaded")
    modesToTrialSelect()
    checkEq(getValueString("trial.percentage"), "0.12 %", "one of 840 trials cleared")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu after the trial select", 1200, roadSceneIs("MainMenu"))
    -- The latest set keeps its own clear.
    modesToTrialSelect(3)
    checkEq(getValueString("trial.percentage"), "0.09 %", "one of the latest set's 1056 trials")
    -- Back to the main menu for the tests after it.
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu after the latest trial select", 1200, roadSceneIs("MainMenu"))
]])
-- ---- end of trials ----

-- ---- icon and title settings ----
-- The main menu's player card leads to the icon and title settings (X and Y while the status
-- panel shows); the home is seeded with icons 1..11 and titles 1..5 earned and 37 special
-- titles owned (data-src/test/saves/modes.txt).

-- To the main menu from where the earlier tests left the game: a bonus battle is left through
-- its pause menu's character change and the character select's question; a start at the boot
-- goes through the title.
function modesSettingsToMainMenu()
    if getEvent() == "MainMenu" then return end
    if string.sub(getEvent(), 1, 14) == "BonusStageMode" then
        roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
        roadPauseFight()
        roadPauseChooseConfirmed(4, "ID_DLG_2002")
        roadWaitFor("the character select after the pause", 1200, roadSceneIs("CharaSelect"))
        roadCharaSelectReady()
        roadLeaveCharaSelect()
    else
        modesStartFromTheTitle()
    end
end

-- Until the setting scene `name` runs and takes input.
function modesSettingReady(name)
    roadWaitFor(name, 1200, function()
        return getEvent() == name and getValueInt("setting.page") >= 0 and
                   getValueInt("setting.busy") == 0
    end)
    wait(10)
end

-- A page-switch press (L1 or R1 of the page movie), then until the page has come in.
function modesSettingPage(button)
    local before = getValueInt("setting.page")
    input(button, 2, 2)
    roadWaitFor("the page after " .. before, 300, function()
        return getValueInt("setting.page") ~= before and getValueInt("setting.busy") == 0
    end)
    wait(6)
end

function modesSettingMoves(button, count)
    for _ = 1, count do input(button, 2, 4) end
end

registerTest("settings_road", [[
    modesSettingsToMainMenu()
    roadMenuReady(0)
    -- The status panel shows with R1; X is its icon shortcut.
    roadPress("PAD_RIGHT_BUMPER")
    wait(30)
    roadPress("PAD_X_SQUARE")
    modesSettingReady("PlayerIconSetting")
    -- Nothing chosen yet: the latest edition's default icon 2020, on the last page.
    checkEq(getValueInt("progress.icon"), 2020, "the default icon is in force")
    checkEq(getValueInt("setting.page"), 5, "the scene opens on the default icon's page")
    -- R1 past the last page comes round to the first: the earned icons 1..11 carry their new
    -- marks, the rest show the locked placeholder.
    modesSettingPage("PAD_RIGHT_BUMPER")
    checkEq(getValueInt("setting.page"), 0, "the next page after the last is the first")
    modesShot(20, "settings_icons_new_and_locked.png")
    -- L1 twice, back to the always-unlocked icons 1000..1015; the cursor kept its place (row 1,
    -- where only icon 1015 is): up to icon 1000, right to 1003, decided.
    modesSettingPage("PAD_LEFT_BUMPER")
    checkEq(getValueInt("setting.page"), 5, "the page before the first is the last")
    modesSettingPage("PAD_LEFT_BUMPER")
    checkEq(getValueInt("setting.page"), 4, "the always-unlocked icons 1000..1015")
    modesSettingMoves("PAD_LSTICK_UP", 1)
    modesSettingMoves("PAD_LSTICK_RIGHT", 3)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the card's new icon", 300, function()
        return getValueInt("progress.icon") == 1003 and getValueInt("setting.busy") == 0
    end)
    checkEq(getValueInt("setting.cue"), 20, "a chosen icon plays its cue")
    modesShot(20, "settings_icon_chosen.png")
    -- Y: the title settings, handed the same way back.
    roadPress("PAD_Y_TRIANGLE")
    modesSettingReady("PlayerTitleSetting")
    checkEq(getValueInt("progress.title"), 3060, "the default title is in force")
    -- 18 pages of block 0, 2 of the new edition's, 2 of the latest, 2 of the 37 owned: the
    -- default title 3060 is on page 21; R1 until page 0, past the owned list.
    local pages = 0
    while getValueInt("setting.page") ~= 0 do
        modesSettingPage("PAD_RIGHT_BUMPER")
        pages = pages + 1
        if getValueInt("setting.page") == 22 then modesShot(20, "settings_owned_titles.png") end
        check(pages <= 3, "page 0 comes within three pages")
        if pages > 3 then error("modes: the title pages never came round") end
    end
    -- The cursor stood on 3060 (column 0, row 6): up to title 0, right to the earned title 2.
    modesSettingMoves("PAD_LSTICK_UP", 6)
    modesSettingMoves("PAD_LSTICK_RIGHT", 2)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the card's new title", 300, function()
        return getValueInt("progress.title") == 2 and getValueInt("setting.busy") == 0
    end)
    modesShot(20, "settings_title_page.png")
    -- Down two rows: title 10, not earned. Its cue, and nothing changes.
    modesSettingMoves("PAD_LSTICK_DOWN", 2)
    roadPress("PAD_A_CROSS")
    wait(10)
    checkEq(getValueInt("setting.cue"), 23, "a locked title plays its cue")
    checkEq(getValueInt("progress.title"), 2, "and is not chosen")
    checkEq(getValueInt("setting.busy"), 0, "nor does it hold the scene")
    -- Cancel: back where the icon scene was opened from.
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    -- A title and an icon of one's own earn a reward: its notice is answered, and the entry
    -- save writes the choices.
    roadMenuReady(0)
    checkEq(getValueInt("unlock.596"), 1, "an own title and icon earn their reward")
    roadWaitFor("the entry save", 600, function()
        local state = getValueInt("save.state")
        return state == 0 or state == 2
    end)
]])

registerTest("settings_kept", [[
    modesSettingsToMainMenu()
    roadMenuReady(0)
    checkEq(getValueInt("progress.icon"), 1003, "the chosen icon is loaded")
    checkEq(getValueInt("progress.title"), 2, "the chosen title is loaded")
    -- The status panel (R1) is the player card: the loaded icon and title on it.
    roadPress("PAD_RIGHT_BUMPER")
    modesShot(60, "settings_main_menu_card.png")
]])

-- ---- player data ----
-- The player data scene from the main menu (its item six down from arcade), walked by the pad:
-- the player record's three windows, the character record of ZEB (fighter 0, first in the
-- select) and VAQ (fighter 1, the next one), the local battle log and back, and the exit. The
-- expected values are read from the records the seed and the walks before left.

-- The scene's numbers and the record words (the harness gives them as floats).
function pdInt(name)
    return math.floor(getValueFloat(name))
end

-- The page text's fields.
function pdFields()
    local fields = {}
    local text = getValueString("pd.text")
    local start = 1
    while true do
        local at = string.find(text, ",", start, true)
        if at == nil then fields[#fields + 1] = string.sub(text, start) break end
        fields[#fields + 1] = string.sub(text, start, at - 1)
        start = at + 1
    end
    return fields
end

-- The page `state` (0 menu, 1 player record, 2 select, 3 character record) on window `window`
-- (nil: any), once its movies have played in.
function pdWait(what, state, window)
    roadWaitFor(what, 1200, function()
        return getEvent(-1) == "PlayerData" and pdInt("pd.state") == state and
            (window == nil or pdInt("pd.window") == window)
    end)
    wait(20)
end

function pdTrialsOf(fighter)
    local mask, count = pdInt("record." .. fighter .. ".4"), 0
    for _ = 0, 23 do
        if mask % 2 == 1 then count = count + 1 end
        mask = math.floor(mask / 2)
    end
    return count
end

registerTest("player_data_road", [[
    roadMenuReady(0)
    for _ = 1, 8 do roadPress("PAD_LSTICK_UP") end
    for _ = 1, 5 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the player data scene", 1200, roadSceneIs("PlayerData"))
    pdWait("the player data menu", 0)
    for _ = 1, 5 do roadPress("PAD_LSTICK_UP") end

    -- The player record: play time, arcade best, trials, the bonus stages' bests.
    roadPress("PAD_A_CROSS")
    pdWait("the general player page", 1, 0)
    local trials, best1, best2 = 0, 0, 0
    for f = 0, 43 do
        if f < 35 then trials = trials + pdTrialsOf(f) end
        best1 = math.max(best1, pdInt("record." .. f .. ".5"))
        best2 = math.max(best2, pdInt("record." .. f .. ".6"))
    end
    local general = pdFields()
    checkEq(#general, 5, "the general page's five values (" .. getValueString("pd.text") .. ")")
    checkEq(general[3], string.format("%.2f %%", trials * 100 / 840), "the trials cleared")
    log("player data: " .. trials .. " trial(s) cleared: " .. general[3])
    checkEq(general[4], tostring(best1), "bonus stage 1's best")
    check(best1 > 0, "the bonus walk left a best")
    checkEq(general[5], tostring(best2), "bonus stage 2's best")
    modesShot(30, "player_data_general.png")
    roadPress("PAD_LSTICK_RIGHT")
    pdWait("the network versus page", 1, 1)
    local network = pdFields()
    checkEq(#network, 17, "the network page's values")
    checkEq(network[1] .. "," .. network[2] .. "," .. network[3], "4,2,50.00 %", "the seeded network battles")
    roadPress("PAD_LSTICK_RIGHT")
    pdWait("the ranked match page", 1, 2)
    local ranked = pdFields()
    checkEq(ranked[3], "1200 BP", "the seeded ranked points")
    checkEq(ranked[5] .. "," .. ranked[6] .. "," .. ranked[7], "6,3,50.00 %", "the seeded ranked battles")
    roadPress("PAD_B_CIRCLE")
    pdWait("the menu again", 0)

    -- The character record: ZEB first in the select.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    pdWait("the fighter select", 2)
    checkEq(pdInt("pd.fighter"), 0, "the select opens on the first fighter")
    modesShot(20, "player_data_select.png")
    roadPress("PAD_A_CROSS")
    pdWait("ZEB's general page", 3, 0)
    checkEq(pdInt("pd.fighter"), 0, "ZEB's record")
    local expected = pdInt("record.0.0") .. "," .. pdInt("record.0.1") .. "," ..
        pdTrialsOf(0) .. " / 24," .. pdInt("record.0.5") .. "," .. pdInt("record.0.6")
    checkEq(getValueString("pd.text"), expected, "ZEB's general page")
    modesShot(30, "player_data_character.png")
    roadPress("PAD_LSTICK_RIGHT")
    pdWait("ZEB's ranked page", 3, 1)
    local versus = pdFields()
    checkEq(versus[1] .. "," .. versus[2] .. "," .. versus[3] .. "," .. versus[4],
            "1200 BP,1200 BP,ID_RMB_0102,1300", "ZEB's grade")
    checkEq(versus[5] .. "," .. versus[6] .. "," .. versus[7], "6,3,50.00 %", "ZEB's ranked battles")
    roadPress("PAD_LSTICK_RIGHT")
    pdWait("ZEB's win rates", 3, 2)
    -- The harness hands over the text's start only: the rates against the first fighters.
    local rates = pdFields()
    checkEq(rates[1], "0.00 %", "against ZEB")
    checkEq(rates[2], "50.00 %", "against VAQ")
    roadPress("PAD_RIGHT_BUMPER")
    roadWaitFor("VAQ's record", 600, function() return pdInt("pd.fighter") == 1 end)
    pdWait("VAQ's win rates", 3, 2)

    -- Back: the select on VAQ, then the menu.
    roadPress("PAD_B_CIRCLE")
    pdWait("the select again", 2)
    checkEq(pdInt("pd.fighter"), 1, "the select opens on the fighter shown")
    roadPress("PAD_B_CIRCLE")
    pdWait("the menu after the select", 0)
    checkEq(pdInt("pd.cursor"), 1, "the menu keeps the character record's item")

    -- The local battle log and back: the menu on its item.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the local battle log", 1200, roadSceneIs("LocalBattleLog"))
    roadWaitFor("player data again", 1200, roadSceneIs("PlayerData"))
    pdWait("the menu after the log", 0)
    checkEq(pdInt("pd.cursor"), 3, "the menu opens on the battle log's item")

    -- The player card (shown since the settings walk's R1; R1 shows it otherwise): X opens the
    -- icon settings, and their cancel comes back here.
    if getValueInt("progress.status_panel") ~= 1 then
        roadPress("PAD_RIGHT_BUMPER")
        wait(30)
    end
    checkEq(getValueInt("progress.status_panel"), 1, "the player card shows")
    roadPress("PAD_X_SQUARE")
    modesSettingReady("PlayerIconSetting")
    checkEq(getValueInt("progress.icon"), 1003, "the icon scene opens with the chosen icon")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("player data after the icon settings", 1200, roadSceneIs("PlayerData"))
    pdWait("the menu after the icon settings", 0)

    -- The last item leaves for the main menu (the list stops at its ends).
    for _ = 1, 5 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerSuite("modes", { "bonus_road", "bonus_failure_and_character_change", "trial_road",
                         "trial_latest_road", "settings_road", "player_data_road" })
registerSuite("modes_again", { "bonus_best_kept", "trial_kept", "settings_kept" })
