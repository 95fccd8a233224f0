-- The challenge menu's modes as a player meets them, over two starts of the game on one home
-- seeded with the unlocks an arcade run grants far into it (data-src/test/saves/modes.txt):
--   xkvviird -runsuite modes         bonus stage 1 played, broken, again and left; bonus stage 2
--                                    played to its failure and left by the pause
--   xkvviird -runsuite modes_again   the next start on the same home: the best is still there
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

    -- The last item leaves for the main menu.
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
]])

registerSuite("modes", { "bonus_road", "bonus_failure_and_character_change",
                         "player_data_road" })
registerSuite("modes_again", { "bonus_best_kept" })
