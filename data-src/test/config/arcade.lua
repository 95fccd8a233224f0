-- The arcade as a player takes it from the main menu, with a second player breaking in:
--   PRELK_RANDOM_SEED=7 PRELK_SESSION_LOBBIES=1 xkvviird -runsuite arcade
-- then, on the same home, xkvviird -runtest arcade_again. The seed makes the opponents, stages
-- and fights repeat run after run. The continue's countdown drawn offscreen:
--   PRELK_RANDOM_SEED=7 xkvviird --window --dev-harness -runsuite arcade_drawn
-- The waits are the road suite's (road.lua).

-- What the first run leaves for the second to read back: the fighter's uses and the replays
-- once the last arcade of the run has saved.
arcadeKeptFile = "arcade_kept.txt"
function arcadeKeep()
    roadWaitFor("the save ended", 1200, function() return getValueInt("save.state") ~= 1 end)
    local kept = io.open(arcadeKeptFile, "w")
    kept:write(getValueInt("progress.use.MAV") .. " " .. getValueInt("replay.used") .. "\n")
    kept:close()
end

-- From the main menu's top list: arcade, decided; on the first visit the fight requests'
-- explanation answered and the settings chosen: difficulty 0 (three steps left), one round (one
-- step left), 30 seconds (two steps left); then down over bonus stages and record to start,
-- decided. Later visits keep the settings.
function arcadeFromMenu(firstVisit)
    roadMenuReady(0)
    roadPress("PAD_A_CROSS")
    if firstVisit then
        roadWaitFor("the fight requests' explanation", 600,
                    function() return getValueString("dialog") == "ID_DLG_1703" end)
        roadPress("PAD_A_CROSS")
        roadWaitFor("the explanation closed", 600,
                    function() return getValueString("dialog") == "" end)
    end
    roadMenuReady(1)
    if firstVisit then
        for _ = 1, 3 do roadPress("PAD_LSTICK_LEFT") end
        roadPress("PAD_LSTICK_DOWN")
        roadPress("PAD_LSTICK_LEFT")
        roadPress("PAD_LSTICK_DOWN")
        roadPress("PAD_LSTICK_LEFT")
        roadPress("PAD_LSTICK_LEFT")
        for _ = 1, 3 do roadPress("PAD_LSTICK_DOWN") end
    else
        for _ = 1, 5 do roadPress("PAD_LSTICK_DOWN") end
    end
    roadPress("PAD_A_CROSS")
    roadWaitFor("the arcade mode", 600, function() return getEvent() == "ArcadeMode" end)
end

-- The battle that comes next, up to its fight.
function arcadeBattle()
    roadWaitFor("the battle", 6000, roadSceneIs("Battle"))
    roadWaitFor("the fight", 6000, function() return getBattleFlow() == "FIGHT" end)
end

-- Player 1 walks up to the computer and attacks until the fight is over.
function arcadeFight()
    local steps = 0
    while getBattleFlow() == "FIGHT" do
        if steps >= 2000 then
            check(false, "the fight ends within 2000 steps and attacks")
            error("arcade: the fight does not end")
        end
        if getDistance() > 1.0 then
            input("PAD_LSTICK_RIGHT", 4, 0)
        else
            input("PAD_X_SQUARE", 2, 6)
        end
        steps = steps + 1
    end
    log("arcade: the fight ended after " .. steps .. " steps and attacks")
end

-- The players' choices in the character select, until the scene after it comes: each decides
-- the fighter under its cursor and every window that opens for it (a player who played before
-- keeps its fighter and costume and is asked its super move only).
function arcadeChoose(players, next)
    roadCharaSelectReady()
    local frames = 0
    while getEvent(-1) == "CharaSelect" do
        if frames >= 3000 then
            check(false, "the character select is decided within 3000 frames")
            error("arcade: the character select does not end")
        end
        for _, p in ipairs(players) do
            local window = getValueInt(p .. "p.chara.window")
            if window == 2 or (window == -1 and getValueInt(p .. "p.chara.step") == 0) then
                if p == 1 then roadPress("PAD_A_CROSS") else roadPress2("PAD_A_CROSS") end
                frames = frames + 6
            end
        end
        wait(3)
        frames = frames + 4
    end
    roadWaitFor(next, 1200, roadSceneIs(next))
