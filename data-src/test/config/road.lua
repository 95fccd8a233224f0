-- The road of a first visit, as a player takes it with a pad:
--   xkvviird -runsuite road
-- Each wait has a frame cap and a wall-clock bound, so a stall fails the run instead of holding it.

function roadWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    -- Loads run on their own threads behind the frames: on a loaded machine an unthrottled run
    -- passes many frames while a load waits for a core. A wait fails only once both its frames
    -- and twice their time at 60 a second (at least 20 s) of the wall clock have passed.
    local deadline = os.time() + math.max(20, math.ceil(cap / 30))
    while not cond() do
        if frames >= cap and os.time() >= deadline then
            check(false, "timed out waiting for " .. what)
            error("road: no " .. what .. " within " .. cap .. " frames")
        end
        wait(every - 1)
        frames = frames + every
    end
    log("road: " .. what .. " after " .. frames .. " frames")
end

registerTest("title_to_menu", [[
    -- Asked every 20 frames: before the boot has a scene each question writes a line.
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    -- The prompt comes after half a second.
    wait(60)
    input("PAD_START", 3, 2)
    -- No save data yet: the game asks, through its message box movie, whether to create it.
    roadWaitFor("the question to create the save data", 600,
                function() return getValueString("dialog") == "ID_DLG_0002" end)
    -- Its cursor starts on "no": up to "yes", and decided.
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    checkEq(getValueInt("save.enabled"), 1, "saving is on")
]])

-- One press of a pad input, then time for the menu to take it.
function roadPress(name)
    input(name, 2, 4)
end

-- The main menu takes a choice once the list it shows has opened and its entry save (asked for
-- in the frames after it starts) is over. The save first shows the unlock notices that wait, one
-- dialog each ("ID_DLG_30.."), and each takes a press.
function roadMenuReady(list)
    roadWaitFor("the main menu's list " .. list, 600, function()
        return getEvent() == "MainMenu" and getValueInt("menu.list") == list
    end)
    wait(10)
    roadWaitFor("the main menu's save", 1200, function()
        local shown = getValueString("dialog")
        if string.sub(shown, 1, 9) == "ID_DLG_30" then
            log("road: the notice " .. shown)
            input("PAD_A_CROSS", 2, 2)
        end
        return getValueInt("save.state") ~= 1
    end)
    wait(20)
end

-- From the main menu's top list: versus, player against computer, one round of 30 seconds,
-- started; ends when the versus mode runs. (The save suite takes this road too.)
function roadVersusOneRoundAgainstComputer()
    roadMenuReady(0)
    checkEq(getValueInt("menu.page"), 0, "the menu opens on its first page")
    -- The top list starts on arcade: down to versus, decided.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    checkEq(getValueInt("menu.page"), 2, "the versus page")
    -- Player against computer, the second of the versus pages.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(4)
    -- Difficulty, rounds (3 to 1: one step left), time (99 to 30: two steps left), handicap,
    -- replay, start.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
end

-- The versus mode starts on its character select: cancelling it leaves the mode, and the main
-- menu comes back. (The save suite returns this way too.)
function roadCancelVersusSelect()
    roadCharaSelectReady()
    roadLeaveCharaSelect()
end

-- Backing out of the grid asks whether to leave; its cursor starts on "no": up to "yes".
function roadLeaveCharaSelect()
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the question to leave the character select", 600,
                function() return getValueString("dialog") == "ID_DLG_2000" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu again", 1200, function() return getEvent() == "MainMenu" end)
end

-- The character select's grid takes input once its movies have loaded and its opening played.
function roadCharaSelectReady()
    roadWaitFor("the character select", 1200, function() return getValueInt("chara.state") == 1 end)
end

-- A player's windows after the grid, by the player's step while each is open.
roadWindowSteps = { costume = 1, ["super-move"] = 3, handicap = 6 }

-- Until the player's window of that kind has played its opening and takes input.
function roadCharaSelectWindow(player, kind)
    local step = roadWindowSteps[kind]
    roadWaitFor("player " .. player .. "'s " .. kind .. " window", 300, function()
        return getValueInt(player .. "p.chara.step") == step and
               getValueInt(player .. "p.chara.window") == 2
    end)
end

-- Until the player has gone through its last window and is back on the grid.
function roadCharaSelectDone(player)
    roadWaitFor("player " .. player .. "'s choice", 300,
                function() return getValueInt(player .. "p.chara.window") == -1 end)
end

