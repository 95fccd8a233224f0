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
    roadWaitFor("the character select", 1200, function() return getEvent(-1) == "CharaSelect" end)
    wait(10)
    roadPress("PAD_B_CIRCLE")
    roadWaitFor("the main menu again", 1200, function() return getEvent() == "MainMenu" end)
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

-- From the main menu's top list (the title put its cursors back on their first items): player
-- against computer with the settings kept from before, started.
function roadVersusAgainstComputerAgain()
    roadMenuReady(0)
    roadPress("PAD_LSTICK_DOWN")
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

registerTest("versus_road", [[
    -- From the title (as menu_to_versus left it) to the main menu; the save data is there now,
    -- with one round of 30 seconds against the computer.
    roadWaitFor("the title", 1200, roadSceneIs("Title"))
    wait(60)
    input("PAD_START", 3, 2)
    roadVersusAgainstComputerAgain()
    checkEq(getValueInt("progress.vs.rounds"), 1, "one round against the computer")
    -- One pad chooses both sides against the computer: decided twice.
    roadWaitFor("the character select", 1200, roadSceneIs("CharaSelect"))
    wait(10)
    roadPress("PAD_A_CROSS")
    roadPress("PAD_A_CROSS")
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
    wait(10)
    roadPress("PAD_A_CROSS")
    roadPress("PAD_A_CROSS")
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
    -- Down to "leave", decided; the question's cursor starts on "no": up to "yes".
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the question to leave versus", 600,
                function() return getValueString("dialog") == "ID_DLG_2000" end)
    input("PAD_LSTICK_UP", 2, 2)
    input("PAD_A_CROSS", 2, 2)
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    checkEq(getValueInt("replay.used"), 3, "each battle kept its replay")
]])

registerSuite("road", { "title_to_menu", "menu_to_versus", "versus_road" })