end

-- The battle's opponent and stage.
function arcadeOpponent()
    return getValueInt("2p.setup.0"), getValueInt("setup.stage")
end

function arcadeCheckComputerBattle()
    checkEq(getValueInt("2p.setup.7"), 2, "the computer plays side 2")
    local stage = getValueInt("setup.stage")
    check(stage ~= 0 and stage ~= 22 and stage ~= 23, "a stage of the route: " .. stage)
end

registerTest("arcade_road", [[
    arcadeFromMenu(true)
    roadWaitFor("the character select", 600, roadSceneIs("CharaSelect"))
    checkEq(getValueInt("1p.arcade.state"), 1, "player 1 plays")
    checkEq(getValueInt("2p.arcade.state"), 0, "player 2 is out of the game")
    arcadeChoose({ 1 }, "Prologue")
    local decisions = 1
    roadWaitFor("the versus screen", 600, roadSceneIs("VersusFromBtl"))
    arcadeBattle()
    arcadeCheckComputerBattle()
    -- Player 1's START is no challenger.
    roadPress("PAD_START")
    wait(10)
    checkEq(getValueInt("arcade.notice"), -1, "player 1's START breaks nothing in")
    if isBattlePaused() then roadPress("PAD_START") end
    -- Until three stages are won: a win leads to the next stage and a new opponent, a loss
    -- to the continue and the same opponent and stage again.
    local battles = 0
    while getValueInt("1p.arcade.stage") < 3 do
        if battles >= 12 then
            check(false, "three stages won within 12 battles, not after " .. battles)
            error("arcade: the walk took " .. battles .. " battles")
        end
        battles = battles + 1
        local opponent, stage = arcadeOpponent()
        local won = getValueInt("1p.arcade.stage")
        log("arcade: battle " .. battles .. " against " .. opponent .. " on stage " .. stage)
        arcadeFight()
        roadWaitFor("the battle's end", 3000, function()
            return getValueInt("1p.arcade.state") == 2 or getEvent(-1) ~= "Battle"
        end)
        if getValueInt("1p.arcade.state") == 2 then
            log("arcade: battle " .. battles .. " lost; the continue counts down")
            roadPress("PAD_START")
            roadWaitFor("the character select after the continue", 1200,
                        roadSceneIs("CharaSelect"))
            -- No prologue for a returning player.
            arcadeChoose({ 1 }, "VersusFromChr")
            decisions = decisions + 1
            arcadeBattle()
            arcadeCheckComputerBattle()
            local again, againStage = arcadeOpponent()
            checkEq(again, opponent, "the same opponent after the continue")
            checkEq(againStage, stage, "the same stage after the continue")
            checkEq(getValueInt("1p.arcade.stage"), won, "no stage won by the loss")
        else
            roadWaitFor("the next versus screen", 1200, roadSceneIs("VersusFromBtl"))
            checkEq(getValueInt("1p.arcade.stage"), won + 1, "one stage more")
            arcadeBattle()
            -- The route's fourth stage is a bonus stage.
            if won + 1 < 3 then arcadeCheckComputerBattle() end
            local next, nextStage = arcadeOpponent()
            log("arcade: the next opponent " .. next .. " on stage " .. nextStage)
        end
    end
    log("arcade: three stages won in " .. battles .. " battles")
    checkEq(getValueInt("1p.arcade.wins"), 3, "three battles won")
    -- Player 2 breaks in with START on a pad of its own.
    local stagesBefore = getValueInt("1p.arcade.stage")
    wait(30)
    roadPress2("PAD_START")
    roadWaitFor("the challenger's notice", 120, function() return getValueInt("arcade.notice") == 0 end)
    roadWaitFor("the notice's end", 600, function() return getValueInt("arcade.notice") == -1 end)
    roadWaitFor("the challenger's character select", 1200, roadSceneIs("CharaSelect"))
    arcadeChoose({ 1, 2 }, "VersusFromChr")
    decisions = decisions + 1
    arcadeBattle()
    checkEq(getValueInt("2p.setup.7"), 0, "player 2 plays side 2")
    log("arcade: the challenger's battle: fighters " .. getValueInt("1p.setup.0") .. " and " ..
        getValueInt("2p.setup.0") .. " on stage " .. getValueInt("setup.stage"))
    checkEq(getValueInt("2p.arcade.state"), 1, "player 2 plays")
    checkEq(getValueInt("1p.arcade.stage"), stagesBefore, "the challenger's battle is no stage")
    arcadeFight()
    -- The loser's countdown runs out untouched, the winner's run goes on.
    roadWaitFor("the loser's game over", 3000, function()
        return getValueInt("1p.arcade.state") == 3 or getValueInt("2p.arcade.state") == 3
    end)
    local loser = getValueInt("1p.arcade.state") == 3 and 1 or 2
    log("arcade: player " .. loser .. " lost the challenger's battle")
    roadWaitFor("the loser out of the game", 600, function()
        return getValueInt(loser .. "p.arcade.state") == 0
    end)
    roadWaitFor("the winner's next versus screen", 1800, roadSceneIs("VersusFromBtl"))
    arcadeBattle()
    checkEq(getValueInt("2p.setup.7"), 2, "the computer's side again")
    -- A battle without input: the countdown runs out, the game is over.
    roadWaitFor("the lost battle's countdown", 9000, function()
        return getValueInt("1p.arcade.state") == 2
    end)
    log("arcade: the countdown stands at " .. getValueInt("1p.arcade.countdown"))
    roadWaitFor("the end of the arcade", 3000, roadSceneIs("Terminal"))
    roadWaitFor("the main menu", 1200, roadSceneIs("MainMenu"))
    roadWaitFor("the save ended", 1200, function() return getValueInt("save.state") ~= 1 end)
    checkEq(getValueInt("progress.use.MAV"), decisions, "each side-0 decision counted")
    local replays = getValueInt("replay.used")
    check(replays >= battles + 2, "each battle kept its replay: " .. replays)
    log("arcade: best carry " .. getValueInt("progress.carry.MAV") .. ", best clear " ..
        getValueInt("progress.clear.MAV"))
    checkEq(getValueInt("progress.clear.MAV"), -1, "no run cleared")
    arcadeKeep()
]])