-- One side's choice: the fighter under its cursor on the grid, then the costume, super-move
-- and handicap windows (or the kinds given, for a screen that opens fewer), each decided as it
-- opens.
function roadCharaSelectDecide(player, kinds)
    roadPress("PAD_A_CROSS")
    for _, kind in ipairs(kinds or { "costume", "super-move", "handicap" }) do
        roadCharaSelectWindow(player, kind)
        roadPress("PAD_A_CROSS")
    end
    roadCharaSelectDone(player)
end

-- One pad chooses both sides against the computer: player 1's side, then player 2's.
function roadCharaSelectBothSides()
    roadCharaSelectReady()
    roadCharaSelectDecide(1)
    roadCharaSelectDecide(2)
end

registerTest("menu_to_versus", [[
    roadVersusOneRoundAgainstComputer()
    checkEq(getValueInt("progress.vs.rounds"), 1, "one round against the computer")
    checkEq(getValueInt("menu.list"), -1, "no menu outside the main menu")
    roadWaitFor("the versus mode's selects", 600, function() return getEvent(2) == "PreBattle" end)
    roadCancelVersusSelect()
    -- Back from the versus mode the cursor is on versus: deciding opens the versus menu.
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    -- Back to the top list, then back again: the menu asks whether to return to the title.
    roadPress("PAD_B_CIRCLE")
    roadMenuReady(0)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the question to return to the title", 600,
                function() return getValueString("dialog") == "ID_DLG_2001" end)
    -- Its cursor starts on "no": up to "yes", and decided.
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the title", 1200, function() return getEvent() == "Title" end)
]])

function roadSceneIs(name)
    return function() return getEvent(-1) == name end
end

-- The result screen of the battle that just ended: the battles counted for both players.
function roadVersusResult(battles)
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    check(getValueFloat("1p.hud.vital") > 0, "the cockpit shows player 1's vitality")
    check(getValueFloat("2p.hud.vital") > 0, "the cockpit shows player 2's vitality")
    -- One round of 30 seconds, then the round's end and the result.
    roadWaitFor("the result", 6000, function() return getValueInt("vs.result.shown") == 1 end)
    checkEq(getValueInt("1p.vs.battles"), battles, "player 1's battles")
    checkEq(getValueInt("2p.vs.battles"), battles, "player 2's battles")
    wait(30)
end

-- The finish kinds whose won rounds the versus result counts, in the order it shows them.
roadFinishKinds = { "knock-out", "double knock-out", "special finish 1", "special finish 2",
                    "special finish 3", "perfect", "time over" }

-- What the result screen shows of a player: the wins of the visit and, per finish kind, the
-- rounds won by it (a table of kind names and counts; kinds not named show 0).
function roadCheckResultShown(player, wins, finishes)
    local p = player .. "p."
    checkEq(getValueInt(p .. "vs.wins"), wins, "player " .. player .. "'s wins shown")
    for k, kind in ipairs(roadFinishKinds) do
        checkEq(getValueInt(p .. "vs.winmark." .. (k - 1)), finishes[kind] or 0,
                "player " .. player .. "'s rounds won by " .. kind .. " shown")
    end
end

-- From the versus page (its cursor on player against player): player against computer with the
-- settings kept from before, started.
function roadStartAgainstComputer()
    roadMenuReady(2)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(4)
    for _ = 1, 5 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
end

-- From the main menu's top list (the title put its cursors back on their first items): player
-- against computer with the settings kept from before, started.
function roadVersusAgainstComputerAgain()
    roadMenuReady(0)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadStartAgainstComputer()
end

-- The stage select's movie opens before its cursor moves: time for it to begin selecting.
function roadStageSelectReady()
    roadWaitFor("the stage select", 600, roadSceneIs("StageSelect"))
    wait(45)
end

-- The versus screen is skippable once its movie allows it and the battle behind it has loaded,
-- until the battle is announced (once the stroke is over).
function roadVersusSkippableOrAnnounced()
    local progress = getValueInt("vs.screen.progress")
    return (progress == 1 and getValueInt("battle.state") >= 3) or progress >= 2
end

-- From the result screen: down to "leave", decided; the question's cursor starts on "no": up
-- to "yes". The main menu comes back.
function roadLeaveVersus()
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the question to leave versus", 600,
                function() return getValueString("dialog") == "ID_DLG_2000" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
end

