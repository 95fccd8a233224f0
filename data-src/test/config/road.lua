-- The road of a first visit, as a player takes it with a pad:
--   xkvviird -runsuite road
-- Each wait has a frame cap, so a stall fails the run instead of holding it.

function roadWaitFor(what, cap, cond, every)
    every = every or 1
    local frames = 0
    while not cond() do
        if frames >= cap then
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
-- in the frames after it starts) is over.
function roadMenuReady(list)
    roadWaitFor("the main menu's list " .. list, 600, function()
        return getEvent() == "MainMenu" and getValueInt("menu.list") == list
    end)
    wait(10)
    roadWaitFor("the main menu's save", 1200, function() return getValueInt("save.state") ~= 1 end)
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
-- and handicap windows, each decided as it opens.
function roadCharaSelectDecide(player)
    roadPress("PAD_A_CROSS")
    for _, kind in ipairs({ "costume", "super-move", "handicap" }) do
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

-- From the main menu's top list: player against computer with the settings kept from before,
-- started. The title puts the top list's cursor back on its first item; without a title between
-- (onVersus) it is still on versus. The versus page's cursor is on player against player either
-- way.
function roadVersusAgainstComputerAgain(onVersus)
    roadMenuReady(0)
    if not onVersus then roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(2)
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadMenuReady(4)
    for _ = 1, 5 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the versus mode", 600, function() return getEvent() == "VSMode" end)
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
    roadVersusResult(1)
    -- The menu's cursor starts on "play again".
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle again", 600, function() return getValueInt("vs.result.shown") == 0 end)
    roadVersusResult(2)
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
-- them.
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
    -- the first and handicap 4 (one level left).
    roadPress("PAD_LSTICK_UP")
    roadPress("PAD_A_CROSS")
    roadPress2("PAD_LSTICK_UP")
    for _ = 1, 5 do roadPress2("PAD_LSTICK_RIGHT") end
    roadCharaSelectDress(1, roadPress, 1, 1, -1, 1, 3)
    roadPress2("PAD_A_CROSS")
    roadCharaSelectDress(2, roadPress2, 2, 3, -3, 0, 1)
    -- The stage select: the random cell, decided.
    roadStageSelectReady()
    roadPress("PAD_A_CROSS")
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadCheckDressed(1, "ZEB", 0, 1, 1, 4, 1, 2)
    roadCheckDressed(2, "VAQ", 1, 2, 3, 1, 0, 4)
    roadVersusResult(1)
    roadLeaveVersus()
]])

registerTest("super_move_back_out", [[
    -- Back on the top list (as player_versus_player left it) the cursor is on versus and the
    -- versus page remembers player against player.
    roadVersusAgainstComputerAgain(true)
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
                        "super_move_back_out" })