-- Fight requests switched on for ranked matches on the training page (its first row, one
-- step right), the training left through its pause menu's character change and its character
-- select; then the arcade (up four from
-- training): the first versus screen hosts a lobby and shows the network icon; the first
-- battle's search finds the run's lobby (the suite runs with PRELK_SESSION_LOBBIES=1), the next
-- versus screen joins it and its host challenges: the notice, the ranked match, the progress
-- check and the run's versus screen again, without the icon; the pause menu's "exit" (past
-- "off_fight_req", its question's cursor on "no") ends the arcade.
registerTest("arcade_fight_requests", [[
    roadMenuReady(0)
    for _ = 1, 4 do roadPress("PAD_LSTICK_DOWN") end
    roadPress("PAD_A_CROSS")
    roadMenuReady(7)
    roadPress("PAD_LSTICK_RIGHT")
    roadPress("PAD_LSTICK_DOWN")
    roadPress("PAD_A_CROSS")
    roadTrainingToFight()
    roadTrainingHosts()
    -- The training's "exit" would switch fight requests off: its "character_change" keeps them,
    -- and leaving its character select goes back to the menu.
    roadPauseFight()
    roadPauseChooseConfirmed(5, "ID_DLG_2002")
    roadWaitFor("the training's character select", 1200, roadSceneIs("CharaSelect"))
    roadCharaSelectReady()
    roadLeaveCharaSelect()
    roadWaitFor("the training's lobby left", 300, function() return getValueInt("session.state") == 0 end)
    roadMenuReady(0)
    for _ = 1, 4 do roadPress("PAD_LSTICK_UP") end
    arcadeFromMenu(false)
    roadWaitFor("the character select", 600, roadSceneIs("CharaSelect"))
    arcadeChoose({ 1 }, "Prologue")
    roadWaitFor("the versus screen", 600, roadSceneIs("VersusFromBtl"))
    roadWaitFor("the versus screen's lobby", 300, function()
        return getValueInt("session.state") == 2 and getValueInt("session.host") == 1
    end)
    checkEq(getValueInt("neticon.shown"), 1, "the network icon while the lobby is open")
    arcadeBattle()
    local searches = getValueInt("session.searches")
    arcadeFight()
    roadWaitFor("the battle's end", 3000, function()
        return getValueInt("1p.arcade.state") == 2 or getEvent(-1) ~= "Battle"
    end)
    check(getValueInt("session.searches") > searches, "the battle searched for a lobby")
    if getValueInt("1p.arcade.state") == 2 then
        roadPress("PAD_START")
        roadWaitFor("the character select after the continue", 1200, roadSceneIs("CharaSelect"))
        arcadeChoose({ 1 }, "VersusFromChr")
    end
    roadWaitFor("the challenger's notice", 1200, function() return getValueInt("arcade.notice") == 0 end)
    -- The arcade's scenes in turn, each watched every frame (the progress check takes only a
    -- few), then the pre-battle's versus screen.
    local order = { "RankedMatchMode", "ProgressCheck", "PreBattle" }
    local seen = 1
    local joined = -1
    roadWaitFor("the ranked match, the progress check and the next pre-battle", 2400,
                function()
        local scene = getEvent(2)
        if scene == order[seen] then
            if seen == 1 then joined = 1 - getValueInt("session.host") end
            seen = seen + 1
        end
        return seen > #order
    end)
    roadWaitFor("the run's versus screen", 600, roadSceneIs("VersusFromBtl"))
    checkEq(joined, 1, "the player joined the lobby found")
    checkEq(getValueInt("neticon.shown"), 0, "no network icon once the challenger came")
    arcadeBattle()
    roadPauseFight()
    roadPauseChooseConfirmed(5, "ID_DLG_2011")
    roadWaitFor("the main menu", 2400, roadSceneIs("MainMenu"))
    arcadeKeep()
]])