registerTest("versus_road", [[
    -- From the title (as menu_to_versus left it) to the main menu; the save data is there now,
    -- with one round of 30 seconds against the computer.
    roadWaitFor("the title", 1200, roadSceneIs("Title"))
    wait(60)
    input("PAD_START", 3, 2)
    roadVersusAgainstComputerAgain()
    checkEq(getValueInt("progress.vs.rounds"), 1, "one round against the computer")
    -- Player 1's side keeps the grid's first fighter, "MAV": the select counts its use.
    local uses = getValueInt("progress.use.MAV")
    -- The use it reaches earns an appeal (odd uses) or a colour (even uses) of MAV, sort key 34.
    local row = uses + 1
    local earned = row % 2 == 1 and 586 + (row + 1) / 2 or 272 + row / 2
    if row <= 17 then checkEq(getValueInt("unlock." .. earned), 0, "MAV's next item waits") end
    roadCharaSelectBothSides()
    -- The cursor starts on the random cell: down, right and right to "USA", decided.
    roadStageSelectReady()
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus screen", 600, roadSceneIs("VersusFromChr"))
    -- Left alone, the screen announces the battle once it has loaded, then ends by itself.
    roadWaitFor("the battle's announcement", 3000,
                function() return getValueInt("vs.screen.progress") == 2 end)
    check(getValueInt("battle.state") >= 3, "the battle is announced only once it has loaded")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    checkEq(getValueInt("setup.stage"), 2, "the battle takes the stage decided, USA")
    checkEq(getValueInt("progress.use.MAV"), uses + 1, "the select counted player 1's fighter")
    if row <= 17 then checkEq(getValueInt("unlock." .. earned), 1, "the use earned its item") end
    roadVersusResult(1)
    -- Player 1 stands still for the round: the computer wins it when the time is up.
    roadCheckResultShown(1, 0, {})
    roadCheckResultShown(2, 1, { ["time over"] = 1 })
    -- The menu's cursor starts on "play again".
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle again", 600, function() return getValueInt("vs.result.shown") == 0 end)
    roadVersusResult(2)
    roadCheckResultShown(1, 0, {})
    roadCheckResultShown(2, 2, { ["time over"] = 2 })
    -- Back to the selects, the second item: the stage cursor starts on "USA"; up twice to "TRN"
    -- (the column wraps to the bottom row), right twice to the second random cell "RN2".
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the character select again", 1200, roadSceneIs("CharaSelect"))
    roadCharaSelectBothSides()
    roadStageSelectReady()
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus screen again", 600, roadSceneIs("VersusFromChr"))
    -- This time a press skips it as soon as that is allowed. The battle loads on the file thread
    -- while the frames run unthrottled: on a busy machine it may load only after the stroke, and
    -- then the screen is announced with no chance to skip.
    roadWaitFor("the skip", 3000, roadVersusSkippableOrAnnounced)
    if getValueInt("vs.screen.progress") == 1 then
        input("PAD_START", 2, 2)
        checkEq(getValueInt("vs.screen.progress"), 3, "the press ended the screen")
    else
        log("road: the battle loaded after the stroke; no press could skip this time")
    end
    roadWaitFor("the battle after the skip", 6000, roadSceneIs("Battle"))
    local stage = getValueInt("setup.stage")
    check(stage >= 0 and stage <= 29 and stage ~= 22 and stage ~= 23,
          "the random cell decided a stage of the table: " .. stage)
    roadVersusResult(3)
    -- The counts go on over the visit, through the selects too.
    roadCheckResultShown(2, 3, { ["time over"] = 3 })
    roadLeaveVersus()
    checkEq(getValueInt("replay.used"), 3, "each battle kept its replay")
]])

-- One press of player 2's pad.
function roadPress2(name)
    pad2(name, 2, 4)
end

-- A player's windows after the grid. The costume window: costume steps right, then down to the
-- colour row and its steps right, then up twice (over the costume row, round to the version row
-- at the bottom) and the version's steps (negative: left), decided. The super-move window: its
-- steps down, decided. The handicap window: its steps left (each a level: handicap 4, 3, 2, 1),
-- decided; the player is back on the grid after its closing.
function roadCharaSelectDress(player, press, costume, colour, version, superMove, handicapLevel)
    roadCharaSelectWindow(player, "costume")
    for _ = 1, costume do press("PAD_LSTICK_RIGHT") end
    press("PAD_LSTICK_DOWN")
    for _ = 1, colour do press("PAD_LSTICK_RIGHT") end
    press("PAD_LSTICK_UP")
    press("PAD_LSTICK_UP")
    for _ = 1, math.abs(version) do press(version < 0 and "PAD_LSTICK_LEFT" or "PAD_LSTICK_RIGHT") end
    press("PAD_A_CROSS")
    roadCharaSelectWindow(player, "super-move")
    for _ = 1, superMove do press("PAD_LSTICK_DOWN") end
    press("PAD_A_CROSS")
    roadCharaSelectWindow(player, "handicap")
    for _ = 1, handicapLevel do press("PAD_LSTICK_LEFT") end
    press("PAD_A_CROSS")
    roadCharaSelectDone(player)
end

-- The player block's behaviour settings start at its word 58; the handicap goes into two of
-- them, the start settings of the vitality gauges: handicaps 4, 3 and 2 as they are (three
-- quarters, half, a quarter), the heaviest, 1, as 9 (an eighth).
roadHandicapWords = { 58 + 26, 58 + 28 }

-- What a player chose, in the battle's set-up words and in the choices the progress data
-- remembers for the fighter.
function roadCheckDressed(player, code, fighter, costume, colour, regulation, superMove, handicap)
    local p = player .. "p."
    checkEq(getValueInt(p .. "setup.0"), fighter, "player " .. player .. " fights as " .. code)
    checkEq(getValueInt(p .. "setup.1"), costume, "player " .. player .. "'s costume")
    checkEq(getValueInt(p .. "setup.2"), colour, "player " .. player .. "'s colour")
    checkEq(getValueInt(p .. "setup.19"), superMove, "player " .. player .. "'s super move")
    for _, word in ipairs(roadHandicapWords) do
        checkEq(getValueInt(p .. "setup." .. word), handicap, "player " .. player .. "'s handicap")
    end
    checkEq(getValueInt(p .. "setup.173"), regulation, "player " .. player .. "'s version")
    checkEq(getValueInt(p .. "custom." .. code .. ".1"), costume, "player " .. player .. "'s costume kept")
    checkEq(getValueInt(p .. "custom." .. code .. ".2"), colour, "player " .. player .. "'s colour kept")
    checkEq(getValueInt(p .. "custom." .. code .. ".6"), superMove, "player " .. player .. "'s super move kept")
    checkEq(getValueInt(p .. "custom." .. code .. ".8"), regulation, "player " .. player .. "'s version kept")
end

registerTest("player_versus_player", [[
    -- Back on the top list (as versus_road left it) the cursor is on versus; the versus page
    -- remembers player against computer: up to player against player.
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_A_CROSS")
    roadMenuReady(3)
    -- Rounds (3 to 1: one step left), time (99 to 30: two steps left), handicap, record, start.
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_LEFT")
    roadPress("PAD_LSTICK_LEFT")
    for _ = 1, 3 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
    -- Each player claims a side with start, player 1 first.
    roadCharaSelectReady()
    checkEq(getValueInt("chara.joined"), 0, "no side is claimed yet")
    -- A press held for a while claims one side, not both.
    input("PAD_START", 10, 4)
    checkEq(getValueInt("chara.joined"), 1, "one press claims one side")
    roadPress2("PAD_START")
    roadWaitFor("player 2's side", 60, function() return getValueInt("chara.joined") == 2 end)
    -- The grid takes no input while the call closes.
    wait(30)
    -- Each pad steers its own side. Player 1 from "MAV" up to "ZEB", into the costume window;
    -- meanwhile player 2 from "DEQ" up and right over the row's end (the empty cell is passed,
    -- the row wraps) to "VAQ". The versions picked (one and three steps left of the one each
    -- window opens on) are ones the sample data holds those fighters' balance for; both offer
    -- two super moves. Player 1 takes the second and handicap 2 (three levels left), player 2
    -- the first and the heaviest handicap, 1 (four levels left).
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_A_CROSS")
    roadPress2("PAD_LSTICK_UP")
    for _ = 1, 5 do roadPress2("PAD_LSTICK_RIGHT") end
    roadCharaSelectDress(1, roadPress, 1, 1, -1, 1, 3)
    roadPress2("PAD_A_CROSS")
    roadCharaSelectDress(2, roadPress2, 2, 3, -3, 0, 4)
    -- The stage select: the random cell, decided.
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadCheckDressed(1, "ZEB", 0, 1, 1, 4, 1, 2)
    roadCheckDressed(2, "VAQ", 1, 2, 3, 1, 0, 9)
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    -- The heaviest handicap leaves player 2 an eighth of its vitality to fight with.
    roadWaitFor("player 2's vitality shown", 120, function()
        return math.abs(getValueFloat("2p.hud.vital") - 0.125) < 0.005
    end)
    -- Player 1 walks up to player 2, who stands still, and jabs until the round is over.
    local steps = 0
    while getBattleFlow() == "FIGHT" do
        if steps >= 300 then
            check(false, "player 1 knocks player 2 out within 300 steps and jabs")
            error("road: no knock-out")
        end
        if getDistance() > 1.0 then
            input("PAD_LSTICK_RIGHT", 4, 0)
        else
            input("PAD_X_SQUARE", 2, 10)
        end
        steps = steps + 1
    end
    log("road: the fight ended after " .. steps .. " steps and jabs")
    roadWaitFor("the result", 6000, function() return getValueInt("vs.result.shown") == 1 end)
    roadCheckResultShown(1, 1, { ["knock-out"] = 1 })
    roadCheckResultShown(2, 0, {})
    wait(30)
    roadLeaveVersus()
]])