registerSuite("arcade", { "title_to_menu", "arcade_road", "arcade_fight_requests" })

-- A first battle without input: player 1 loses, and the continue's countdown is drawn two
-- seconds in ("CONTINUE?" and its digit over the battle).
registerTest("arcade_countdown", [[
    arcadeFromMenu(true)
    roadWaitFor("the character select", 600, roadSceneIs("CharaSelect"))
    arcadeChoose({ 1 }, "Prologue")
    arcadeBattle()
    roadWaitFor("the lost battle's countdown", 9000, function()
        return getValueInt("1p.arcade.state") == 2
    end)
    wait(120)
    local countdown = getValueInt("1p.arcade.countdown")
    check(countdown > 0 and countdown < 600, "the countdown runs: " .. countdown)
    dev.screenshot("arcade_continue.png")
    wait(2)
    log("arcade: the countdown's picture at " .. countdown .. " frames left")
]])

registerSuite("arcade_drawn", { "title_to_menu", "arcade_countdown" })

-- The next start on the same home reads the fighter's uses and the replays back.
registerTest("arcade_again", [[
    roadWaitFor("the title", 6000, function() return getEvent() == "Title" end, 20)
    wait(60)
    input("PAD_START", 3, 2)
    roadWaitFor("the main menu", 3000, function() return getEvent() == "MainMenu" end)
    local kept = io.open(arcadeKeptFile, "r")
    check(kept ~= nil, "the first run left its counts")
    local decisions, replays = kept:read("*n", "*n")
    kept:close()
    checkEq(getValueInt("progress.use.MAV"), decisions, "the fighter's uses were saved")
    checkEq(getValueInt("replay.used"), replays, "the replays were saved")
]])