-- From the main menu's top list (the cursor on versus) to a fight against the computer.
function roadVersusFight()
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadStartAgainstComputer()
    roadCharaSelectBothSides()
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
end

-- Player 1's START pauses the fight: the battle stands still under the versus menu, whose main
-- menu has the input once it has opened.
function roadPauseFight()
    input("PAD_START", 2, 2)
    roadWaitFor("the pause", 60, function() return isBattlePaused() end)
    local frame = getRoundFrame()
    wait(20)
    check(isBattlePaused(), "the battle stays paused")
    checkEq(getRoundFrame(), frame, "the round clock stands while paused")
    checkEq(getValueInt("pause.focus"), 0, "the pause menu's main menu has the input")
end

-- The versus menu's items: continue, button_config, command_list, character_change, exit. Down
-- to an item and decided; its question's cursor starts on "no": up to "yes", decided.
function roadPauseChooseConfirmed(downs, dialog)
    for _ = 1, downs do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the pause menu's question " .. dialog, 600, function()
        return isMessageBox() and getValueString("dialog") == dialog
    end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
end

registerTest("versus_pause_exit", [[
    -- Back on the top list (as player_versus_player left it).
    roadVersusFight()
    roadPauseFight()
    roadPauseChooseConfirmed(4, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    checkEq(getValueInt("pause.focus"), -1, "no pause menu outside the battle")
]])

-- "command_list" opens the fighter-select window over the option background; the fighter decided
-- there gets its move list, full screen. SELECT shows the notation, in the pad's form for a pad;
-- cancel goes back to the list, then to the window, then to the main menu, where START resumes;
-- the battle is then left through the menu.
registerTest("versus_pause_command_list", [[
    -- Back on the top list (as versus_pause_exit left it).
    roadVersusFight()
    roadPauseFight()
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the fighter-select window", 600, function() return getValueInt("pause.focus") == 2 end)
    wait(10)
    roadPress("PAD_A_CROSS")
    roadWaitFor("the command list", 1200, function() return getValueInt("pause.list.step") == 0 end)
    checkEq(getValueInt("pause.focus"), 3, "the command list has the input")
    check(isBattlePaused(), "the battle stays paused under the list")
    -- The list's opening plays before SELECT is taken.
    wait(15)
    input("PAD_BACK_SELECT", 2, 4)
    roadWaitFor("the description view", 120, function() return getValueInt("pause.list.step") == 1 end)
    checkEq(getValueInt("pause.list.view"), 0, "the pad's description view")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the list again", 120, function() return getValueInt("pause.list.step") == 0 end)
    checkEq(getValueInt("pause.list.view"), -1, "no view over the list")
    wait(15)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the fighter-select window again", 120, function() return getValueInt("pause.focus") == 2 end)
    wait(15)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu again", 120, function() return getValueInt("pause.focus") == 0 end)
    check(isBattlePaused(), "still paused")
    wait(20)
    input("PAD_START", 2, 2)
    roadWaitFor("the battle going on", 120, function() return not isBattlePaused() end)
    -- Paused again and left through the menu: the next test starts on the main menu.
    roadPauseFight()
    roadPauseChooseConfirmed(4, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerTest("versus_pause_character_change", [[
    roadVersusFight()
    roadPauseFight()
    roadPauseChooseConfirmed(3, "ID_DLG_2002")
    roadWaitFor("the character select", 1200, roadSceneIs("CharaSelect"))
]])

registerTest("versus_pause_continue", [[
    -- In the versus mode's character select again (as versus_pause_character_change left it).
    roadCharaSelectBothSides()
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    roadPauseFight()
    -- The cursor starts on "continue".
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle going on", 120, function() return not isBattlePaused() end)
    checkEq(getValueInt("pause.focus"), -1, "the pause menu has closed")
    local frame = getRoundFrame()
    wait(10)
    checkGt(getRoundFrame(), frame, "the round clock runs again")
    roadWaitFor("the result", 6000, function() return getValueInt("vs.result.shown") == 1 end)
    wait(30)
    roadLeaveVersus()
]])

registerTest("super_move_back_out", [[
    -- Back on the top list (as versus_pause_continue left it) the cursor is on versus.
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadStartAgainstComputer()
    roadCharaSelectReady()
    -- Player 1's side: a fighter, its costume, then back out of the super-move window.
    roadPress("PAD_A_CROSS")
    roadCharaSelectWindow(1, "costume")
    roadPress("PAD_A_CROSS")
    roadCharaSelectWindow(1, "super-move")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the grid again", 300, function()
        return getValueInt("1p.chara.window") == -1 and getValueInt("1p.chara.step") == 0
    end)
    checkEq(getValueInt("chara.state"), 1, "the screen still selects")
    -- Another fighter, right of the first: its windows start over at the costume window.
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_A_CROSS")
    roadCharaSelectWindow(1, "costume")
    roadPress("PAD_A_CROSS")
    roadCharaSelectWindow(1, "super-move")
    -- Back to the grid, and back once more: the question to leave, answered yes.
    roadPress("PAD_B_CIRCLE")
    roadCharaSelectDone(1)
    roadLeaveCharaSelect()
]])

registerSuite("road", { "title_to_menu", "menu_to_versus", "versus_road", "player_versus_player",
                        "versus_pause_exit", "versus_pause_command_list",
                        "versus_pause_character_change", "versus_pause_continue",
                        "super_move_back_out" })

-- From the training's start to its battle's fight: one pad chooses the player's fighter and
-- the dummy's; the training's select opens the costume and super-move windows but no handicap
-- window (its flags hold no 0x2000).
function roadTrainingToFight()
    roadWaitFor("the training mode", 600, function() return getEvent() == "TrainingMode" end)
    roadWaitFor("the training's character select", 600, roadSceneIs("CharaSelect"))
    roadCharaSelectReady()
    roadCharaSelectDecide(1, { "costume", "super-move" })
    roadCharaSelectDecide(2, { "costume", "super-move" })
    roadWaitFor("the versus screen", 600, roadSceneIs("VersusFromChr"))
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
end

-- From the main menu's top list: training, started; ends when the training battle fights.
registerTest("menu_to_training", [[
    roadMenuReady(0)
    -- The top list starts on arcade: down four to training, decided, then its start.
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(7)
    -- Its rows: fight requests (off), then start.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadTrainingToFight()
    -- The training rules: no round count, the training stage, the dummy steered by the battle.
    checkEq(getValueInt("setup.stage"), 0, "the training stage")
    checkEq(getValueInt("2p.setup.7"), 2, "player 2 is the dummy")
    checkEq(getValueInt("training.setting.8"), 0, "no attack data before the options change it")
    checkEq(getValueInt("training.setting.9"), 0, "no inputs before the options change them")
    -- Fight requests are off: no lobby, no network icon, no dialog.
    checkEq(getValueInt("session.state"), 0, "no session without fight requests")
    checkEq(getValueInt("neticon.shown"), 0, "no network icon without fight requests")
    checkEq(getValueString("dialog"), "", "no dialog without fight requests")
    -- Where the round put the fighters and its clock at the fight: a restart gives them again.
    trainingStartX = { getCharacterX(1), getCharacterX(2) }
    trainingFightFrame = getRoundFrame()
]])

-- The training menu's items: continue, restart, training_options, button_config, command_list,
-- character_change, store_memento, restore_memento, off_fight_req (off while fight requests are
-- off: the cursor passes over it) and exit. Down to an item from "continue", decided.
function roadTrainingChoose(downs)
    for _ = 1, downs do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
end

-- The pause menu has closed and the battle goes on.
function roadTrainingGoesOn()
    roadWaitFor("the training going on", 120, function() return not isBattlePaused() end)
    checkEq(getValueInt("pause.focus"), -1, "the pause menu has closed")
end

-- Both fighters stand where they stood (the positions of getCharacterX).
function roadTrainingStandAt(x, what)
    for player = 1, 2 do
        check(math.abs(getCharacterX(player) - x[player]) < 0.01,
              "player " .. player .. " " .. what .. ": " .. getCharacterX(player) .. " against " ..
              x[player])
    end
end

-- START, "training_options", page B: the attack data and the inputs switched on (the
-- eighth and ninth rows, after page A's five), back to the menu, "continue": the battle takes
-- the settings, the first side's inputs and the second side's attack data.
registerTest("training_options", [[
    roadPauseFight()
    roadTrainingChoose(2)
    roadWaitFor("the training options", 600, function() return getValueInt("pause.focus") == 1 end)
    -- Their page fades in before it takes input.
    wait(15)
    for _ = 1, 7 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_RIGHT")
    -- Each change reaches the battle at once, still paused.
    checkEq(getValueInt("training.setting.8"), 2, "the attack data shown while paused")
    check(isBattlePaused(), "the options keep the battle paused")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the menu again", 120, function() return getValueInt("pause.focus") == 0 end)
    wait(15)
    -- The menu's cursor stayed on "training_options": up to "continue".
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_A_CROSS")
    roadTrainingGoesOn()
    checkEq(getValueInt("training.setting.8"), 2, "the attack data of the second side")
    checkEq(getValueInt("training.setting.9"), 1, "the inputs of the first side")
]])

-- "store_memento" keeps the battle as it stands; the first side walks away; "restore_memento"
-- puts both fighters back where they stood.
registerTest("training_memento", [[
    roadPauseFight()
    roadTrainingChoose(6)
    roadTrainingGoesOn()
    local stored = { getCharacterX(1), getCharacterX(2) }
    input("PAD_LSTICK_RIGHT", 60, 10)
    check(math.abs(getCharacterX(1) - stored[1]) > 0.1, "player 1 walked from where it was stored")
    roadPauseFight()
    roadTrainingChoose(7)
    roadTrainingGoesOn()
    roadTrainingStandAt(stored, "stands where it was stored")
    wait(10)
    roadTrainingStandAt(stored, "still stands there")
]])

-- "restart", answered yes: the round starts anew, the fighters where the round first put them.
registerTest("training_restart", [[
    input("PAD_LSTICK_RIGHT", 40, 10)
    roadPauseFight()
    local before = getRoundFrame()
    roadPauseChooseConfirmed(1, "ID_DLG_2007")
    roadWaitFor("the round to end", 600, function() return getBattleFlow() ~= "FIGHT" end)
    roadWaitFor("a new round", 6000, function() return getBattleFlow() == "FIGHT" end)
    checkLt(getRoundFrame(), before, "the round clock starts again")
    if trainingStartX ~= nil then
        checkLe(getRoundFrame(), trainingFightFrame + 2, "the new round's fight begins as the first")
        roadTrainingStandAt(trainingStartX, "stands where the round began")
    end
]])

-- START, "training_options", the dummy entry (the first, showing the dummy's mode) steps right;
-- back to the menu and "continue".
function roadTrainingDummySteps(steps, mode)
    roadPauseFight()
    roadTrainingChoose(2)
    roadWaitFor("the training options", 600, function() return getValueInt("pause.focus") == 1 end)
    wait(15)
    for _ = 1, steps do roadPress("PAD_LSTICK_RIGHT") end
    checkEq(getValueInt("training.setting.0"), mode, "the dummy's mode")
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the menu again", 120, function() return getValueInt("pause.focus") == 0 end)
    wait(15)
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_A_CROSS")
    roadTrainingGoesOn()
end

-- The dummy's record mode (five steps from stand) asks for a recording: back in the fight the
-- battle records the dummy for ten seconds and keeps it; the next mode plays it back; one more
-- step brings the dummy round to standing.
registerTest("training_dummy_recording", [[
    roadTrainingDummySteps(5, 5)
    roadWaitFor("the recording", 60, function() return getValueInt("training.record") == 2 end)
    roadWaitFor("the recording kept", 700, function() return getValueInt("training.record") == 4 end)
    -- The options show the dummy's mode as it is: one step on is the play-back.
    roadTrainingDummySteps(1, 6)
    roadWaitFor("the play-back", 60, function() return getValueInt("training.record") == 6 end)
    wait(60)
    checkEq(getBattleFlow(), "FIGHT", "the training goes on while the dummy plays back")
    roadTrainingDummySteps(1, 0)
    checkEq(getValueInt("training.record"), 7, "the pause stopped the play-back")
]])

-- "exit", answered yes: the training ends and the main menu comes back.
registerTest("training_exit", [[
    roadPauseFight()
    roadPauseChooseConfirmed(8, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    checkEq(getValueInt("pause.focus"), -1, "no pause menu outside the battle")
]])

-- In the training battle, the first side's motion: down, down-forward, forward with the light
-- punch (the whole-game tests read the input display it leaves).
registerTest("training_inputs", [[
    wait(30)
    input({ "PAD_LSTICK_DOWN" }, 3, 0)
    input({ "PAD_LSTICK_DOWN", "PAD_LSTICK_RIGHT" }, 3, 0)
    input({ "PAD_LSTICK_RIGHT", "PAD_X_SQUARE" }, 3, 30)
    checkEq(getBattleFlow(), "FIGHT", "the training battle goes on")
]])

-- The training battle hosts its lobby: open, the player alone in it, the network icon shown.
function roadTrainingHosts()
    roadWaitFor("the hosted lobby", 120, function()
        return getValueInt("session.state") == 2 and getValueInt("session.host") == 1
    end)
    checkEq(getValueInt("session.members"), 1, "the player alone in the lobby")
    checkEq(getValueInt("neticon.shown"), 1, "the network icon while the lobby is open")
end

-- Training with fight requests on (the training page's first row, one step right: ranked
-- match): the battle hosts a lobby and, 2000 to 3600 frames on, searches for another player's.
-- The run's sessions find one (the suite runs with PRELK_SESSION_LOBBIES=1): the battle joins
-- it, its host is the challenger, and after the notice the training gives way to the ranked
-- match, whose end brings a new training battle that hosts again. There the pause menu's
-- "off_fight_req" (usable now, before "exit"), answered yes, leaves the lobby and hides the
-- icon; "exit" ends the training.
registerTest("training_fight_requests", [[
    -- Back on the top list, its cursor on training (as training_exit left it).
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    roadMenuReady(7)
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadTrainingToFight()
    roadTrainingHosts()
    local searches = getValueInt("session.searches")
    roadWaitFor("a lobby search", 3700, function()
        return getValueInt("session.searches") > searches
    end)
    roadWaitFor("the ranked match", 900, roadSceneIs("RankedMatchMode"))
    checkEq(getValueInt("session.host"), 0, "the player joined the lobby found")
    checkEq(getValueInt("session.members"), 2, "the lobby holds its host and the player")
    checkEq(getValueInt("neticon.shown"), 0, "no network icon once the challenger came")
    roadWaitFor("a new training battle", 1200, roadSceneIs("Battle"))
    roadWaitFor("its fight", 6000, function() return getBattleFlow() == "FIGHT" end)
    roadTrainingHosts()
    roadPauseFight()
    roadPauseChooseConfirmed(8, "ID_DLG_1702")
    roadTrainingGoesOn()
    roadWaitFor("the lobby left", 60, function() return getValueInt("session.state") == 0 end)
    checkEq(getValueInt("neticon.shown"), 0, "no network icon with fight requests off")
    -- "off_fight_req" is passed over again.
    roadPauseFight()
    roadPauseChooseConfirmed(8, "ID_DLG_2000")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    checkEq(getValueInt("session.state"), 0, "no session after the training")
]])

-- From the update that reads a press to the present that shows the move. The player's fighter
-- stands in the training; forward is pressed in an update (the harness steps before the pads
-- are read, so that update reads it) and held; the move is the first update whose battle left the
-- fighter elsewhere or in another action than its stand; the present that shows the move is the
-- first whose drawing played that update's lists. The battle's input path hands a word read in
-- one update to the fighters in the next (offline, its one frame of delay), and a rendering
-- thread draws each update's lists during the next update, to be shown by the present after
-- that: the move shows on the third present after the reading update with the thread, on the
-- second without it.
registerTest("press_to_present", [[
    wait(60)
    local x0, a0 = getCharacterX(1), getAction(1)
    local reading = getValueFloat("frame.update")
    local before = getValueFloat("frame.presents")
    local threaded = getValueFloat("frame.threaded") == 1
    -- Held through this update; renewed in each one below, so the press stays held.
    input("PAD_LSTICK_RIGHT", 0)
    local moved = nil
    for _ = 1, 120 do
        -- What the battle made of the update before this one (its tasks run after the harness).
        if getCharacterX(1) ~= x0 or getAction(1) ~= a0 then
            moved = getValueFloat("frame.update") - 1
            break
        end
        input("PAD_LSTICK_RIGHT", 0)
    end
    check(moved ~= nil, "the fighter moved")
    if moved == nil then return end
    roadWaitFor("the present that shows the move", 30, function()
        return getValueFloat("frame.shown") >= moved
    end)
    local presents = getValueFloat("frame.presents") - before
    log("the press was read in update " .. reading .. ", the fighter moved in update " .. moved ..
        ", shown by present " .. presents .. " after the reading update" ..
        (threaded and " (rendering thread on)" or " (rendering thread off)"))
    checkLe(moved - reading, 1, "the fighter moves in the update after the one that reads the press")
    checkEq(presents, moved - reading + (threaded and 2 or 1),
            "the move shows on the present the hand-over gives it")
    checkLe(presents, threaded and 3 or 2, "the move shows within its presents")
]])

registerSuite("latency", { "title_to_menu", "menu_to_training", "press_to_present" })

registerSuite("training", { "title_to_menu", "menu_to_training", "training_options",
                            "training_inputs", "training_memento", "training_restart",
                            "training_dummy_recording", "training_exit",
                            "training_fight_requests" })

